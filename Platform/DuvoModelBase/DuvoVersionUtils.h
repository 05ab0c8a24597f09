#pragma once
#include <string>

namespace duvo {

// The host product's version text, sent with every upload.
class DuvoVersionUtils {
public:
    static std::wstring GetProductVersion();
    static void SetProductVersion(const std::wstring& version);
};

}  // namespace duvo
