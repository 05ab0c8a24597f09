// The merge driver: cloud changes and waiting local changes merged on
// temporary copies of the settings file and its change-status log, table by
// table, and the copies put back only when everything succeeded.
#include "MepTabulaMerge.h"

#include <exception>
#include <optional>

#include "ChangeStatusLog.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaSyncDownload.h"
#include "MepTabulaSyncOwnPatch.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kFunction[] = L"MepTabulaUtil::MergeCloudAndLocalDataset";
constexpr wchar_t kAuthor[] = L"duvo";

struct TableStep {
    const char* classCode;
    const wchar_t* table;
    int mepType;
    int discipline;
    double progress;
};

// Electrical system types go in with the cloud table's MEP type 5; the table
// merge looks their records and entries up with 6.
constexpr TableStep kTableSteps[] = {
    {"SYS", L"PipeSystemType", 1, 2, 11},
    {"SYS", L"HVACPipeSystemType", 1, 1, 14},
    {"SYS", L"DuctSystemType", 2, 1, 17},
    {"SYS", L"ElectricalSystemType", 5, 3, 20},
    {"SMS", L"PipeType", 1, 2, 23},
    {"SMS", L"HVACPipeType", 1, 1, 26},
    {"SMS", L"DuctType", 2, 1, 29},
    {"SMS", L"ConduitFittingsType", 4, 3, 32},
    {"SMS", L"CableTrayFittingsType", 3, 3, 35},
};

// classCode null: a pipe material series group ("MTS" and "PSI" together).
constexpr TableStep kGroupSteps[] = {
    {nullptr, L"MaterialSeries", 1, 2, 38}, {nullptr, L"HVACMaterialSeries", 1, 1, 41},
    {"PSI", L"ductSeriesType", 2, 1, 44},   {"PSI", L"electricWireType", 5, 3, 47},
    {"PSI", L"electricLinePipe", 4, 3, 50}, {"PSI", L"cableTray", 3, 3, 53},
    {"MSG", L"pipeFittingGroup", 1, 2, 56}, {"MSG", L"havcFittingGroup", 1, 1, 59},
    {"MSG", L"ductFittingGroup", 2, 1, 62},
};

void Progress(tesk::IProgressReporter* reporter, double percent) {
    if (reporter) reporter->ReportProgress(percent);
}

void WarnAndLog(const std::wstring& text, const std::wstring& detail) {
    TESK_DEBUG_WARN(kFunction, text, kAuthor, L"2021-1-5");
    WriteSyncLogLine(detail.empty() ? text : text + L": " + detail);
}

void RemoveFileWithJournal(const std::wstring& path) {
    for (const std::wstring& file : {path, path + L"-journal"}) {
        if (tesk::FileInfo(file).Exists()) tesk::FileUtility::RemoveAll(file);
    }
}

// The copies of one merge; they go when it ends, whatever the way.
class MergeCopies {
public:
    explicit MergeCopies(const std::wstring& dataPath) : m_files(TemporaryZsetFiles::For(dataPath)) {}
    ~MergeCopies() {
        RemoveFileWithJournal(m_files.tempPath);
        RemoveFileWithJournal(m_files.statusTempPath);
    }
    MergeCopies(const MergeCopies&) = delete;
    MergeCopies& operator=(const MergeCopies&) = delete;

    const TemporaryZsetFiles& Files() const { return m_files; }

    // Copies the settings file, then its log, each under its read lock.
    bool Make() {
        int error = TB_OK;
        return CTabula::copyRecordFile(m_files.dataPath, m_files.tempPath, m_data.changeCounter, error) &&
               CTabula::copyRecordFile(m_files.statusPath, m_files.statusTempPath, m_status.changeCounter, error);
    }
    // The settings file first, then the log; nothing when an original changed meanwhile.
    bool PutBack(int& error) const {
        return CTabula::replaceWithCopies({{m_files.dataPath, m_files.tempPath, m_data.changeCounter},
                                           {m_files.statusPath, m_files.statusTempPath, m_status.changeCounter}},
                                          error);
    }

private:
    TemporaryZsetFiles m_files;
    RecordFileCopy m_data;
    RecordFileCopy m_status;
};

bool LogHasEntries(CTabula* log, bool& hasEntries) {
    long count = 0;
    if (!log->getNmbOfRecs(count)) return false;
    hasEntries = count > 0;
    return true;
}

bool MergeTables(const web::json::value& addObject, const web::json::value& delObject, CTabula* data, CTabula* log,
                 tesk::IProgressReporter* reporter) {
    for (const TableStep& step : kTableSteps) {
        if (!MepTabulaUtil::MergeOneTableData(addObject, delObject, data, log, step.classCode, step.table, step.mepType,
                                              step.discipline))
            return false;
        Progress(reporter, step.progress);
    }
    ConfigTreeIdMap created;
    ConfigTreeIdMap removed;
    ConfigTreeIdMap edited;
    if (!MepTabulaUtil::GetCloudConfigTreeChangedIdList(addObject, delObject, created, removed, edited)) return true;
    for (const TableStep& step : kGroupSteps) {
        const bool merged =
            step.classCode ? MepTabulaUtil::MergeSizeTable(addObject, delObject, data, log, step.table, step.mepType,
                                                           step.discipline, step.classCode, created, removed, edited)
                           : MepTabulaUtil::MergePipeSizeTable(addObject, delObject, data, log, step.table,
                                                               step.discipline, created, removed, edited);
        if (!merged) return false;
        Progress(reporter, step.progress);
    }
    return true;
}

struct MergePaths {
    std::wstring dataPath;
    std::wstring ddtPath;
    std::wstring combinedProductDbPath;
    std::wstring binaryFileFolder;
};

// The merge on the copies, with the change data in hand.
bool MergeOnCopies(web::json::value& addObject, web::json::value& delObject, tesk::IProgressReporter* reporter,
                   const MergePaths& paths, int localVersion, bool& localChangesRemain) {
    const std::wstring& ddtPath = paths.ddtPath;
    MergeCopies copies(paths.dataPath);
    const TemporaryZsetFiles& files = copies.Files();
    if (!tesk::FileInfo(files.statusPath).Exists()) {
        // No log: nothing local to merge.
        localChangesRemain = false;
        return false;
    }
    if (!copies.Make()) {
        TESK_DEBUG_WARN(kFunction, L"ducplicateFilesSucc为false", kAuthor, L"2020-11-2");
        return false;
    }
    bool entriesLeft = false;
    OutsideContentChanges outside;
    {
        TabulaSession data = MepTabulaUtil::OpenTabulaSession(files.tempPath, ddtPath, true, false);
        if (!data) return false;
        TabulaSession log = MepTabulaUtil::OpenTabulaSession(files.statusTempPath, ddtPath, true, false);
        if (!log) return false;
        bool entriesAtStart = false;
        if (!LogHasEntries(log.get(), entriesAtStart)) return false;
        if (!entriesAtStart) {
            localChangesRemain = false;
            return false;
        }
        Progress(reporter, 8);
        const std::optional<PatchInFlight> inFlight = PatchInFlightOf(paths.dataPath);
        const bool sameVersion = inFlight && inFlight->baseVersion == localVersion;
        if (!SetAsideOwnChanges(addObject, delObject, data.get(), log.get(), sameVersion ? &*inFlight : nullptr))
            return false;
        if (!MergeTables(addObject, delObject, data.get(), log.get(), reporter)) return false;
        // Circuit templates go back with the copy; combined products and files
        // wait until the copy is in place.
        if (!SyncOtherContent(addObject, delObject, data.get(), outside) || !outside.StageFiles(paths.binaryFileFolder))
            return false;
        Progress(reporter, 65);
        // Each copy's changes are committed at its close; a failed commit is a failed merge.
        if (!data.Close()) return false;
        if (!LogHasEntries(log.get(), entriesLeft) || !log.Close()) return false;
    }
    int error = TB_OK;
    if (!copies.PutBack(error)) {
        WarnAndLog(L"覆盖文件失败", error == TB_ERR_CHANGED ? L"配置在合并期间被修改" : L"配置文件无法替换");
        return false;
    }
    // An emptied log stays as an empty file: removing it could strand a writer
    // that has it open.
    localChangesRemain = entriesLeft;
    // What the patch in flight sent is merged now; the merge's upload keeps its own.
    ForgetPatchInFlight(paths.dataPath);
    // Applying the same content again gives the same result, so a failure here
    // is made good by the next round.
    if (!outside.Apply(paths.combinedProductDbPath, paths.binaryFileFolder)) {
        WarnAndLog(L"组合设备或文件未能写入", L"");
        return false;
    }
    return true;
}

}  // namespace

TemporaryZsetFiles TemporaryZsetFiles::For(const std::wstring& dataPath) {
    return {dataPath, LocalChangeStatusPath(dataPath), SettingsFilePathWithSuffix(dataPath, L"_temp"),
            SettingsFilePathWithSuffix(dataPath, L"_Status_temp")};
}

bool MepTabulaUtil::MergeCloudAndLocalDataset(std::wstring projectId, tesk::IProgressReporter* reporter,
                                              int /*cloudVersion*/, int localVersion, std::wstring dataPath,
                                              std::wstring ddtPath, std::wstring combinedProductDbPath,
                                              std::wstring binaryFileFolder, bool& localChangesRemain) {
    if (!reporter) {
        TESK_DEBUG_WARN(kFunction, L"pProgressReporter 为空", kAuthor, L"2021-04-21");
        return false;
    }
    localChangesRemain = true;
    try {
        Progress(reporter, 1);
        web::json::value addObject;
        web::json::value delObject;
        const CloudChangeFetch fetched = FetchCloudChangeData(projectId, localVersion, addObject, delObject);
        if (fetched == CloudChangeFetch::Failed) {
            TESK_DEBUG_WARN(kFunction, L"getCloudDataSucc 为false", kAuthor, L"2021-03-29");
            return false;
        }
        if (fetched == CloudChangeFetch::NoChange) {
            // The cloud brought nothing: the local changes stand as they are.
            bool hasLocalChanges = false;
            MepTabulaUtil::GetLocalVersion(dataPath, ddtPath, hasLocalChanges);
            localChangesRemain = hasLocalChanges;
            Progress(reporter, 80);
            return true;
        }
        Progress(reporter, 5);
        const MergePaths paths{dataPath, ddtPath, combinedProductDbPath, binaryFileFolder};
        if (!MergeOnCopies(addObject, delObject, reporter, paths, localVersion, localChangesRemain)) return false;
        Progress(reporter, 80);
        return true;
    } catch (const std::exception& error) {
        const std::string what = error.what() ? error.what() : "";
        WarnAndLog(L"合并失败", what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what));
    } catch (...) {
        WarnAndLog(L"合并失败", L"Unknown exception");
    }
    return false;
}

}  // namespace duvo
