// The upload of the change-status log as one patch.
#include <map>
#include <string>
#include <vector>

#include "FileHeader.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncChangeLog.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/NotificationUtils.h"

namespace duvo {
namespace {

constexpr int kWorkUnitRemoved = 0;
constexpr int kWorkUnitRecovered = 1;

class UploadProgress {
public:
    explicit UploadProgress(tesk::IProgressReporter* reporter) : m_reporter(reporter) {}
    // One class of one phase is done.
    void Step() {
        if (!m_reporter) return;
        m_value += 4.0;
        m_reporter->ReportProgress(m_value);
    }
    void Sent() {
        if (m_reporter) m_reporter->ReportProgress(80.0);
    }

private:
    tesk::IProgressReporter* m_reporter;
    double m_value = 0.0;
};

// The patch as the phases fill it, and what the work units are told once the
// cloud has taken it.
struct PatchInProgress {
    web::json::value createList;
    web::json::value recoveryList;
    web::json::value editList;
    web::json::value removeList;
    std::map<std::wstring, std::vector<std::wstring>> removedSystemTypes;  // by table
    std::vector<std::wstring> recoveredIds;

    bool Empty() const {
        return createList.is_null() && recoveryList.is_null() && editList.is_null() && removeList.is_null();
    }
};

struct UploadContext {
    const DuvoProjectSettingHttpUtility& client;
    const std::wstring& projectId;
    const std::wstring& componentDbPath;
    CTabula* settings;
    const std::vector<std::wstring>& recoverIds;
};

bool IsRecovered(const std::vector<std::wstring>& recoverIds, const std::wstring& id) {
    for (const std::wstring& recovered : recoverIds)
        if (tesk::StringUtil::StrICmp(recovered, id) == 0) return true;
    return false;
}

// Created or edited settings of one kind into their list; re-created system
// types go to the recovery list.
template <typename Setting>
bool AddChangedKind(const UploadContext& context, std::vector<LoggedChange>& changes, short status,
                    web::json::value& list, int& index, PatchInProgress& patch) {
    using Kind = LoggedKind<Setting>;
    const bool created = status == LocalChangeStatus_Created;
    const bool recovers = created && Kind::kind == CloudSettingKind::SystemType;
    std::vector<tesk::OwnerPtr<Setting>> listed;
    std::vector<tesk::OwnerPtr<Setting>> recovered;
    for (LoggedChange& change : changes) {
        if (change.entry.classCode != Kind::classCode || change.entry.status != status) continue;
        tesk::OwnerPtr<Setting> setting;
        const UploadRead read = ReadForUpload(context.settings, context.componentDbPath, change, setting);
        if (read == UploadRead::Fail) return false;
        if (read == UploadRead::Skip) continue;
        if (recovers && IsRecovered(context.recoverIds, change.entry.id)) {
            patch.recoveredIds.push_back(change.entry.id);
            recovered.push_back(std::move(setting));
        } else {
            listed.push_back(std::move(setting));
        }
    }
    if (!listed.empty() &&
        !Kind::AddToPatch(context.client, list, index, context.projectId, std::move(listed), created)) {
        return false;
    }
    int unusedIndex = 0;
    return recovered.empty() || Kind::AddToPatch(context.client, patch.recoveryList, unusedIndex, context.projectId,
                                                 std::move(recovered), created);
}

template <typename Setting>
bool AddRemovedKind(const UploadContext& context, std::vector<LoggedChange>& changes, int& index,
                    PatchInProgress& patch) {
    using Kind = LoggedKind<Setting>;
    std::map<std::wstring, std::vector<std::wstring>> byTable = GroupRemovals<Setting>(changes);
    for (const auto& [table, ids] : byTable) {
        const bool written =
            Kind::configTree
                ? context.client.SendRemovedDataList(patch.removeList, index, context.projectId, ids, table)
                : context.client.SendRemovedDataList(patch.removeList, context.projectId, ids, table);
        if (!written) return false;
    }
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

web::json::value PatchBody(const DuvoProjectSettingHttpUtility& client, int localVersion,
                           const PatchInProgress& patch) {
    const auto orEmpty = [](const web::json::value& list) {
        return list.is_null() ? web::json::value::object() : list;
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

// The version the local changes were made on; 0 without a header.
int ReadLocalVersion(CTabula* settings) {
    int version = 0;
    if (PositionFileHeader(settings, false)) settings->getLong(FileHeaderRecord::LocalVersionField, version);
    return version;
}

std::vector<const LoggedChange*> AllOf(const std::vector<LoggedChange>& changes) {
    std::vector<const LoggedChange*> all;
    for (const LoggedChange& change : changes) all.push_back(&change);
    return all;
}

void ForgetRecovered(std::vector<std::wstring>& recoverIds, const std::vector<std::wstring>& sent) {
    std::erase_if(recoverIds, [&sent](const std::wstring& id) { return IsRecovered(sent, id); });
}

bool UploadPatch(bool writeTimePoint, tesk::IProgressReporter* reporter, const std::wstring& dataPath,
                 const std::wstring& ddtPath, const std::wstring& componentDbPath,
                 std::vector<std::wstring>& recoverIds) {
    CollaborationProjectSettingForPS* collaboration = UploadCollaboration();
    if (!collaboration) return false;
    const std::wstring projectId = collaboration->GetWorkingProjectId();
    const std::wstring datasetId = collaboration->GetWorkingDatasetId();
    if (projectId.empty()) return true;
    if (!tesk::FileInfo(LocalChangeStatusPath(dataPath)).Exists()) return true;

    TabulaSession settings;
    std::vector<LoggedChange> changes;
    if (!OpenForUpload(dataPath, ddtPath, settings, changes)) return false;
    if (changes.empty()) return true;

    const DuvoProjectSettingHttpUtility& client = *DuvoProjectSettingHttpUtility::GetInstance();
    UploadProgress progress(reporter);
    PatchInProgress patch;
    const UploadContext context{client, projectId, componentDbPath, settings.get(), recoverIds};
    if (!BuildPatch(context, changes, progress, patch)) return false;
    const int localVersion = ReadLocalVersion(settings.get());
    settings.Close();

    const std::vector<const LoggedChange*> all = AllOf(changes);
    // Only settings the cloud never holds: they leave the log unsent.
    if (patch.Empty()) {
        PruneChangeLog(dataPath, ddtPath, componentDbPath, all, false);
        return true;
    }

    int newVersion = 0;
    const bool accepted = client.SendPatchDataEvent(projectId, PatchBody(client, localVersion, patch), newVersion);
    progress.Sent();
    if (!accepted) return false;

    for (const auto& [table, ids] : patch.removedSystemTypes)
        client.SendUpdateSettingDataInfo(projectId, datasetId, ids, kWorkUnitRemoved);
    if (!patch.recoveredIds.empty()) {
        client.SendUpdateSettingDataInfo(projectId, datasetId, patch.recoveredIds, kWorkUnitRecovered);
        ForgetRecovered(recoverIds, patch.recoveredIds);
    }
    if (!PruneChangeLog(dataPath, ddtPath, componentDbPath, all, writeTimePoint)) return false;
    tesk::NotificationUtils::PostNotification(0, kUploadedNotification, {});
    return true;
}

}  // namespace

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
        return UploadPatch(writeTimePoint, reporter, dataPath, ddtPath, componentDbPath, m_recoverSystemTypeRecordIds);
    });
}

}  // namespace duvo
