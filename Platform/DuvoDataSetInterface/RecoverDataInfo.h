#pragma once
// What the host hands to a download: the system types that its model still uses,
// and a flag that the download sets when it had to re-create some of them.
#include <set>
#include <string>

namespace duvo {

struct RecoverDataInfo {
    bool m_recovered = false;
    std::set<std::wstring> m_instantiatedSystemTypeIds;
};

}  // namespace duvo
