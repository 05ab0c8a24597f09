/*
 * Reads the log of local setting changes for an upload and, once the cloud has answered, settles
 * what becomes of each entry. OpenForUpload copies the entries out and closes the log, leaving the
 * settings session open for the readers that fill in each change's pruneWhen, table and row.
 * PruneChangeLog later reopens both files, has Judge compare every change with their present
 * state, and then deletes, keeps or rewrites the entry. The LoggedChange objects carry what was
 * sent across that gap, so they must stay unaltered between sending and pruning.
 */
#include "MepTabulaSyncChangeLog.h"

#include "FileHeader.h"
#include "tesk/LogManager.h"

namespace duvo {
namespace {

enum class PruneVerdict {
    Forget,
    Keep,
    // The cloud took the creation, yet the record changed meanwhile: what is
    // left to send is an edit (a creation of a row it holds would be refused).
    KeepAsEdit,
    // The cloud took the creation, yet the record was removed meanwhile, and
    // the removal's note dropped the entry, taking the creation for unsent.
    NoteRemoval,
    // The entry has vanished and no sent creation needs undoing, so nothing is written and no
    // warning is given.
    Gone,
};

// ReadForUpload sets RowUnchanged only after a row was encoded for sending, so a Created entry
// without it has no creation the cloud could hold.
bool SentAsCreation(const LoggedChange& change) {
    return change.pruneWhen == PruneWhen::RowUnchanged && change.entry.status == LocalChangeStatus_Created;
}

void WarnUpload(const std::wstring& message) {
    TESK_DEBUG_WARN(kUploadFunction, message, kUploadAuthor, kUploadDate);
}

// Reads the record again and encodes it with the same created flag as the upload, so equal
// settings give equal rows. The table is compared too: a setting whose type or discipline changed
// may belong to another table and must be sent again.
template <typename Setting>
PruneVerdict JudgeRow(CTabula* settings, const std::wstring& componentDbPath, const LoggedChange& change) {
    tesk::OwnerPtr<Setting> setting;
    if (ReadLoggedSetting(settings, componentDbPath, change.entry.id, setting) != SettingRead::Read) {
        return PruneVerdict::Keep;
    }
    // Has to be asked before EncodeForPatch, which takes the setting over.
    const bool hasTable = CloudTableOf(*setting).IsSent();
    // A setting that has gained a cloud table since the upload stays, so that the next upload can
    // send it.
    if (change.pruneWhen == PruneWhen::NoCloudTable) return hasTable ? PruneVerdict::Keep : PruneVerdict::Forget;
    std::wstring table;
    web::json::value row;
    const bool created = change.entry.status == LocalChangeStatus_Created;
    if (!hasTable || !EncodeForPatch(std::move(setting), created, table, row)) return PruneVerdict::Keep;
    return table == change.table && row == change.row ? PruneVerdict::Forget : PruneVerdict::Keep;
}

PruneVerdict JudgeSetting(CTabula* settings, const std::wstring& componentDbPath, const LoggedChange& change) {
    PruneVerdict verdict = PruneVerdict::Keep;
    ForEachLoggedKind([&]<typename Setting>() {
        // The visitor's result steers the walk: true moves on to the next kind, false stops it. A
        // class code that matches no kind leaves the verdict at Keep.
        if (change.entry.classCode != LoggedKind<Setting>::classCode) return true;
        verdict = JudgeRow<Setting>(settings, componentDbPath, change);
        return false;
    });
    return verdict;
}

// Whether the log entry may go: it is as it was read and the settings file
// still gives what the cloud was sent.
PruneVerdict Judge(CTabula* settings, CTabula* log, const std::wstring& componentDbPath, const LoggedChange& change) {
    const ChangeLogEntry& entry = change.entry;
    // This fetch also positions the log on the entry; the status read below and the edit in
    // Rewrite work on that record.
    if (!log->fetchEqualRec(entry.classCode.c_str(), entry.id)) {
        const bool removedMeanwhile = SentAsCreation(change) && !settings->existRec(entry.classCode.c_str(), entry.id);
        return removedMeanwhile ? PruneVerdict::NoteRemoval : PruneVerdict::Gone;
    }
    if (change.pruneWhen == PruneWhen::Never) return PruneVerdict::Keep;
    short status = 0;
    log->getShort(ChangeStatusRecord::StatusField, status);
    // An entry sent as Edited that now says Removed, for example, stands for a newer change that
    // was not sent.
    if (status != entry.status) return PruneVerdict::Keep;
    switch (change.pruneWhen) {
        case PruneWhen::EntryUnchanged:
            return PruneVerdict::Forget;
        case PruneWhen::RecordAbsent:
            // A record that exists again under the same id has something to send, so its entry
            // stays.
            return settings->existRec(entry.classCode.c_str(), entry.id) ? PruneVerdict::Keep : PruneVerdict::Forget;
        case PruneWhen::RowUnchanged: {
            const PruneVerdict verdict = JudgeSetting(settings, componentDbPath, change);
            // Keep also covers a record that could not be read or encoded again; after a sent
            // creation that becomes an edit as well, since the entry still says Created.
            return verdict == PruneVerdict::Keep && SentAsCreation(change) ? PruneVerdict::KeepAsEdit : verdict;
        }
        case PruneWhen::NoCloudTable:
            return JudgeSetting(settings, componentDbPath, change);
        case PruneWhen::Never:
            break;
    }
    return PruneVerdict::Keep;
}

// The entry as what is left to send: an edit of the row the cloud now holds,
// or its removal.
bool Rewrite(CTabula* log, const ChangeLogEntry& entry, PruneVerdict verdict) {
    if (verdict == PruneVerdict::KeepAsEdit) {
        return log->setShort(ChangeStatusRecord::StatusField, LocalChangeStatus_Edited) && log->saveRec();
    }
    // Here the log has no entry left, so a new one is created from the copy read before the
    // upload.
    return NoteRemoval(log, entry);
}

void StampUpdateTime(CTabula* settings) {
    if (PositionFileHeader(settings, true) && !SetFileHeaderTimePoint(settings).empty() && settings->saveRec()) return;
    WarnUpload(L"更新时间写入失败");
}

}  // namespace

void ReportUploadError(const std::wstring& message) {
    tesk::LogManager::CreateOrGetForWrite(L"", L"", false)->DumpLine(message, false, false);
    WarnUpload(L"上传异常: " + message);
}

CollaborationProjectSettingForPS* UploadCollaboration() {
    CollaborationProjectSettingForPS* collaboration = CollaborationProjectSettingForPS::Instance();
    if (!collaboration) {
        TESK_DEBUG_WARN(kUploadFunction, L"pCollaborationProjectSettingForPS为空", kUploadAuthor, L"2021-04-25");
    }
    return collaboration;
}

std::wstring DescribeEntry(const ChangeLogEntry& entry) {
    return std::wstring(entry.classCode.begin(), entry.classCode.end()) + L" " + entry.id;
}

std::vector<LoggedChange> ReadChangeLogEntries(CTabula* log) {
    std::vector<LoggedChange> changes;
    log->resetFilters();
    ForEachLoggedKind([&]<typename Setting>() {
        const char* classCode = LoggedKind<Setting>::classCode;
        for (bool more = log->fetchFirstMember(classCode); more; more = log->fetchNextMember()) {
            // A fresh object for each record keeps one entry's type and discipline from leaking
            // into the next when a field is absent.
            LoggedChange change;
            if (!log->getObjId(change.entry.id)) continue;
            change.entry.classCode = classCode;
            log->getShort(ChangeStatusRecord::StatusField, change.entry.status);
            log->getShort(ChangeStatusRecord::MepTypeField, change.entry.mepType);
            log->getShort(ChangeStatusRecord::DisciplineField, change.entry.discipline);
            changes.push_back(std::move(change));
        }
        return true;
    });
    return changes;
}

void MarkUnknownStatuses(std::vector<LoggedChange>& changes) {
    for (LoggedChange& change : changes) {
        const short status = change.entry.status;
        // The test relies on the known statuses lying in one run from Created to Removed. An entry
        // outside it would otherwise keep PruneWhen::Never and stay in the log for good.
        if (status < LocalChangeStatus_Created || status > LocalChangeStatus_Removed) {
            change.pruneWhen = PruneWhen::EntryUnchanged;
        }
    }
}

bool OpenForUpload(const std::wstring& dataPath, const std::wstring& ddtPath, TabulaSession& settings,
                   std::vector<LoggedChange>& changes) {
    // The settings file first, as every writer takes them: a writer that has
    // noted a change in the log has also stored its record.
    bool noConnection = false;
    settings = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, false, false, &noConnection);
    if (!settings) {
        if (noConnection) WarnUpload(L"tb为空");
        return false;
    }
    TabulaSession log =
        MepTabulaUtil::OpenTabulaSession(LocalChangeStatusPath(dataPath), ddtPath, false, false, &noConnection);
    if (!log) {
        if (noConnection) WarnUpload(L"tb_statusTabula为空");
        // Hands the caller an empty session, so a failed open does not leave the settings file
        // held.
        settings = TabulaSession();
        return false;
    }
    changes = ReadChangeLogEntries(log.get());
    log.Close();
    return true;
}

bool NoteRemoval(CTabula* log, const ChangeLogEntry& entry) {
    // The type and discipline are stored because GroupRemovals finds the cloud table from them
    // once the record itself is gone. The chain stops at the first failure, before saveRec.
    return log->createRec(entry.classCode.c_str(), entry.id) &&
           log->setShort(ChangeStatusRecord::StatusField, LocalChangeStatus_Removed) &&
           log->setShort(ChangeStatusRecord::MepTypeField, entry.mepType) &&
           log->setShort(ChangeStatusRecord::DisciplineField, entry.discipline) && log->saveRec();
}

bool PruneChangeLog(const std::wstring& dataPath, const std::wstring& ddtPath, const std::wstring& componentDbPath,
                    const std::vector<const LoggedChange*>& changes, bool stampTime) {
    bool noConnection = false;
    // Opened for writing only when the time is to be stamped, and before the log, in the same
    // order as OpenForUpload. Both sessions stay open through the loop, from judging an entry to
    // changing it.
    TabulaSession settings = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, stampTime, false, &noConnection);
    if (!settings) {
        WarnUpload(L"日志整理时设置文件打开失败");
        return false;
    }
    TabulaSession log =
        MepTabulaUtil::OpenTabulaSession(LocalChangeStatusPath(dataPath), ddtPath, true, false, &noConnection);
    if (!log) {
        WarnUpload(L"日志整理时日志打开失败");
        return false;
    }
    for (const LoggedChange* change : changes) {
        const PruneVerdict verdict = Judge(settings.get(), log.get(), componentDbPath, *change);
        switch (verdict) {
            case PruneVerdict::Forget:
                if (!log->deleteRec(change->entry.classCode.c_str(), change->entry.id)) {
                    WarnUpload(L"日志项删除失败: " + DescribeEntry(change->entry));
                    return false;
                }
                // Sent entries go silently; this warns of those dropped unsent, such as an unknown
                // status or a setting without a cloud table.
                if (!change->reachesCloud) WarnUpload(L"云端不保存此项，已从日志移除: " + DescribeEntry(change->entry));
                break;
            case PruneVerdict::Keep:
                WarnUpload(L"修改未上传，保留在日志中: " + DescribeEntry(change->entry));
                break;
            case PruneVerdict::KeepAsEdit:
            case PruneVerdict::NoteRemoval:
                if (!Rewrite(log.get(), change->entry, verdict)) {
                    WarnUpload(L"日志项改写失败: " + DescribeEntry(change->entry));
                    return false;
                }
                WarnUpload(L"修改未上传，保留在日志中: " + DescribeEntry(change->entry));
                break;
            case PruneVerdict::Gone:
                break;
        }
    }
    if (stampTime) StampUpdateTime(settings.get());
    // The log's commit alone decides the result. A time stamp that fails, here or in
    // StampUpdateTime, only warns, because the entries are already settled.
    if (!log.Close()) {
        WarnUpload(L"日志整理提交失败");
        return false;
    }
    if (!settings.Close() && stampTime) WarnUpload(L"更新时间提交失败");
    return true;
}

}  // namespace duvo
