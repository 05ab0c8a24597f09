#pragma once
// The category utilities over one loaded data file; reached through the handler.
#include <memory>
#include <string>

#include "IDuvoCategoryInfoUtils.h"

namespace duvo {

// Null when the file cannot be read or holds no discipline. Bad lines, duplicate
// codes, missing parents and parent cycles are left out with a debug warning.
std::unique_ptr<IDuvoCategoryInfoUtils> LoadCategoryInfoUtils(const std::wstring& path);

}  // namespace duvo
