#pragma once
// report and list: what the settings file holds, table by table.
#include <cstddef>

#include "DuvoDataSetEnums.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// What one table id gives: the kind of its container and how many settings it holds
// after the table was collected.
struct TableReport {
    const char* kind = "none";
    std::size_t count = 0;
    std::size_t groups = 0;
    bool hasGroups = false;
};

TableReport ReportTable(IDuvoDataset& dataset, DuvoProjectSettingTableId id);

// One line per table id with its kind and count.
int ReportSettings(IDuvoDataset& dataset);
// One line per setting: table, kind, id, name.
int ListSettings(IDuvoDataset& dataset);

}  // namespace duvo::host
