#pragma once
// The settings the fuzz targets start from: a small project of every kind,
// written by the local writers through the dataset, and its cloud rows made
// by the cloud client's row encoders.
#include <cpprest/json.h>

#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"

namespace duvo::test {

// Writes the project into a new settings file; false when any write failed.
bool FillSettingsFile(const std::wstring& dataPath);

// How a downloaded table reaches the record file.
enum class ApplierKind { SystemTypes, MaterialSeries, PipeSizeNodes, OtherNodes };

struct CloudTableRows {
    std::string table;  // the table name of "add" / "del", or the ConfigTree group
    ApplierKind applier;
    DuvoProjectSettingMEPObjectType mepType;
    MEPDisciplineId discipline;
    web::json::value rows;  // array of rows in the cloud's format
};

// Every table and group the project's settings go to, with their rows. Series
// with fitting rules of every rule group are added, since a filled project has
// no components.
std::vector<CloudTableRows> EncodeSettingsFile(const std::wstring& dataPath);

}  // namespace duvo::test
