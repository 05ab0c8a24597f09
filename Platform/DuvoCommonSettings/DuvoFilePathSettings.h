#pragma once
#include <string>

namespace duvo {

// The host's current dataset file; the recovery writes its log beside it.
class DuvoFilePathSettings {
public:
    static std::wstring GetCurrentDatasetFilePath();
    static void SetCurrentDatasetFilePath(const std::wstring& path);
};

}  // namespace duvo
