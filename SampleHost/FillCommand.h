#pragma once
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// The table ids of every kind of setting but circuit templates: collecting them
// binds each container to the settings file before the first write.
std::vector<DuvoProjectSettingTableId> SettingTableIds();

// Writes a small project's settings of every kind into a new settings file.
int FillSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset, const std::wstring& dataPath);

}  // namespace duvo::host
