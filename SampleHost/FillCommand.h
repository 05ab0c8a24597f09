#pragma once
#include <string>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// Writes a small project's settings of every kind into a new settings file.
int FillSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset, const std::wstring& dataPath);

}  // namespace duvo::host
