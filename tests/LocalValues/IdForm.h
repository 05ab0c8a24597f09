#pragma once
// Checks of the text form of setting ids.
#include <string>

namespace duvo::test {

inline bool IsLowerCaseId(const std::wstring& id) {
    return id.size() == 36 && id.find_first_not_of(L"0123456789abcdef-") == std::wstring::npos;
}

inline bool IsUpperCaseId(const std::wstring& id) {
    return id.size() == 36 && id.find_first_not_of(L"0123456789ABCDEF-") == std::wstring::npos;
}

}  // namespace duvo::test
