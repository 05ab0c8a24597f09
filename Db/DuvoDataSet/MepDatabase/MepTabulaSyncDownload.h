#pragma once
// Private to the synchronisation half of the record store (the download, the
// merge and their tests): the pieces the download is made of. Everything that
// changes the settings file works in a session its caller opened; everything
// that lives outside the file (combined products, binary files, the recovery's
// change-status notes) is read whole first and applied only after the caller
// committed, so a failure anywhere leaves both sides as they were. Nothing here
// posts a notification or lets an exception out; failures are logged.
#include <cpprest/json.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DuvoCombinedProduct.h"
#include "RecoverDataInfo.h"
#include "Tabula.h"

namespace duvo {

// --- other content: circuit templates, combined products, binary files -------

// One plain file name inside its folder: not empty, ".", "..", and without
// "/", "\", ":" or any control character (NUL included).
bool IsSafeBinaryFileName(const std::wstring& name);

// The combined products of one combination code to remove.
struct RemovedCombinedProducts {
    std::wstring categoryText;  // the category's first text, for the component library
    std::vector<std::wstring> ids;
};

// What change data asks of the world outside the settings file. Filled by
// DeleteOtherContent / AddOtherContent, applied by the caller after commit.
class OutsideContentChanges {
public:
    OutsideContentChanges() = default;
    OutsideContentChanges(const OutsideContentChanges&) = delete;
    OutsideContentChanges& operator=(const OutsideContentChanges&) = delete;
    ~OutsideContentChanges();  // removes staged files never moved into place

    std::map<std::wstring, RemovedCombinedProducts> removedProducts;  // by code, ascending
    std::vector<DuvoCombinedProduct> addedProducts;
    std::vector<std::wstring> removedFiles;                          // file names
    std::vector<std::pair<std::wstring, std::string>> writtenFiles;  // file name, bytes

    // Writes every file beside its place in the folder (made when missing) under
    // a temporary name. False, with nothing left behind, when one cannot be written.
    bool StageFiles(const std::wstring& binaryFileFolder);
    // After the settings file committed: removes, then inserts the combined
    // products, moves the staged files into place and removes the removed ones.
    // False when any step failed (the steps after it are still made; applying
    // the same changes again gives the same result).
    bool Apply(const std::wstring& combinedProductDbPath, const std::wstring& binaryFileFolder);
    // Removes the staged files that were not moved into place.
    void DiscardStaged();

private:
    std::vector<std::filesystem::path> m_staged;  // one per written file, once staged
};

// Deletes the "CRT" records that del's "CircuitTemplate" lists, and reads the
// combined products ("Combination_<code>") and files ("BinaryTable") to remove
// into outside. False for a null connection or any row that could not be read
// or deleted (a file name that is not plain among them).
bool DeleteOtherContent(const web::json::value& del, CTabula* tb, OutsideContentChanges& outside);
// Writes add's circuit templates as "CRT" records, and reads its combined
// products and files (Base64 checked) into outside. False for a null connection
// or any row that could not be read or written (nothing of that row written).
bool AddOtherContent(const web::json::value& add, CTabula* tb, OutsideContentChanges& outside);
// DeleteOtherContent with del, then AddOtherContent with add; false when either failed.
bool SyncOtherContent(const web::json::value& add, const web::json::value& del, CTabula* tb,
                      OutsideContentChanges& outside);

// --- work units and recovery ------------------------------------------------

// Replaces the host's list of system types to recover with the "dataId" of
// every work-unit row whose "dataStatus" is the integer 1, after every row was
// read. False, the list unchanged, for data that is no array of such rows.
bool SyncSystemChangeData(const web::json::value& rows);

// The removed rows of one system-type table of del whose "ID" the model uses
// (ids compared ignoring case) and that the same table of add does not hold:
// per id the row of the highest "version", in ascending order of "ID"; null
// when none. Throws web::json::json_exception on a malformed table.
web::json::value GetRecoverableItemsOfTable(const web::json::value& del, const web::json::value& add,
                                            const std::wstring& tableName, const std::set<std::wstring>& ids);
// The four system-type tables' recoverable rows, by table name.
web::json::value GetRecoverableSystemTypes(const web::json::value& del, const web::json::value& add,
                                           const std::set<std::wstring>& ids);

// A system type the recovery re-created, with its change-status pair.
struct RecoveredSystemType {
    std::wstring id;
    int mepType = 0;
    int discipline = 0;
};
// Writes the recoverable rows as "SYS" records in the caller's session; created
// gets the ids whose records had to be created, by table, in ascending order.
// False when a row could not be applied.
bool RecoverInstantiatedSystemTypes(const web::json::value& recoverable, CTabula* tb,
                                    std::vector<RecoveredSystemType>& created);
// After commit: notes each re-created system type as created in the log beside
// dataPath, adds its id once to the record store's recovered-id list and sets
// the host's flag. False when a note could not be written.
bool NoteRecoveredSystemTypes(const std::vector<RecoveredSystemType>& created, const std::wstring& dataPath,
                              const std::wstring& ddtPath, RecoverDataInfo* recoverInfo);

// --- the download's apply ---------------------------------------------------

// Progress of an apply: called with the running percentage after each step.
using SyncProgress = std::function<void(double percent)>;

// Records (class code, id) kept by a full download's reset.
using SparedRecords = std::set<std::pair<std::string, std::wstring>>;

// The records of the log beside dataPath noted as created or edited (with the
// connection series of such MEP material series), which a full download spares.
// False when an existing log cannot be read; hasEntries tells whether it holds any.
bool ReadLocallyChangedRecords(const std::wstring& dataPath, const std::wstring& ddtPath, CTabula* tb,
                               SparedRecords& spared, bool& hasEntries);

// Deletions of del in the caller's session: system types, configuration-tree
// nodes, MEP material series, then other content (the outside removals go to
// outside); percent rises by 8 after each of the four. False at the first
// table, row or node that failed.
bool ApplyCloudDeletions(const web::json::value& del, CTabula* tb, OutsideContentChanges& outside, double& percent,
                         const SyncProgress& progress);
// Additions of add in the caller's session: configuration tree, system types,
// MEP material series, then other content; percent rises by 8 after each of
// the four. False at the first table, row or node that failed.
bool ApplyCloudAdditions(const web::json::value& add, CTabula* tb, OutsideContentChanges& outside, double& percent,
                         const SyncProgress& progress);

}  // namespace duvo
