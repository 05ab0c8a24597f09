// The download: brings a settings file up to the cloud's version, all or
// nothing. The version and the change data are fetched with no file open; the
// reset, the deletions, the additions and the recovered records are one session
// that any failure abandons; what lives outside the file is applied after that
// session committed, and the header's new version is written last.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "FileHeader.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaSyncDownload.h"
#include "MepTabulaUtil.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/NotificationUtils.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kAuthor[] = L"sync";
constexpr wchar_t kFunction[] = L"MepTabulaUtil::SyncDataFromCloud";
constexpr wchar_t kRowDate[] = L"2021-1-5";
// Deletions and additions take four steps each. Starting from the 16 reported before the session,
// that gives 16 + 4 * 8 = 48 after the deletions and 80 after the additions, which matches the
// final report in Run. A change in the number of steps has to keep this sum.
constexpr double kProgressStep = 8.0;

constexpr wchar_t kFailed[] = L"载入失败了！";

// The record classes a full download wipes, in the order it wipes them.
constexpr const char* kResetClasses[] = {"SYS", "COS", "MTS", "PSI", "SMS", "MSG", "CRT"};
// The classes the change-status log notes.
constexpr const char* kLoggedClasses[] = {"SYS", "SMS", "PSI", "MTS", "MSG"};

// One cloud table and how its rows are stored. The name is the member looked up in the "add" data
// and is passed on for deletions too, so both directions walk the same lists.
struct DownloadTable {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType mepType;
    MEPDisciplineId discipline;
    const wchar_t* failure;  // logged when the table or one of its rows fails
};

constexpr DownloadTable kSystemTypeTables[] = {
    {CloudSettingTable::PipeSystemType, MEPObjectType_Pipe, MEPDiscipline_Plumbing,
     L"PipeSystemType:下载给排水管道系统类型失败"},
    {CloudSettingTable::HVACPipeSystemType, MEPObjectType_Pipe, MEPDiscipline_HVAC,
     L"HVACPipeSystemType:下载暖通管道系统类型失败"},
    {CloudSettingTable::DuctSystemType, MEPObjectType_Duct, MEPDiscipline_HVAC,
     L"DuctSystemType:下载暖通风系统类型失败"},
    {CloudSettingTable::ElectricalSystemType, MEPObjectType_Cable, MEPDiscipline_Electrical,
     L"ElectricalSystemType:下载电气系统类型失败"},
};

constexpr DownloadTable kMaterialSerieTables[] = {
    {CloudSettingTable::PipeType, MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"PipeType:下载管配件组合失败"},
    {CloudSettingTable::HVACPipeType, MEPObjectType_Pipe, MEPDiscipline_HVAC, L"HVACPipeType:下载管配件组合失败"},
    {CloudSettingTable::DuctType, MEPObjectType_Duct, MEPDiscipline_HVAC, L"DuctType:下载风管配件组合失败"},
    {CloudSettingTable::ConduitFittingsType, MEPObjectType_Conduit, MEPDiscipline_Electrical, L"下载线管配件组合失败"},
    {CloudSettingTable::CableTrayFittingsType, MEPObjectType_CableTray, MEPDiscipline_Electrical,
     L"下载桥架管配件组合失败"},
};

// Writes to the debug log and the sync log without notifying the user; the notification is posted
// once, by Run, however many rows failed.
void ReportFailure(const std::wstring& text) {
    TESK_DEBUG_WARN(kFunction, text, kAuthor, kRowDate);
    WriteSyncLogLine(text);
}

// percent belongs to the caller and is advanced even without a callback, so the additions go on
// from where the deletions stopped.
void Step(double& percent, const SyncProgress& progress) {
    percent += kProgressStep;
    if (progress) progress(percent);
}

// The table names are wide constants, while the JSON lookups here take narrow keys.
std::string Utf8(const wchar_t* text) {
    return tesk::StringUtil::ToUtf8(text);
}

// Applies the nodes in the order they arrive. A missing table is a success; a table that is no
// array, or a node without group name or id, throws and is caught in ApplyCloudAdditions.
bool ApplyConfigTreeAdditions(const web::json::value& add, CTabula* tb) {
    const std::string table = Utf8(CloudSettingTable::ConfigTree);
    if (!add.has_field(table)) return true;
    bool ok = true;
    for (const web::json::value& node : add.at(table).as_array()) {
        const std::wstring group = RequiredText(node, L"groupName");
        (void)RequiredText(node, L"ID");
        // A node that cannot be applied does not end the loop: the remaining ones are still tried
        // so that the log names each failure, and the false result then has the whole session
        // abandoned.
        bool applied = false;
        if (group == ConfigTreeGroupName::MaterialSeries) {
            applied = SyncPipeSizeTableItem(tb, MEPDiscipline_Plumbing, node);
            if (!applied) ReportFailure(L"MaterialSeries:下载给排水管道材质或者管段失败");
        } else if (group == ConfigTreeGroupName::HVACMaterialSeries) {
            applied = SyncPipeSizeTableItem(tb, MEPDiscipline_HVAC, node);
            if (!applied) ReportFailure(L"HVACMaterialSeries:下载暖通管道材质 或者管段失败");
        } else {
            // Answers true for groups it does not know, so the message below concerns known groups
            // whose node could not be read or written.
            applied = SyncSizeTableExceptPipeAndGroupTableItem(tb, group, node);
            if (!applied) ReportFailure(group + L":下载配置树节点失败");
        }
        ok = applied && ok;
    }
    return ok;
}

bool ApplySystemTypeAdditions(const web::json::value& add, CTabula* tb) {
    bool ok = true;
    for (const DownloadTable& table : kSystemTypeTables) {
        const std::string name = Utf8(table.name);
        if (!add.has_field(name)) continue;
        // Handles a whole table in one call, so a table with three failed rows is reported once.
        // The material series below are applied and reported row by row.
        const SyncApplyCount count = SyncSystemTypeRows(tb, table.mepType, table.discipline, add.at(name));
        if (count.failed > 0) {
            ReportFailure(table.failure);
            ok = false;
        }
    }
    return ok;
}

bool ApplyMaterialSerieAdditions(const web::json::value& add, CTabula* tb) {
    bool ok = true;
    for (const DownloadTable& table : kMaterialSerieTables) {
        const std::string name = Utf8(table.name);
        if (!add.has_field(name)) continue;
        for (const web::json::value& row : add.at(name).as_array()) {
            // A failed row is logged and the next one is still tried; one failure is enough to
            // make the result false.
            if (!SyncMaterialSerie(row, tb, table.mepType, table.discipline)) {
                ReportFailure(table.failure);
                ok = false;
            }
        }
    }
    return ok;
}

// The header's version, read in a short read session. False when an existing
// file cannot be opened; version is 0 for a missing file or header.
bool ReadHeaderVersion(const std::wstring& dataPath, const std::wstring& ddtPath, int& version, bool& hasHeader) {
    version = 0;
    hasHeader = false;
    // No file is a normal start, not an error: version 0 makes Run ask for a full download.
    if (!tesk::FileInfo(dataPath).Exists()) return true;
    TabulaSession tb = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, false, false);
    if (!tb) return false;
    hasHeader = PositionFileHeader(tb.get(), false);
    if (hasHeader) tb->getLong(FileHeaderRecord::LocalVersionField, version);
    // Closed here so that the file is not held open during the network requests that follow.
    // ApplyInSession reads the version again for that reason.
    tb.Close();
    return true;
}

// Writes the cloud version (and the time) into the header in its own short session.
bool WriteHeader(const std::wstring& dataPath, const std::wstring& ddtPath, int cloudVersion, bool writeTimePoint) {
    // Called after the data session has been closed and the content outside the file written. The
    // version stored here is what later downloads start from, so it must not get ahead of the
    // data.
    TabulaSession tb = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, true, false);
    if (!tb) return false;
    bool stored = PositionFileHeader(tb.get(), true);
    stored = stored && tb->setLong(FileHeaderRecord::LocalVersionField, cloudVersion);
    // The time point comes back as text, and an empty one means that it was not stored.
    if (stored && writeTimePoint) stored = !SetFileHeaderTimePoint(tb.get()).empty();
    stored = stored && tb->saveRec();
    if (!stored) {
        // Drops a half-written header, so the old version stays and the next download fetches the
        // same changes again.
        tb.Abandon();
        return false;
    }
    // The result of Close decides: the header counts as written when the session closes
    // successfully.
    return tb.Close();
}

// The model's ids without those that the full download spares: their records
// keep the local edit, which the recovery must not overwrite.
std::set<std::wstring> RecoverableIds(const RecoverDataInfo* recoverInfo, const SparedRecords& spared) {
    std::set<std::wstring> ids;
    if (!recoverInfo) return ids;
    for (const std::wstring& id : recoverInfo->m_instantiatedSystemTypeIds) {
        bool kept = false;
        for (const auto& [classCode, sparedId] : spared) {
            // Ids are compared without regard to case, which is why the set is scanned instead of
            // searched. A model id "ab1" is held back by a spared system type "AB1".
            kept = kept || (classCode == "SYS" && tesk::StringUtil::StrICmp(sparedId, id) == 0);
        }
        if (!kept) ids.insert(id);
    }
    return ids;
}

// An empty object means no changes on that side; its phase is skipped, together with its four
// progress steps.
bool HasMembers(const web::json::value& side) {
    return side.size() > 0;
}

// What one download carries from the fetch to the apply.
struct DownloadPlan {
    int cloudVersion = 0;
    // The version the change data was requested against. 0 stands for a full download, and
    // ApplyInSession refuses to work if the file has a different version by then.
    int localVersion = 0;
    web::json::value add;
    web::json::value del;
};

// Holds the arguments of one download and runs it once. Run fetches and decides, ApplyInSession
// does the work inside the open session, and Fail ends the attempts that may have left a new file
// behind. The reporter and the recover info are borrowed pointers, may be null and must outlive
// Run.
class Download {
public:
    Download(bool writeTimePoint, tesk::IProgressReporter* reporter, std::wstring dataPath, std::wstring ddtPath,
             std::wstring combinedProductDbPath, std::wstring binaryFileFolder, RecoverDataInfo* recoverInfo)
        : m_writeTimePoint(writeTimePoint),
          m_reporter(reporter),
          m_dataPath(std::move(dataPath)),
          m_ddtPath(std::move(ddtPath)),
          m_combinedProductDbPath(std::move(combinedProductDbPath)),
          m_binaryFileFolder(std::move(binaryFileFolder)),
          m_recoverInfo(recoverInfo) {}

    bool Run();

private:
    void Report(double percent) const {
        if (m_reporter) m_reporter->ReportProgress(percent);
    }
    SyncProgress Progress() const {
        // The callback captures this, so it may not be kept beyond the Download object. Here it is
        // passed as a temporary to the apply functions.
        return [this](double percent) { Report(percent); };
    }
    // The session's work; false when anything failed (the caller abandons).
    bool ApplyInSession(CTabula* tb, const DownloadPlan& plan, OutsideContentChanges& outside,
                        std::vector<RecoveredSystemType>& recovered);
    bool Fail();

    bool m_writeTimePoint;
    tesk::IProgressReporter* m_reporter;
    std::wstring m_dataPath;
    std::wstring m_ddtPath;
    std::wstring m_combinedProductDbPath;
    std::wstring m_binaryFileFolder;
    RecoverDataInfo* m_recoverInfo;
    // Set in Run before the file can be created. Until then it is false even for an existing file,
    // and Fail would delete that file, so the early exits of Run return without calling Fail.
    bool m_existed = false;
};

// Returns false so that callers can end with it directly. An open session has to be abandoned or
// closed first, because the file itself may be removed here.
bool Download::Fail() {
    tesk::NotificationUtils::PostNotification(2, kFailed, {});
    // A file this download made for itself goes again: nothing is left of it.
    if (!m_existed) tesk::FileSystem::RemoveFile(m_dataPath);
    return false;
}

bool Download::ApplyInSession(CTabula* tb, const DownloadPlan& plan, OutsideContentChanges& outside,
                              std::vector<RecoveredSystemType>& recovered) {
    // Stays 0 when the file has no header, which agrees with the localVersion of 0 that
    // ReadHeaderVersion gives for the same file. If the data was fetched for version 5 and the
    // file now says 7, the session is given up.
    int sessionVersion = 0;
    if (PositionFileHeader(tb, false)) tb->getLong(FileHeaderRecord::LocalVersionField, sessionVersion);
    // Another download moved the file on while this one fetched: its data no longer fits.
    if (sessionVersion != plan.localVersion) return false;

    SparedRecords spared;
    bool hasLocalChanges = false;
    if (!ReadLocallyChangedRecords(m_dataPath, m_ddtPath, tb, spared, hasLocalChanges)) return false;
    // A full download goes ahead despite local changes, because the reset leaves the spared
    // records in place. An incremental one has no such protection and stops when the change log
    // has entries.
    const bool full = plan.localVersion == 0;
    // A local edit landed after the host chose to download: the next round merges it.
    if (!full && hasLocalChanges) {
        WriteSyncLogLine(L"本地配置有未上传的修改，放弃载入");
        return false;
    }

    // Chosen from the change data and the ids the model uses, and written at the very end of the
    // session: written earlier, the records would be lost to the reset or the deletions.
    const web::json::value recoverable =
        GetRecoverableSystemTypes(plan.del, plan.add, RecoverableIds(m_recoverInfo, spared));

    // Continues from the 16 that Run has already reported.
    double percent = 16.0;
    // A full download wipes the record classes instead of applying "del", so the deletions and
    // their progress steps are left out and the bar goes from 16 to 48 before the final 80.
    if (full) {
        if (!MepTabulaUtil::ResetTabula(tb, spared)) return false;
    } else if (HasMembers(plan.del)) {
        if (!ApplyCloudDeletions(plan.del, tb, outside, percent, Progress())) return false;
    }
    if (HasMembers(plan.add) && !ApplyCloudAdditions(plan.add, tb, outside, percent, Progress())) return false;
    // Without recover info there is nothing to restore, and the selection made above stays unused.
    if (m_recoverInfo && !RecoverInstantiatedSystemTypes(recoverable, tb, recovered)) return false;
    return true;
}

// Returns true after new data and the new header version are written. Every other end returns
// false, including the one where the file was already up to date.
bool Download::Run() {
    DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings || !client) {
        TESK_DEBUG_WARN(kFunction, L"pSettings为空", kAuthor, L"2020-11-29");
        return false;
    }
    const std::wstring projectId = settings->GetWorkingProjectId();
    DownloadPlan plan;
    // A negative version is refused even when the request itself succeeded, and -1 gets its own
    // message, for a cloud configuration that was not initialised.
    if (!client->GetVersion(projectId, plan.cloudVersion) || plan.cloudVersion < 0) {
        tesk::NotificationUtils::PostNotification(
            2, plan.cloudVersion == -1 ? L"获取云端配置版本失败,云端配置未做初始化！" : L"获取云端配置版本失败！", {});
        return false;
    }

    // Has to be read before the write session opens, because afterwards a file created by this
    // download could not be told from one the user already had.
    m_existed = tesk::FileInfo(m_dataPath).Exists();
    bool hasHeader = false;
    if (!ReadHeaderVersion(m_dataPath, m_ddtPath, plan.localVersion, hasHeader)) {
        tesk::NotificationUtils::PostNotification(2, L"本地配置打开失败！", {});
        return false;
    }
    // Equal numbers are not enough: a file without a header reads as version 0, and with a cloud
    // version of 0 it would otherwise be taken as up to date without ever having been filled.
    if (hasHeader && plan.localVersion == plan.cloudVersion) {
        tesk::NotificationUtils::PostNotification(0, L"配置载入成功！", {});
        return false;
    }

    web::json::value data;
    // The local version goes along with the request, so the answer is meant for exactly this
    // starting point; ApplyInSession checks that it still holds.
    if (!client->GetCloudData(projectId, plan.localVersion, data)) {
        tesk::NotificationUtils::PostNotification(2, L"获取数据失败！", {});
        return false;
    }
    web::json::value workUnits;
    // If this data cannot be fetched the download goes on without it; if it was fetched but cannot
    // be applied, the download ends.
    if (client->GetCloudSystemChangeData(settings->GetWorkingDatasetId(), workUnits) &&
        !SyncSystemChangeData(workUnits)) {
        return Fail();
    }
    Report(16.0);
    // Checked before the members are taken out below, so that a malformed answer ends the download
    // with a log line and the settings file is not opened for writing.
    if (!data.is_object() || !data.has_object_field("add") || !data.has_object_field("del")) {
        WriteSyncLogLine(L"change data without \"add\" or \"del\"");
        return Fail();
    }
    // Moved, not copied: a full download's data is the largest thing held.
    plan.add = std::move(data.at("add"));
    plan.del = std::move(data.at("del"));

    if (!m_existed) {
        const std::filesystem::path folder = tesk::ToFsPath(m_dataPath).parent_path();
        std::error_code ec;
        // An error from creating the folder is not examined here; opening the session below then
        // reports that the file cannot be opened.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    OutsideContentChanges outside;
    std::vector<RecoveredSystemType> recovered;
    {
        bool noConnection = false;
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(m_dataPath, m_ddtPath, true, true, &noConnection);
        // A missing connection is logged without a notification to the user, unlike a file that
        // fails to open.
        if (noConnection) {
            TESK_DEBUG_WARN(kFunction, L"tb为空", kAuthor, L"2021-04-25");
            return false;
        }
        if (!tb) {
            tesk::NotificationUtils::PostNotification(2, L"本地配置打开失败！", {});
            // Opening may have created the file before it failed, so a file that was not there at
            // the start is removed again.
            if (!m_existed) tesk::FileSystem::RemoveFile(m_dataPath);
            return false;
        }
        bool applied = false;
        try {
            // The files are staged while the session can still be abandoned, so a file that cannot
            // be staged also undoes the record changes. Staging is skipped when applying has
            // failed.
            applied = ApplyInSession(tb.get(), plan, outside, recovered) && outside.StageFiles(m_binaryFileFolder);
        } catch (const std::exception& error) {
            // applied is still false at this point, so an exception takes the same way out as a
            // reported failure.
            WriteSyncLogLine(tesk::StringUtil::FromUtf8(error.what() ? error.what() : ""));
        }
        if (!applied) {
            tb.Abandon();
            return Fail();
        }
        // Closing commits the session, so a failed close is treated like a failed apply. The block
        // ends here because the steps below open the same file again.
        if (!tb.Close()) return Fail();
    }

    // Outside the file, then the header: a failure here keeps the old version,
    // so the next download applies the same rows again.
    bool finished = outside.Apply(m_combinedProductDbPath, m_binaryFileFolder);
    // The call stands left of "&& finished", so the recovered records are noted even when the
    // content outside the file could not be written.
    finished = NoteRecoveredSystemTypes(recovered, m_dataPath, m_ddtPath, m_recoverInfo) && finished;
    if (!finished) {
        WriteSyncLogLine(L"组合设备、文件或恢复记录未能写入");
        // Fail is not used from here on: the session is committed, and the file stays even if this
        // download created it.
        tesk::NotificationUtils::PostNotification(2, kFailed, {});
        return false;
    }
    // If this fails, the rows are in the file under the old version number, and the next download
    // applies the same changes again.
    if (!WriteHeader(m_dataPath, m_ddtPath, plan.cloudVersion, m_writeTimePoint)) {
        tesk::NotificationUtils::PostNotification(2, kFailed, {});
        return false;
    }
    Report(80.0);
    tesk::NotificationUtils::PostNotification(0, L"载入成功！", {});
    return true;
}

}  // namespace

// Fills spared with the records a reset must leave alone and tells through hasEntries whether the
// log holds anything. False means that the log could not be read, which must not be taken for an
// absence of local changes.
bool ReadLocallyChangedRecords(const std::wstring& dataPath, const std::wstring& ddtPath, CTabula* tb,
                               SparedRecords& spared, bool& hasEntries) {
    hasEntries = false;
    const std::wstring logPath = LocalChangeStatusPath(dataPath);
    // No log file means that nothing was changed locally.
    if (!tesk::FileInfo(logPath).Exists()) return true;
    TabulaSession log = MepTabulaUtil::OpenTabulaSession(logPath, ddtPath, false, false);
    if (!log) return false;
    long count = 0;
    if (!log->getNmbOfRecs(count)) return false;
    // Counts entries of every status, while spared takes created and edited ones. A log holding
    // just other entries therefore still stops an incremental download, although spared stays
    // empty.
    hasEntries = count > 0;
    std::vector<std::wstring> series;
    for (const char* classCode : kLoggedClasses) {
        for (bool more = log->fetchFirstMember(classCode); more; more = log->fetchNextMember()) {
            short status = 0;
            std::wstring id;
            log->getShort(ChangeStatusRecord::StatusField, status);
            log->getObjId(id);
            if (status != LocalChangeStatus_Created && status != LocalChangeStatus_Edited) continue;
            spared.emplace(classCode, id);
            // The ids are collected first and looked up after the log is closed, because the
            // connection serie is stored in the settings file and not in the log.
            if (std::string(classCode) == "SMS") series.push_back(id);
        }
    }
    log.Close();
    // A spared serie keeps its connection serie.
    for (const std::wstring& id : series) {
        std::wstring connectionId;
        if (tb && tb->fetchEqualRec("SMS", id) && tb->getWsz(RecordFieldId::ConnectionSerieId, connectionId) &&
            !connectionId.empty()) {
            // COS is among the classes a reset wipes but not among those the log notes. Without
            // this entry a spared serie would lose the record it refers to.
            spared.emplace("COS", connectionId);
        }
    }
    return true;
}

// Works within the caller's session and undoes nothing itself: after false the caller has to
// abandon the session, since some deletions may already have been made.
bool ApplyCloudDeletions(const web::json::value& del, CTabula* tb, OutsideContentChanges& outside, double& percent,
                         const SyncProgress& progress) {
    if (!tb) return false;
    bool ok = true;
    try {
        for (const DownloadTable& table : kSystemTypeTables) {
            // The system type tables are all tried even after a failure, whereas the later phases
            // are skipped once ok is false. The progress steps are reported either way.
            if (SyncDeletedSystemType(del, tb, table.name).failed > 0) ok = false;
        }
        Step(percent, progress);
        if (ok && SyncDeletedConfigTreeNodes(del, tb).failed > 0) ok = false;
        Step(percent, progress);
        for (const DownloadTable& table : kMaterialSerieTables) {
            if (ok && SyncDeletedMaterialSerie(del, tb, table.name).failed > 0) ok = false;
        }
        Step(percent, progress);
        ok = ok && DeleteOtherContent(del, tb, outside);
        Step(percent, progress);
    } catch (const std::exception& error) {
        WriteSyncLogLine(tesk::StringUtil::FromUtf8(error.what() ? error.what() : ""));
        // An exception leaves the remaining phases and their progress steps undone, and the
        // session is then abandoned.
        return false;
    }
    return ok;
}

// Runs the phases in a fixed order, each starting if the one before it succeeded. As with the
// deletions, false leaves a partly changed session for the caller to abandon.
bool ApplyCloudAdditions(const web::json::value& add, CTabula* tb, OutsideContentChanges& outside, double& percent,
                         const SyncProgress& progress) {
    if (!tb) return false;
    bool ok = false;
    try {
        ok = ApplyConfigTreeAdditions(add, tb);
        Step(percent, progress);
        ok = ok && ApplySystemTypeAdditions(add, tb);
        Step(percent, progress);
        ok = ok && ApplyMaterialSerieAdditions(add, tb);
        Step(percent, progress);
        ok = ok && AddOtherContent(add, tb, outside);
        Step(percent, progress);
    } catch (const std::exception& error) {
        // A table that is no array, a node without its id or group.
        WriteSyncLogLine(tesk::StringUtil::FromUtf8(error.what() ? error.what() : ""));
        return false;
    }
    return ok;
}

bool MepTabulaUtil::ResetTabula(CTabula* tb) {
    return ResetTabula(tb, {});
}

// Spared entries are pairs of class code and id, so an id spared as "SMS" does not protect a
// record with the same id in another class.
bool MepTabulaUtil::ResetTabula(CTabula* tb, const std::set<std::pair<std::string, std::wstring>>& spared) {
    if (!tb) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::ResetTabula", L"tb为空", kAuthor, L"2020-11-2");
        return false;
    }
    bool ok = true;
    // The call stands left of "&& ok", so the remaining classes are still wiped after one of them
    // failed, and the failure is kept in the result.
    for (const char* classCode : kResetClasses) ok = ResetTabulaCategory(tb, classCode, spared) && ok;
    return ok;
}

void MepTabulaUtil::ResetTabulaCategory(CTabula* tb, const char* classCode) {
    (void)ResetTabulaCategory(tb, classCode, {});
}

bool MepTabulaUtil::ResetTabulaCategory(CTabula* tb, const char* classCode,
                                        const std::set<std::pair<std::string, std::wstring>>& spared) {
    if (!tb || !classCode) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::ResetTabulaCategory", L"tb为空", kAuthor, L"2020-11-2");
        return false;
    }
    // Ids first: deleting while scanning would move the scan.
    std::vector<std::wstring> ids;
    // Filters left on the session from earlier work would hide records from the scan and leave
    // them undeleted.
    tb->resetFilters();
    for (bool more = tb->fetchFirstMember(classCode); more; more = tb->fetchNextMember()) {
        std::wstring id;
        tb->getObjId(id);
        // The lookup matches the id exactly as stored, case included.
        if (!spared.count({classCode, id})) ids.push_back(id);
    }
    bool ok = true;
    for (const std::wstring& id : ids) ok = tb->deleteRec(classCode, id) && ok;
    return ok;
}

// Catches what escapes the inner handler of Run, such as an exception while fetching or while
// writing the content outside the file, so the host gets false and a notification instead of an
// exception.
bool MepTabulaUtil::SyncDataFromCloud(bool writeTimePoint, tesk::IProgressReporter* reporter, std::wstring dataPath,
                                      std::wstring ddtPath, std::wstring combinedProductDbPath,
                                      std::wstring binaryFileFolder, RecoverDataInfo* recoverInfo) {
    try {
        return Download(writeTimePoint, reporter, std::move(dataPath), std::move(ddtPath),
                        std::move(combinedProductDbPath), std::move(binaryFileFolder), recoverInfo)
            .Run();
    } catch (const std::exception& error) {
        WriteSyncLogLine(tesk::StringUtil::FromUtf8(error.what() ? error.what() : ""));
        tesk::NotificationUtils::PostNotification(2, kFailed, {});
        return false;
    }
}

}  // namespace duvo
