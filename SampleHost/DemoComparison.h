#pragma once
// The demo's last screen: the settings of its two project copies side by side.
#include <vector>

#include "ReportCommands.h"

namespace duvo::host {

// Prints one row per setting of either copy, its name in A and in B, marking each
// row where the two differ; answers whether the copies hold the same settings.
bool PrintSideBySide(const std::vector<SettingLine>& a, const std::vector<SettingLine>& b);

}  // namespace duvo::host
