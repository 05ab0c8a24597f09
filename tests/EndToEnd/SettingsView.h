#pragma once
// What a host reads of a settings file: every table collected through the
// dataset and every setting written out field by field, so that two files can be
// compared whole. Ids the cloud does not carry (those of connection series) are
// left out; everything else is compared as read.
#include <map>
#include <string>
#include <vector>

#include "IDuvoDataset.h"

namespace duvo::test {

// Table id -> one sorted line per setting.
using SettingsView = std::map<int, std::vector<std::string>>;

SettingsView ReadSettingsView(IDuvoDataset& dataset);

// What one view holds and the other does not, line by line: "table N, only in
// <name>: <line>"; empty when both are the same.
std::vector<std::string> Differences(const SettingsView& first, const std::string& firstName,
                                     const SettingsView& second, const std::string& secondName);

// The ids of the settings of one table of the view, in line order.
std::vector<std::string> IdsOf(const SettingsView& view, DuvoProjectSettingTableId table);

}  // namespace duvo::test
