#pragma once
// The plain-SQLite floors of synchronisation, on the tables of PlainSql.h.
#include <cpprest/json.h>

#include <filesystem>
#include <string>

namespace duvo::bench {

// Parses downloaded change data and writes the rows of its "add" into a new
// file in one transaction: what any download must do at least.
void PlainApplyDownload(const std::string& changeText, const std::filesystem::path& file);

// What the patch body carries besides the lists.
struct PatchFrame {
    std::wstring productVersion;
    std::wstring userId;
    int localVersion = 0;
};

// Reads the status rows and the rows they name and builds the patch body of
// their creations, as the upload sends it.
web::json::value PlainBuildPatch(const std::filesystem::path& file, const std::filesystem::path& statusFile,
                                 const std::wstring& componentDbPath, const PatchFrame& frame);

}  // namespace duvo::bench
