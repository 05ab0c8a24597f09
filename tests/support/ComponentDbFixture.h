#pragma once
// Fills a component database file with the components a test needs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace duvo::test {

struct ComponentRow {
    std::wstring id;
    std::wstring categoryCode;
    std::int32_t version = 1;
    std::int64_t publicId = 0;
    std::wstring name;
    std::wstring typeId;
    std::map<std::wstring, std::wstring> properties;
};

// Creates the file when missing; rows with an id already stored replace it.
bool WriteComponentDb(const std::filesystem::path& file, const std::vector<ComponentRow>& rows);

}  // namespace duvo::test
