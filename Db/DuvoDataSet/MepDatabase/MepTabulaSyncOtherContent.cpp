// Other content of downloaded change data: circuit templates into "CRT"
// records, combined products into the component database and binary files into
// their folder. Only the records are written in the caller's session; the rest
// is read whole and applied after the caller committed.
#include <array>
#include <exception>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "Base64.h"
#include "CircuitTemplateFields.h"
#include "CombinedProductRowReader.h"
#include "DuvoComponentSqlUtil.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaSyncDownload.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"
#include "tesk/GuidUtils.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kAuthor[] = L"sync";
constexpr wchar_t kRowDate[] = L"2021-1-5";
constexpr char kCircuitTemplateTable[] = "CircuitTemplate";
constexpr char kBinaryTable[] = "BinaryTable";
// The combination codes, in the order their tables are read.
constexpr std::array<const wchar_t*, 4> kCombinationCodes = {L"16353515", L"16302510", L"16352020", L"16352030"};

// Sends the same text to the debug messages and to the sync log, so a failed step shows in both.
// The handlers below call it after they have logged the exception's own text.
void Report(const wchar_t* function, const wchar_t* text) {
    TESK_DEBUG_WARN(function, text, kAuthor, kRowDate);
    WriteSyncLogLine(text);
}

// Reads the exception's text as UTF-8. A null or empty text becomes a fixed phrase, so the log
// line is never blank.
std::wstring ErrorText(const std::exception& error) {
    const std::string what = error.what() ? error.what() : "";
    return what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what);
}

// Throws the JSON library's own exception type, so a row refused here and a row the library cannot
// read end in the same handlers.
[[noreturn]] void FailRow(const char* why) {
    throw web::json::json_exception(why);
}

// The rows of one table of a change-data side; null when the side has none.
// A table that is no array throws.
const web::json::array* RowsOf(const web::json::value& side, const std::string& table) {
    // A side that is not an object counts as having no tables, so callers take it as nothing to do
    // and report success.
    if (!side.is_object() || !side.has_field(table)) return nullptr;
    return &side.at(table).as_array();
}

// The code L"16353515" gives "Combination_16353515", the key of that product table on either side
// of the change data.
std::string CombinationTable(const wchar_t* code) {
    return "Combination_" + tesk::StringUtil::ToUtf8(code);
}

// One circuit-template row, read whole before anything is written.
struct CircuitTemplateRow {
    std::wstring id;
    short classification = 0;
    std::wstring systemTypeId;
    std::array<std::wstring, 3> switchIds;
    std::array<std::wstring, 3> switchTypes;
    short phase = 0;
    std::wstring protectionMaterial;
    std::wstring wireType;
    std::wstring wireSpec;
    std::wstring wireCount;
    std::wstring conduitType;
    short conduitSizeDn = 0;
    short isApply = 0;
    std::wstring layingMode;
};

// Builds the whole row in memory. If one of the getters throws, the caller's write never starts,
// so no half-filled record comes from a malformed row.
CircuitTemplateRow ReadCircuitTemplateRow(const web::json::value& row) {
    CircuitTemplateRow read;
    read.id = RequiredText(row, L"ID");
    read.classification = RequiredShort(row, L"SystemClassification");
    read.systemTypeId = RequiredText(row, L"SystemTypeId");
    // Both key lists run in the same order, so index i in switchIds and in switchTypes describes
    // the same switch.
    const wchar_t* switchIdKeys[] = {L"SwitchComponentId1", L"SwitchComponentId2", L"SwitchComponentId3"};
    const wchar_t* switchTypeKeys[] = {L"SwitchComponentType1", L"SwitchComponentType2", L"SwitchComponentType3"};
    for (std::size_t i = 0; i < 3; ++i) read.switchIds[i] = RequiredText(row, switchIdKeys[i]);
    for (std::size_t i = 0; i < 3; ++i) read.switchTypes[i] = RequiredText(row, switchTypeKeys[i]);
    read.phase = RequiredShort(row, L"Phase");
    read.protectionMaterial = RequiredText(row, L"ProtectionMaterial");
    read.wireType = RequiredText(row, L"WireType");
    read.wireSpec = RequiredText(row, L"WireSpec");
    read.wireCount = RequiredText(row, L"WireCountStr");
    read.conduitType = RequiredText(row, L"ConduitType");
    read.conduitSizeDn = RequiredShort(row, L"ConduitSizeDN");
    read.isApply = RequiredShort(row, L"IsApply");
    read.layingMode = RequiredText(row, L"LayingMode");
    return read;
}

// Creates or overwrites: an id already present is fetched and its fields replaced, any other id
// gets a new record. Either call must leave the session positioned on the record, since the
// setters and saveRec name no id.
bool WriteCircuitTemplate(CTabula* tb, const CircuitTemplateRow& row) {
    namespace F = CircuitTemplateField;
    const bool positioned = tb->existRec(kCircuitTemplateClass, row.id)
                                ? tb->fetchEqualRec(kCircuitTemplateClass, row.id)
                                : tb->createRec(kCircuitTemplateClass, row.id);
    if (!positioned) return false;
    // From here on each setter stands left of "&& set", so it runs even after an earlier one
    // failed, while one failure is enough to keep set false to the end.
    bool set = tb->setShort(F::SystemClassification, row.classification);
    set = tb->setWsz(F::SystemTypeId, row.systemTypeId, -1) && set;
    for (std::size_t i = 0; i < 3; ++i) set = tb->setWsz(F::SwitchComponentId[i], row.switchIds[i], -1) && set;
    for (std::size_t i = 0; i < 3; ++i) set = tb->setWsz(F::SwitchComponentTypeName[i], row.switchTypes[i], -1) && set;
    set = tb->setShort(F::Phase, row.phase) && set;
    set = tb->setWsz(F::FireProtectionMaterial, row.protectionMaterial, -1) && set;
    set = tb->setWsz(F::WireTypeId, row.wireType, -1) && set;
    set = tb->setWsz(F::WireSpec, row.wireSpec, -1) && set;
    set = tb->setWsz(F::WireCount, row.wireCount, -1) && set;
    set = tb->setWsz(F::ConduitTypeId, row.conduitType, -1) && set;
    set = tb->setShort(F::ConduitSizeDn, row.conduitSizeDn) && set;
    set = tb->setShort(F::IsApply, row.isApply) && set;
    set = tb->setWsz(F::LayingMode, row.layingMode, -1) && set;
    return tb->saveRec() && set;
}

// The "fileName" of a binary-file row, refused unless it names one plain file.
std::wstring SafeFileName(const web::json::value& row) {
    // Used for removed and added files alike. The name is later joined to the binary folder, and
    // this check keeps the result an entry directly in it.
    std::wstring name = RequiredText(row, L"fileName");
    if (!IsSafeBinaryFileName(name)) FailRow("fileName is not one plain file name");
    return name;
}

// The frame of the per-row steps: applyRow for each row of the side's table; a
// row that throws is logged (its id first when logId), reported with failure
// and counted as failed. True when every row was applied.
bool ForEachRow(const web::json::value& side, const char* table, const wchar_t* function, const wchar_t* failure,
                bool logId, const std::function<void(const web::json::value& row)>& applyRow) {
    // Outside the try on purpose: a table that is no array is a fault of the whole side, not of
    // one row, and goes up to the handler in DeleteOtherContent or AddOtherContent.
    const web::json::array* rows = RowsOf(side, table);
    if (!rows) return true;
    bool ok = true;
    for (const web::json::value& row : *rows) {
        // The try sits inside the loop, so one bad row does not stop the others. With three rows
        // of which the second throws, the first and third are applied and the result is false.
        try {
            applyRow(row);
        } catch (const std::exception& error) {
            if (logId) WriteSyncLogLine(RowIdForLog(row));
            WriteSyncLogLine(ErrorText(error));
            Report(function, failure);
            ok = false;
        }
    }
    return ok;
}

bool DeleteCircuitTemplates(const web::json::value& del, CTabula* tb) {
    return ForEachRow(del, kCircuitTemplateTable, L"DeleteOtherContent", L"删除回路模板失败", false,
                      [tb](const web::json::value& row) {
                          const std::wstring id = RequiredText(row, L"ID");
                          // An id with no record counts as already deleted, so repeating a removal
                          // succeeds. Only a record that exists and resists deleteRec fails the
                          // row.
                          if (tb->existRec(kCircuitTemplateClass, id) && !tb->deleteRec(kCircuitTemplateClass, id)) {
                              FailRow("the record could not be deleted");
                          }
                      });
}

bool ReadRemovedCombinedProducts(const web::json::value& del, OutsideContentChanges& outside) {
    try {
        // Ids are gathered here first, so a row that throws while the tables are read leaves
        // outside untouched.
        std::map<std::wstring, std::vector<std::wstring>> ids;
        for (const wchar_t* code : kCombinationCodes) {
            const web::json::array* rows = RowsOf(del, CombinationTable(code));
            if (!rows) continue;
            // The entry is made before the rows are looked at, so a table that is present but
            // empty still passes its code on, with no ids.
            std::vector<std::wstring>& codeIds = ids[code];
            for (const web::json::value& row : *rows) codeIds.push_back(RequiredText(row, L"ID"));
        }
        for (auto& [code, codeIds] : ids) {
            std::wstring text;
            if (!GetCombinationCategoryText(code, text)) {
                TESK_DEBUG_WARN(L"DeleteOtherContent", L"pUtil为空", kAuthor, L"2021-06-09");
                return false;
            }
            RemovedCombinedProducts& removed = outside.removedProducts[code];
            removed.categoryText = std::move(text);
            // Appends, so ids gathered earlier for the same code stay in the list.
            removed.ids.insert(removed.ids.end(), codeIds.begin(), codeIds.end());
        }
        return true;
    } catch (const std::exception& error) {
        WriteSyncLogLine(ErrorText(error));
        Report(L"DeleteOtherContent", L"删除组合设备失败");
        return false;
    }
}

bool ReadRemovedFiles(const web::json::value& del, OutsideContentChanges& outside) {
    // The name is checked before push_back runs, so a refused row queues nothing while the
    // remaining rows still add theirs.
    return ForEachRow(del, kBinaryTable, L"DeleteOtherContent", L"删除单文件失败", false,
                      [&outside](const web::json::value& row) { outside.removedFiles.push_back(SafeFileName(row)); });
}

bool AddCircuitTemplates(const web::json::value& add, CTabula* tb) {
    return ForEachRow(add, kCircuitTemplateTable, L"AddOtherContent", L"CircuitTemplate:下载回路模板失败", true,
                      [tb](const web::json::value& row) {
                          // The row is read in full as an argument, before WriteCircuitTemplate
                          // touches the session. A false result becomes an exception so that the
                          // row is logged with its id.
                          if (!WriteCircuitTemplate(tb, ReadCircuitTemplateRow(row))) {
                              FailRow("the record could not be written");
                          }
                      });
}

bool ReadAddedCombinedProducts(const web::json::value& add, OutsideContentChanges& outside) {
    try {
        // Collects the products of all the tables first. Unlike templates and files, these go
        // through together or not at all: one unreadable row in any table means none of them
        // reaches outside.
        std::vector<DuvoCombinedProduct> products;
        for (const wchar_t* code : kCombinationCodes) {
            const web::json::array* rows = RowsOf(add, CombinationTable(code));
            if (!rows) continue;
            for (const web::json::value& row : *rows) {
                DuvoCombinedProduct product;
                // A row the reader refuses is a failed row, not one to pass over.
                if (!GetCombinedProductFromJson(code, row, product))
                    FailRow("a combined product row could not be read");
                products.push_back(std::move(product));
            }
        }
        for (DuvoCombinedProduct& product : products) outside.addedProducts.push_back(std::move(product));
        return true;
    } catch (const std::exception& error) {
        WriteSyncLogLine(ErrorText(error));
        Report(L"AddOtherContent", L"Combination_:下载组合设备失败");
        return false;
    }
}

bool ReadAddedFiles(const web::json::value& add, OutsideContentChanges& outside) {
    return ForEachRow(add, kBinaryTable, L"AddOtherContent", L"BinaryTable:下载文件失败", false,
                      [&outside](const web::json::value& row) {
                          std::wstring name = SafeFileName(row);
                          (void)RequiredInt32(row, L"length");
                          // Decoded into a local string; name and bytes join writtenFiles as one
                          // pair only after every check has passed.
                          std::string bytes;
                          if (!DecodeBase64Checked(tesk::StringUtil::ToUtf8(RequiredText(row, L"data")), bytes)) {
                              FailRow("data is not Base64");
                          }
                          outside.writtenFiles.emplace_back(std::move(name), std::move(bytes));
                      });
}

// Replaces whatever the file held. Empty bytes give an empty file, which counts as success.
bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed by hand before the check, because buffered data may reach the disk only now and a
    // failure there would otherwise go unseen.
    out.close();
    return !out.fail();
}

}  // namespace

bool IsSafeBinaryFileName(const std::wstring& name) {
    // "." and ".." contain no forbidden character but name folders, so the loop below would let
    // them through.
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        // Separators and the colon would make the name a path or a drive reference: "a.bin"
        // passes, while "x/a.bin" and "C:a.bin" do not. Control characters are refused too.
        if (c == L'/' || c == L'\\' || c == L':' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Staged files that were never moved into place are removed with the object, so a sync given up
// between StageFiles and Apply leaves none behind unless removal itself fails.
OutsideContentChanges::~OutsideContentChanges() {
    DiscardStaged();
}

// Does the slow, failure-prone part of writing files ahead of Apply: the contents go under
// temporary names in the target folder, leaving only renames for later. It must succeed before
// Apply when there are files to write.
bool OutsideContentChanges::StageFiles(const std::wstring& binaryFileFolder) {
    // Clears an earlier run's files, since m_staged[i] has to belong to writtenFiles[i].
    DiscardStaged();
    // With nothing to write, even an empty folder path is fine and no folder is created.
    if (writtenFiles.empty()) return true;
    if (binaryFileFolder.empty()) return false;
    const std::filesystem::path folder = tesk::ToFsPath(binaryFileFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // This test decides, not the error of create_directories: what matters is that a folder is
    // there now.
    if (!std::filesystem::is_directory(folder, ec)) return false;
    for (const auto& file : writtenFiles) {
        // A fresh short name per file: it never meets a real one, and a long
        // real name does not make it too long.
        const std::wstring staged =
            L".download-" + tesk::GuidUtils::ToString(tesk::GuidUtils::Generate(), false, false) + L".part";
        const std::filesystem::path path = folder / tesk::ToFsPath(staged);
        // Noted before writing, so DiscardStaged also removes a file that was only partly written.
        m_staged.push_back(path);
        if (!WriteWhole(path, file.second)) {
            DiscardStaged();
            return false;
        }
    }
    return true;
}

// Carries out what the readers gathered: product removals, product insertions, file removals, then
// file replacements. A failed step makes the result false but does not stop the steps after it,
// except for the check before the file part.
bool OutsideContentChanges::Apply(const std::wstring& combinedProductDbPath, const std::wstring& binaryFileFolder) {
    bool ok = true;
    for (const auto& [code, removed] : removedProducts) {
        ok = DuvoComponentSqlUtil::RemoveCombinedProduct(combinedProductDbPath, removed.categoryText, code,
                                                         removed.ids) &&
             ok;
    }
    // Insertion follows removal, so a product listed on both sides is not deleted right after
    // being added.
    if (!addedProducts.empty()) {
        std::vector<std::wstring> createdIds;
        ok = DuvoComponentSqlUtil::InsertCombinedProduct(combinedProductDbPath, addedProducts, createdIds) && ok;
    }
    if (removedFiles.empty() && writtenFiles.empty()) return ok;
    // Catches a missing or failed StageFiles: two files to write with none staged gives 0 != 2,
    // and no file is touched. With removals only, 0 equals 0 and the work goes on. Product changes
    // have already been made by this point.
    if (binaryFileFolder.empty() || m_staged.size() != writtenFiles.size()) return false;
    const std::filesystem::path folder = tesk::ToFsPath(binaryFileFolder);
    std::set<std::wstring> written;
    for (const auto& file : writtenFiles) written.insert(file.first);
    std::error_code ec;
    for (const std::wstring& name : removedFiles) {
        // A name on both lists is an edited file. Skipping it keeps the old file in place until
        // the rename, instead of leaving a gap if that rename fails.
        if (written.count(name)) continue;  // replaced below
        const std::filesystem::path path = folder / tesk::ToFsPath(name);
        // A name that does not exist is no error here, so an already missing file counts as
        // removed.
        std::filesystem::remove_all(path, ec);
        ok = !ec && ok;
    }
    for (std::size_t i = 0; i < writtenFiles.size(); ++i) {
        const std::filesystem::path path = folder / tesk::ToFsPath(writtenFiles[i].first);
        // A folder of that name gives way to the file, as a file would.
        if (std::filesystem::is_directory(path, ec)) std::filesystem::remove_all(path, ec);
        // Takes the place of an existing file of that name. If a name occurs twice in
        // writtenFiles, the later one wins.
        std::filesystem::rename(m_staged[i], path, ec);
        ok = !ec && ok;
    }
    // Files that were renamed no longer exist under their staged names, so this only clears up
    // those whose rename failed.
    DiscardStaged();
    return ok;
}

// Best effort: removal errors are ignored and the list is emptied anyway. It can be called
// repeatedly.
void OutsideContentChanges::DiscardStaged() {
    std::error_code ec;
    for (const std::filesystem::path& path : m_staged) std::filesystem::remove(path, ec);
    m_staged.clear();
}

bool DeleteOtherContent(const web::json::value& del, CTabula* tb, OutsideContentChanges& outside) {
    if (!tb) {
        TESK_DEBUG_WARN(L"DeleteOtherContent", L"tb is null", kAuthor, L"2021-04-25");
        return false;
    }
    // Only the templates are deleted in the session here; products and files are just queued in
    // outside. If the template table is no array, the exception skips the two later reads as well.
    try {
        bool ok = DeleteCircuitTemplates(del, tb);
        ok = ReadRemovedCombinedProducts(del, outside) && ok;
        return ReadRemovedFiles(del, outside) && ok;
    } catch (const std::exception& error) {
        // A table that is no array.
        WriteSyncLogLine(ErrorText(error));
        return false;
    }
}

bool AddOtherContent(const web::json::value& add, CTabula* tb, OutsideContentChanges& outside) {
    if (!tb) {
        TESK_DEBUG_WARN(L"AddOtherContent", L"tb为空", kAuthor, L"2021-09-14");
        return false;
    }
    try {
        bool ok = AddCircuitTemplates(add, tb);
        ok = ReadAddedCombinedProducts(add, outside) && ok;
        // The call comes before "&& ok", so files are read even when templates or products failed.
        return ReadAddedFiles(add, outside) && ok;
    } catch (const std::exception& error) {
        WriteSyncLogLine(ErrorText(error));
        return false;
    }
}

bool SyncOtherContent(const web::json::value& add, const web::json::value& del, CTabula* tb,
                      OutsideContentChanges& outside) {
    // Deletion runs first, so a template whose id is on both sides is removed and then created
    // anew; the other order would lose it. Additions are tried even if deletion failed, and the
    // result is true only when both succeeded.
    const bool deleted = DeleteOtherContent(del, tb, outside);
    return AddOtherContent(add, tb, outside) && deleted;
}

}  // namespace duvo
