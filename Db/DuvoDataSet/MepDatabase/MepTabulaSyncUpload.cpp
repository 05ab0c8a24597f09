// The upload of the change-status log as one patch.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileHeader.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncChangeLog.h"
#include "MepTabulaSyncOwnPatch.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/NotificationUtils.h"

namespace duvo {
namespace {

// Turns the change-status log into one patch, sends it and brings the local files in line with the
// outcome. BuildUploadPatch reads the settings with the database open and sorts the logged changes
// into create, recovery, edit and remove lists. UploadPatch then keeps a copy of the body beside
// the file, sends it, and on success updates the work units, prunes the log and tries to move the
// file's version, in that order. The change entries are shared by address between these steps, so
// their vector must stay unchanged once it is filled. SendModifiedDataToCloud is the entry point
// and can hand over to the table-by-table upload instead.
constexpr int kWorkUnitRemoved = 0;
constexpr int kWorkUnitRecovered = 1;

class UploadProgress {
public:
    explicit UploadProgress(tesk::IProgressReporter* reporter) : m_reporter(reporter) {}
    // One class of one phase is done.
    void Step() {
        if (!m_reporter) return;
        // The value runs on through all three phases, so each kind adds 12 in total; five kinds
        // would reach 60 before UploadPatch reports 80.
        m_value += 4.0;
        m_reporter->ReportProgress(m_value);
    }

private:
    // Not owned, and may be null when the caller wants no progress.
    tesk::IProgressReporter* m_reporter;
    double m_value = 0.0;
};

// Holds references and a borrowed database pointer, so it is valid only while the session in
// BuildUploadPatch is open.
struct UploadContext {
    const DuvoProjectSettingHttpUtility& client;
    const std::wstring& projectId;
    const std::wstring& componentDbPath;
    CTabula* settings;
    const std::vector<std::wstring>& recoverIds;
};

// Compares with StrICmp, so letter case does not matter. It serves both for choosing the recovery
// list and for forgetting ids once they are sent.
bool IsRecovered(const std::vector<std::wstring>& recoverIds, const std::wstring& id) {
    for (const std::wstring& recovered : recoverIds)
        if (tesk::StringUtil::StrICmp(recovered, id) == 0) return true;
    return false;
}

// The noted rows of one kind into the list as its patch builder arranges them:
// table by table in send order, each table's array replaced, or the
// configuration-tree nodes appended at the running index.
template <typename Setting>
void WriteNotedRows(web::json::value& list, int& index, const std::vector<CloudTablePair>& order,
                    const std::vector<std::vector<const LoggedChange*>>& byTable) {
    // byTable has one bucket per entry of order, at the same index.
    for (std::size_t t = 0; t < order.size(); ++t) {
        // A table without rows gets no key, and a list without any rows stays null until
        // UploadPatchBody replaces it.
        if (byTable[t].empty()) continue;
        if constexpr (LoggedKind<Setting>::configTree) {
            web::json::value& nodes = list[tesk::StringUtil::ToUtf8(CloudSettingTable::ConfigTree)];
            // Configuration-tree kinds share one array, so the index carries over from kind to
            // kind. If the first kind fills nodes 0 to 2, the next starts at 3; restarting at 0
            // would overwrite them. The array grows as it is indexed.
            for (const LoggedChange* change : byTable[t]) nodes[static_cast<std::size_t>(index++)] = change->row;
        } else {
            web::json::value rows = web::json::value::array(byTable[t].size());
            for (std::size_t i = 0; i < byTable[t].size(); ++i) rows[i] = byTable[t][i]->row;
            list[tesk::StringUtil::ToUtf8(order[t].table)] = std::move(rows);
        }
    }
}

// Created or edited settings of one kind into their list; re-created system
// types go to the recovery list. Each setting is read and encoded once: the
// row noted for the prune is the row the patch carries.
template <typename Setting>
bool AddChangedKind(const UploadContext& context, std::vector<LoggedChange>& changes, short status,
                    web::json::value& list, int& index, PatchInProgress& patch) {
    using Kind = LoggedKind<Setting>;
    const bool created = status == LocalChangeStatus_Created;
    // Only a created system type can be a recovery; edits and other kinds go to the ordinary list
    // even when their id is among recoverIds.
    const bool recovers = created && Kind::kind == CloudSettingKind::SystemType;
    const std::vector<CloudTablePair> order = GetCloudSendOrder(Kind::kind);
    // The buckets group the changes by table first, because WriteNotedRows needs each table's rows
    // together while the log may mix them.
    std::vector<std::vector<const LoggedChange*>> listed(order.size());
    std::vector<std::vector<const LoggedChange*>> recovered(order.size());
    for (LoggedChange& change : changes) {
        if (change.entry.classCode != Kind::classCode || change.entry.status != status) continue;
        CloudTablePair pair;
        // No setting object is asked for: the encoded row left in change and the table pair are
        // enough here.
        const UploadRead read =
            ReadForUpload<Setting>(context.settings, context.componentDbPath, change, nullptr, &pair);
        if (read == UploadRead::Fail) return false;
        if (read == UploadRead::Skip) continue;
        const auto table = std::find(order.begin(), order.end(), pair);
        if (table == order.end()) {
            TESK_DEBUG_WARN(kUploadFunction, L"云端不保存此类配置，已跳过: " + change.entry.id, kUploadAuthor,
                            kUploadDate);
            // The entry stays out of the patch but remains in changes, so UploadPatch still passes
            // it to the prune.
            continue;
        }
        const auto t = static_cast<std::size_t>(table - order.begin());
        if (recovers && IsRecovered(context.recoverIds, change.entry.id)) {
            // Remembered apart from the row, because after the send the ids are needed for the
            // work-unit call and for ForgetRecovered.
            patch.recoveredIds.push_back(change.entry.id);
            recovered[t].push_back(&change);
        } else {
            listed[t].push_back(&change);
        }
    }
    WriteNotedRows<Setting>(list, index, order, listed);
    // The recovery list numbers its nodes from 0 on its own. Just one kind ever fills it, so this
    // index need not outlive the call.
    int unusedIndex = 0;
    WriteNotedRows<Setting>(patch.recoveryList, unusedIndex, order, recovered);
    return true;
}

// Writes the removed ids of one kind into removeList, table by table. False leaves the patch
// incomplete, and BuildPatch then gives up.
template <typename Setting>
bool AddRemovedKind(const UploadContext& context, std::vector<LoggedChange>& changes, int& index,
                    PatchInProgress& patch) {
    using Kind = LoggedKind<Setting>;
    std::map<std::wstring, std::vector<std::wstring>> byTable = GroupRemovals<Setting>(changes);
    for (const auto& [table, ids] : byTable) {
        // Given a list, SendRemovedDataList writes into it rather than sending. Configuration-tree
        // kinds also pass the running index, as their removals share one numbering.
        const bool written =
            Kind::configTree
                ? context.client.SendRemovedDataList(patch.removeList, index, context.projectId, ids, table)
                : context.client.SendRemovedDataList(patch.removeList, context.projectId, ids, table);
        if (!written) return false;
    }
    // Moved only after the loop above has finished with it. UploadPatch later reports these ids as
    // removed work units.
    if constexpr (Kind::kind == CloudSettingKind::SystemType) patch.removedSystemTypes = std::move(byTable);
    return true;
}

// Fills the patch phase by phase and class by class. False when a reader or a
// builder failed: then nothing may be sent.
bool BuildPatch(const UploadContext& context, std::vector<LoggedChange>& changes, UploadProgress& progress,
                PatchInProgress& patch) {
    MarkUnknownStatuses(changes);
    for (const short status : {LocalChangeStatus_Created, LocalChangeStatus_Edited}) {
        web::json::value& list = status == LocalChangeStatus_Created ? patch.createList : patch.editList;
        // Created and edited nodes go to separate lists, so each phase counts from 0, and so does
        // the removal phase below.
        int index = 0;
        const bool built = ForEachLoggedKind([&]<typename Setting>() {
            if (!AddChangedKind<Setting>(context, changes, status, list, index, patch)) return false;
            progress.Step();
            return true;
        });
        if (!built) return false;
    }
    int index = 0;
    return ForEachLoggedKind([&]<typename Setting>() {
        if (!AddRemovedKind<Setting>(context, changes, index, patch)) return false;
        progress.Step();
        return true;
    });
}

}  // namespace

// Moves just the four lists out of the patch. recoveredIds and removedSystemTypes stay intact
// although the patch is passed as an rvalue, and UploadPatch reads both after this call.
web::json::value UploadPatchBody(const DuvoProjectSettingHttpUtility& client, int localVersion,
                                 PatchInProgress&& patch) {
    // A list that was never written is null; the body carries an empty object in its place.
    const auto orEmpty = [](web::json::value& list) {
        return list.is_null() ? web::json::value::object() : std::move(list);
    };
    web::json::value body = web::json::value::object();
    body["duvo_version"] = JsonText(DuvoProjectSettingHttpUtility::GetClientProductVersion());
    body["version"] = web::json::value::number(localVersion);
    body["force"] = web::json::value::number(1);
    body["userID"] = JsonText(client.GetUserId());
    body["createList"] = orEmpty(patch.createList);
    body["recoveryList"] = orEmpty(patch.recoveryList);
    body["editList"] = orEmpty(patch.editList);
    body["removeList"] = orEmpty(patch.removeList);
    return body;
}

namespace {

// The version the local changes were made on; 0 without a header.
int ReadLocalVersion(CTabula* settings) {
    int version = 0;
    if (PositionFileHeader(settings, false)) settings->getLong(FileHeaderRecord::LocalVersionField, version);
    return version;
}

// The pointers refer to the elements of changes, so that vector must outlive them and not be
// resized.
std::vector<const LoggedChange*> AllOf(const std::vector<LoggedChange>& changes) {
    std::vector<const LoggedChange*> all;
    for (const LoggedChange& change : changes) all.push_back(&change);
    return all;
}

// Removes only the ids that were sent; others stay listed for a later upload.
void ForgetRecovered(std::vector<std::wstring>& recoverIds, const std::vector<std::wstring>& sent) {
    std::erase_if(recoverIds, [&sent](const std::wstring& id) { return IsRecovered(sent, id); });
}

}  // namespace

// True with changes still empty means there is nothing to upload, and then patch and localVersion
// are left untouched, so the caller must test changes first. False means that no part of the patch
// may be sent.
bool BuildUploadPatch(const DuvoProjectSettingHttpUtility& client, const UploadFiles& files,
                      const std::vector<std::wstring>& recoverIds, tesk::IProgressReporter* reporter,
                      std::vector<LoggedChange>& changes, PatchInProgress& patch, int& localVersion) {
    TabulaSession settings;
    if (!OpenForUpload(files.dataPath, files.ddtPath, settings, changes)) return false;
    if (changes.empty()) return true;
    UploadProgress progress(reporter);
    const UploadContext context{client, files.projectId, files.componentDbPath, settings.get(), recoverIds};
    if (!BuildPatch(context, changes, progress, patch)) return false;
    // Read in the same session as the rows, before it closes, so that the version in the body is
    // the one the rows belong to.
    localVersion = ReadLocalVersion(settings.get());
    settings.Close();
    return true;
}

namespace {

// True means uploaded or nothing to upload. False can come before the send or after it, so it does
// not prove that the cloud lacks the patch.
bool UploadPatch(bool writeTimePoint, tesk::IProgressReporter* reporter, const std::wstring& dataPath,
                 const std::wstring& ddtPath, const std::wstring& componentDbPath,
                 std::vector<std::wstring>& recoverIds) {
    CollaborationProjectSettingForPS* collaboration = UploadCollaboration();
    if (!collaboration) return false;
    const std::wstring projectId = collaboration->GetWorkingProjectId();
    const std::wstring datasetId = collaboration->GetWorkingDatasetId();
    // Working without a project counts as success here, unlike in the table-by-table upload, which
    // returns false.
    if (projectId.empty()) return true;
    if (!tesk::FileInfo(LocalChangeStatusPath(dataPath)).Exists()) return true;

    const DuvoProjectSettingHttpUtility& client = *DuvoProjectSettingHttpUtility::GetInstance();
    std::vector<LoggedChange> changes;
    PatchInProgress patch;
    int localVersion = 0;
    if (!BuildUploadPatch(client, {projectId, dataPath, ddtPath, componentDbPath}, recoverIds, reporter, changes, patch,
                          localVersion)) {
        return false;
    }
    if (changes.empty()) return true;

    const std::vector<const LoggedChange*> all = AllOf(changes);
    // Only settings the cloud never holds: they leave the log unsent.
    if (patch.Empty()) {
        // The result is not looked at: with nothing to send, the upload counts as done either way.
        PruneChangeLog(dataPath, ddtPath, componentDbPath, all, false);
        return true;
    }

    int newVersion = 0;
    // The body is kept whole because it is needed again after the send, for the lookup, the
    // checkpoint and the note of the patch in flight.
    const web::json::value body = UploadPatchBody(client, localVersion, std::move(patch));
    KeepPatchInFlight(dataPath, localVersion, body, changes);
    bool refused = false;
    // There are three outcomes: accepted, refused, or neither when no usable answer came. Only the
    // last one leads to the lookup below.
    bool accepted = client.SendPatchDataEvent(projectId, body, newVersion, refused);
    // A lost or garbled answer says nothing of the patch: the cloud may hold it.
    const bool lookedUp = !accepted && !refused;
    if (lookedUp) accepted = FindPatchHeld(client, projectId, localVersion, body, newVersion);
    if (reporter) reporter->ReportProgress(80.0);
    // A refused patch left no rows in the cloud that a merge could meet. When the outcome is still
    // unknown after the lookup, the kept patch stays.
    if (refused) ForgetPatchInFlight(dataPath);
    // The log has not been pruned yet, so all its entries are there for the next attempt.
    if (!accepted) return false;

    // Work units change only once the patch is known to be in the cloud. The results of these
    // calls do not affect the upload.
    for (const auto& [table, ids] : patch.removedSystemTypes)
        client.SendUpdateSettingDataInfo(projectId, datasetId, ids, kWorkUnitRemoved);
    if (!patch.recoveredIds.empty()) {
        client.SendUpdateSettingDataInfo(projectId, datasetId, patch.recoveredIds, kWorkUnitRecovered);
        // recoverIds is the member list of MepTabulaUtil, so the ids sent here are not treated as
        // recoveries again by a later upload.
        ForgetRecovered(recoverIds, patch.recoveredIds);
    }
    // The log is pruned before the version moves. If pruning fails, the version stays where it was
    // and the patch kept before the send remains beside the file.
    if (!PruneChangeLog(dataPath, ddtPath, componentDbPath, all, writeTimePoint)) return false;
    // A patch found in the cloud came with the version to take as its own.
    const bool versionTaken =
        lookedUp ? MoveLocalVersion(dataPath, ddtPath, localVersion, newVersion)
                 : CheckpointOwnPatch(client, projectId, dataPath, ddtPath, localVersion, newVersion, body);
    // Otherwise the next merge meets the patch's rows again, and must know them.
    if (versionTaken) {
        ForgetPatchInFlight(dataPath);
    } else {
        // Kept under localVersion because the file still stands there. If a patch made on version
        // 12 became 13 but another client's rows came in too, the file stays at 12 and the next
        // merge fetches this patch's rows along with theirs.
        KeepPatchInFlight(dataPath, localVersion, body, {});
    }
    tesk::NotificationUtils::PostNotification(0, kUploadedNotification, {});
    return true;
}

}  // namespace

// With perTable set, writeTimePoint and reporter have no effect, as the table-by-table upload
// takes neither.
bool MepTabulaUtil::SendModifiedDataToCloud(bool writeTimePoint, tesk::IProgressReporter* reporter,
                                            std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                            bool perTable) {
    if (perTable) return UploadChangeLogByTable(dataPath, ddtPath, componentDbPath);
    return SendModifiedDataToCloud(writeTimePoint, reporter, std::move(dataPath), std::move(ddtPath),
                                   std::move(componentDbPath));
}

bool MepTabulaUtil::SendModifiedDataToCloud(bool writeTimePoint, tesk::IProgressReporter* reporter,
                                            std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath) {
    return CatchUploadErrors([&] {
        // The recovery list is passed by reference, so ids dropped after a successful send
        // disappear from the member itself.
        return UploadPatch(writeTimePoint, reporter, dataPath, ddtPath, componentDbPath, m_recoverSystemTypeRecordIds);
    });
}

}  // namespace duvo
