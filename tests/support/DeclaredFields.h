#pragma once
// The fields a record-definition file declares for one record class.
#include <string>
#include <vector>

namespace duvo::test {

struct DeclaredField {
    short id = 0;
    std::string type;  // as the definition file names it: "short", "text", "items", ...
    int size = 0;      // item or block size; 0 for the other types
};

std::vector<DeclaredField> DeclaredFields(const std::wstring& ddtPath, const std::string& classCode);

}  // namespace duvo::test
