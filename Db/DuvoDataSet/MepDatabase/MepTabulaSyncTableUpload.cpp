// The upload of the change-status log table by table. Every request is followed
// by a prune of what it carried, so a retry after a failure sends only the rest.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MepTabulaSyncChangeLog.h"
#include "tesk/FileUtility.h"
#include "tesk/NotificationUtils.h"

namespace duvo {
namespace {

// One request still to make, and the log entries it carries.
struct PendingRequest {
    // Runs after the settings database is closed, so it has to own the settings or ids it sends.
    // False stops the upload.
    std::function<bool()> send;
    // Points into the changes vector of UploadByTable, which must not grow or shrink while the
    // queue is in use.
    std::vector<const LoggedChange*> changes;
};

// Holds references only. The queued requests keep references to client and projectId, so both must
// outlive the queue, though the context itself need not.
struct TableUploadContext {
    const DuvoProjectSettingHttpUtility& client;
    const std::wstring& projectId;
    const std::wstring& componentDbPath;
    CTabula* settings;
};

void WarnSkipped(const LoggedChange& change) {
    TESK_DEBUG_WARN(kUploadFunction, L"云端不保存此项，未上传: " + DescribeEntry(change.entry), kUploadAuthor,
                    kUploadDate);
}

// One request per table (or configuration-tree group) of the kind's created or edited settings.
template <typename Setting>
bool QueueChangedKind(const TableUploadContext& context, std::vector<LoggedChange>& changes, short status,
                      std::vector<PendingRequest>& queue) {
    using Kind = LoggedKind<Setting>;
    // settings and changes run in parallel, one entry each per setting. The settings are shared
    // because std::function needs a copyable callable, and its copies then refer to the same
    // vector.
    struct TableGroup {
        CloudTablePair pair;
        std::shared_ptr<std::vector<tesk::OwnerPtr<Setting>>> settings;
        std::vector<const LoggedChange*> changes;
    };
    // Groups are laid out in send order up front, so requests follow that order whatever the order
    // of the log, and a pair without a group is recognised as one the cloud does not store.
    std::vector<TableGroup> groups;
    for (CloudTablePair& pair : GetCloudSendOrder(Kind::kind))
        groups.push_back({std::move(pair), std::make_shared<std::vector<tesk::OwnerPtr<Setting>>>(), {}});

    bool noObject = false;
    for (LoggedChange& change : changes) {
        if (change.entry.classCode != Kind::classCode || change.entry.status != status) continue;
        tesk::OwnerPtr<Setting> setting;
        const UploadRead read = ReadForUpload(context.settings, context.componentDbPath, change, &setting);
        // Nothing has been sent yet at this point: requests go out only when the whole queue
        // stands, so a failed read abandons all of them.
        if (read == UploadRead::Fail) return false;
        if (read == UploadRead::Skip) {
            if (change.pruneWhen == PruneWhen::Never) noObject = true;
            if (change.pruneWhen == PruneWhen::NoCloudTable) WarnSkipped(change);
            continue;
        }
        const CloudTablePair pair = CloudTableOf(*setting);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&pair](const TableGroup& candidate) { return candidate.pair == pair; });
        // No request carries this entry, so it is not handed to any prune.
        if (group == groups.end()) {
            WarnSkipped(change);
            continue;
        }
        group->settings->push_back(std::move(setting));
        group->changes.push_back(&change);
    }
    if constexpr (Kind::kind == CloudSettingKind::Material || Kind::kind == CloudSettingKind::MEPMaterialSerieGroup) {
        // Materials and serie groups the factory cannot make end the upload here.
        if (noObject) {
            // A request that always fails stands in for this kind. Those queued before it are
            // still sent and pruned, then the upload ends with false and later ones never run.
            // Returning false here instead would drop the earlier requests as well.
            queue.push_back({[] { return false; }, {}});
            return true;
        }
    }
    const bool created = status == LocalChangeStatus_Created;
    for (TableGroup& group : groups) {
        if (group.changes.empty()) continue;
        // Calling this hands the settings over by move, so a request can be sent only once.
        queue.push_back({[&client = context.client, &projectId = context.projectId, settings = group.settings,
                          created] { return Kind::SendTable(client, projectId, std::move(*settings), created); },
                         std::move(group.changes)});
    }
    return true;
}

// Queues one request per table with removed settings. It has no failure of its own to report, so
// removals that cannot reach the cloud just get a warning.
template <typename Setting>
void QueueRemovedKind(const TableUploadContext& context, std::vector<LoggedChange>& changes,
                      std::vector<PendingRequest>& queue) {
    using Kind = LoggedKind<Setting>;
    for (auto& [table, ids] : GroupRemovals<Setting>(changes)) {
        PendingRequest request;
        // Collects the log entries behind the ids of this table, so that the prune after the
        // request covers exactly this table's removals.
        for (const LoggedChange& change : changes) {
            if (change.entry.classCode == Kind::classCode && change.entry.status == LocalChangeStatus_Removed &&
                change.reachesCloud && change.table == table) {
                request.changes.push_back(&change);
            }
        }
        // table and ids are copied, since the grouped map lives only as long as this loop.
        request.send = [&client = context.client, &projectId = context.projectId, table = table, ids = ids] {
            return client.SendRemovedDataList(projectId, ids, table);
        };
        queue.push_back(std::move(request));
    }
    for (const LoggedChange& change : changes) {
        if (change.entry.classCode == Kind::classCode && change.entry.status == LocalChangeStatus_Removed &&
            !change.reachesCloud) {
            WarnSkipped(change);
        }
    }
}

// Created, then edited, then removed settings, kind by kind.
bool QueueRequests(const TableUploadContext& context, std::vector<LoggedChange>& changes,
                   std::vector<PendingRequest>& queue) {
    MarkUnknownStatuses(changes);
    for (const short status : {LocalChangeStatus_Created, LocalChangeStatus_Edited}) {
        const bool queued = ForEachLoggedKind(
            [&]<typename Setting>() { return QueueChangedKind<Setting>(context, changes, status, queue); });
        if (!queued) return false;
    }
    ForEachLoggedKind([&]<typename Setting>() {
        QueueRemovedKind<Setting>(context, changes, queue);
        return true;
    });
    return true;
}

// Sends the log request by request. A missing log file or an empty queue is success with nothing
// to do, whereas missing collaboration settings or an empty project id is a failure.
bool UploadByTable(const std::wstring& dataPath, const std::wstring& ddtPath, const std::wstring& componentDbPath) {
    CollaborationProjectSettingForPS* collaboration = UploadCollaboration();
    if (!collaboration) return false;
    const std::wstring projectId = collaboration->GetWorkingProjectId();
    if (projectId.empty()) return false;
    if (!tesk::FileInfo(LocalChangeStatusPath(dataPath)).Exists()) return true;

    TabulaSession settings;
    std::vector<LoggedChange> changes;
    if (!OpenForUpload(dataPath, ddtPath, settings, changes)) return false;

    const TableUploadContext context{*DuvoProjectSettingHttpUtility::GetInstance(), projectId, componentDbPath,
                                     settings.get()};
    std::vector<PendingRequest> queue;
    if (!QueueRequests(context, changes, queue)) return false;
    // The requests own their data by now, so the file need not stay open during the network calls,
    // and PruneChangeLog is given the paths rather than this session.
    settings.Close();
    if (queue.empty()) return true;

    for (const PendingRequest& request : queue) {
        if (!request.send()) return false;
        // Pruning before the next send is what makes a retry resume. If the second of three
        // requests fails, the entries of the first are gone from the log and those of the other
        // two remain.
        if (!PruneChangeLog(dataPath, ddtPath, componentDbPath, request.changes, false)) return false;
    }
    // Reached only when each request was sent and pruned; a partial upload posts nothing.
    tesk::NotificationUtils::PostNotification(0, kUploadedNotification, {});
    return true;
}

}  // namespace

bool UploadChangeLogByTable(const std::wstring& dataPath, const std::wstring& ddtPath,
                            const std::wstring& componentDbPath) {
    return CatchUploadErrors([&] { return UploadByTable(dataPath, ddtPath, componentDbPath); });
}

}  // namespace duvo
