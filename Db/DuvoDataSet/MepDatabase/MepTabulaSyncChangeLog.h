#pragma once
// Private to the synchronisation sources: the change-status log as the uploads
// read it, the setting behind each entry and the row it gives the cloud, and
// the prune that forgets exactly what the cloud took.
//
// Neither file is held open across a request: the uploads read the log and the
// settings, close both, send, then open both again to prune. An entry is
// forgotten only when the settings file still gives what was sent, so a local
// edit made while a request was in flight stays for the next upload.
#include <cpprest/json.h>

#include <cstddef>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/IProgressReporter.h"
#include "tesk/StringUtil.h"

namespace duvo {

inline constexpr wchar_t kUploadFunction[] = L"MepTabulaUtil::SendModifiedDataToCloud";
inline constexpr wchar_t kUploadAuthor[] = L"sync";
inline constexpr wchar_t kUploadDate[] = L"2020-11-2";

// One record of the log as it was read.
struct ChangeLogEntry {
    std::string classCode;
    std::wstring id;
    short status = 0;
    // What a removal is filed under when the log lacks the fields.
    short mepType = 1;
    short discipline = 2;
};

// What the prune must still find before it forgets an entry.
enum class PruneWhen {
    Never,           // not sent: the entry stays
    RowUnchanged,    // sent as a row: the record still gives that row for that table
    RecordAbsent,    // a removal, or a change of a record that is gone
    NoCloudTable,    // a setting the cloud holds no table for
    EntryUnchanged,  // a status no upload knows
};

struct LoggedChange {
    ChangeLogEntry entry;
    PruneWhen pruneWhen = PruneWhen::Never;
    bool reachesCloud = false;  // false: forgotten, when forgotten, without being sent
    std::wstring table;         // RowUnchanged: the cloud table of the row
    web::json::value row;       // RowUnchanged: the row as the patch carries it
};

inline constexpr wchar_t kUploadedNotification[] = L"修改专业配置成功！";

// An error that ended an upload: a log line with its text and a debug warning.
void ReportUploadError(const std::wstring& message);

// Runs an upload; an exception ends it with false, reported.
template <typename Upload>
bool CatchUploadErrors(Upload&& upload) {
    try {
        return upload();
    } catch (const std::exception& error) {
        ReportUploadError(tesk::StringUtil::FromUtf8(error.what()));
    } catch (...) {
        ReportUploadError(L"Unknown exception");
    }
    return false;
}

// The host's collaboration settings, or null after the upload's warning.
CollaborationProjectSettingForPS* UploadCollaboration();

// "SYS 0f3c..." for warnings.
std::wstring DescribeEntry(const ChangeLogEntry& entry);

// Every entry of the logged classes, class by class in upload order.
std::vector<LoggedChange> ReadChangeLogEntries(CTabula* log);

// Opens the settings file, then the log beside it, both with the read lock, and
// reads the log's entries; the settings session stays open for the readers.
// False, with the upload's warning where a connection could not be made, when
// either does not open.
bool OpenForUpload(const std::wstring& dataPath, const std::wstring& ddtPath, TabulaSession& settings,
                   std::vector<LoggedChange>& changes);

// Notes the removal of the entry's setting in the log, with the entry's type and discipline.
bool NoteRemoval(CTabula* log, const ChangeLogEntry& entry);

// Forgets the given changes that still stand for what the cloud took (and those
// the cloud can never take), warning about every one that stays. With
// stampTime the settings file's header gets the current time in the same round.
// False when the log could not be opened or committed: then it is as it was.
bool PruneChangeLog(const std::wstring& dataPath, const std::wstring& ddtPath, const std::wstring& componentDbPath,
                    const std::vector<const LoggedChange*>& changes, bool stampTime);

// --- the logged kinds ----------------------------------------------------------

template <typename Setting>
struct LoggedKind;

template <>
struct LoggedKind<IProjectSettingSystemType> {
    static constexpr char classCode[] = "SYS";
    static constexpr CloudSettingKind kind = CloudSettingKind::SystemType;
    static constexpr bool configTree = false;
    static constexpr wchar_t noObject[] = L"pTempSystemType为空";
    static tesk::OwnerPtr<IProjectSettingSystemType> Create(IDuvoDataSetFactory& factory) {
        return factory.CreateSystemType();
    }
    // What an upload reads is only ever encoded into its cloud row.
    static bool Read(CTabula* tb, const std::wstring& componentDbPath,
                     tesk::OwnerPtr<IProjectSettingSystemType>& setting) {
        return MepTabulaUtil::ReadSystemTypeForCloudRow(tb, componentDbPath, setting);
    }
    static bool AddToPatch(const DuvoProjectSettingHttpUtility& client, web::json::value& list, int&,
                           const std::wstring& projectId,
                           std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes, bool created) {
        return client.SendCreatedOrEditedSystemTypeList(list, projectId, std::move(systemTypes), false, created);
    }
    static bool SendTable(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                          std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes, bool created) {
        return client.SendCreatedOrEditedSystemTypeList(projectId, std::move(systemTypes), true, created);
    }
};

template <>
struct LoggedKind<IProjectSettingMEPMaterialSerie> {
    static constexpr char classCode[] = "SMS";
    static constexpr CloudSettingKind kind = CloudSettingKind::MEPMaterialSerie;
    static constexpr bool configTree = false;
    static constexpr wchar_t noObject[] = L"pTemSysMatSerie为空";
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Create(IDuvoDataSetFactory& factory) {
        return factory.CreateMEPMaterialSerie();
    }
    static bool Read(CTabula* tb, const std::wstring& componentDbPath,
                     tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& setting) {
        return MepTabulaUtil::read_mep_materialserie_att(tb, componentDbPath, setting);
    }
    static bool AddToPatch(const DuvoProjectSettingHttpUtility& client, web::json::value& list, int&,
                           const std::wstring& projectId,
                           std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series, bool created) {
        return client.SendCreatedOrEditedMEPMaterialSerieList(list, projectId, std::move(series), false, created);
    }
    static bool SendTable(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                          std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series, bool created) {
        return client.SendCreatedOrEditedMEPMaterialSerieList(projectId, std::move(series), true, created);
    }
};

template <>
struct LoggedKind<IProjectSettingSizeModule> {
    static constexpr char classCode[] = "PSI";
    static constexpr CloudSettingKind kind = CloudSettingKind::SizeModule;
    static constexpr bool configTree = true;
    static constexpr wchar_t noObject[] = L"pTemSizeModule为空";
    static tesk::OwnerPtr<IProjectSettingSizeModule> Create(IDuvoDataSetFactory& factory) {
        return factory.CreateSizeModule();
    }
    static bool Read(CTabula* tb, const std::wstring&, tesk::OwnerPtr<IProjectSettingSizeModule>& setting) {
        return MepTabulaUtil::read_sizemodule_att(tb, setting);
    }
    static bool AddToPatch(const DuvoProjectSettingHttpUtility& client, web::json::value& list, int& index,
                           const std::wstring& projectId,
                           std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules, bool created) {
        return client.SendCreatedOrEditedSizeModelList(list, index, projectId, std::move(modules), false, created);
    }
    static bool SendTable(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                          std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules, bool created) {
        return client.SendCreatedOrEditedSizeModelList(projectId, std::move(modules), true, created);
    }
};

template <>
struct LoggedKind<IProjectSettingMaterial> {
    static constexpr char classCode[] = "MTS";
    static constexpr CloudSettingKind kind = CloudSettingKind::Material;
    static constexpr bool configTree = true;
    static constexpr wchar_t noObject[] = L"pMaterial为空";
    static tesk::OwnerPtr<IProjectSettingMaterial> Create(IDuvoDataSetFactory& factory) {
        return factory.CreateMaterial();
    }
    static bool Read(CTabula* tb, const std::wstring&, tesk::OwnerPtr<IProjectSettingMaterial>& setting) {
        return MepTabulaUtil::read_materialserie_att(tb, setting);
    }
    static bool AddToPatch(const DuvoProjectSettingHttpUtility& client, web::json::value& list, int& index,
                           const std::wstring& projectId,
                           std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool created) {
        return client.SendCreatedOrEditedMateriaList(list, index, projectId, std::move(materials), false, created);
    }
    static bool SendTable(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                          std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool created) {
        return client.SendCreatedOrEditedMateriaList(projectId, std::move(materials), true, created);
    }
};

template <>
struct LoggedKind<IProjectSettingMEPMaterialSerieGroup> {
    static constexpr char classCode[] = "MSG";
    static constexpr CloudSettingKind kind = CloudSettingKind::MEPMaterialSerieGroup;
    static constexpr bool configTree = true;
    static constexpr wchar_t noObject[] = L"pGroup为空";
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Create(IDuvoDataSetFactory& factory) {
        return factory.CreateMEPMaterialSerieGroup();
    }
    static bool Read(CTabula* tb, const std::wstring&, tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>& setting) {
        return MepTabulaUtil::read_serie_group_att(tb, setting);
    }
    static bool AddToPatch(const DuvoProjectSettingHttpUtility& client, web::json::value& list, int& index,
                           const std::wstring& projectId,
                           std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups, bool created) {
        return client.SendCreatedOrEditedMaterieSerieGroupList(list, index, projectId, std::move(groups), false,
                                                               created);
    }
    static bool SendTable(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                          std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups, bool created) {
        return client.SendCreatedOrEditedMaterieSerieGroupList(projectId, std::move(groups), true, created);
    }
};

// Calls visit.template operator()<Setting>() for each logged kind in upload
// order: system types, MEP material series, size modules, materials, serie groups.
// Stops, answering false, at the first visit that answers false.
template <typename Visit>
bool ForEachLoggedKind(Visit&& visit) {
    return visit.template operator()<IProjectSettingSystemType>() &&
           visit.template operator()<IProjectSettingMEPMaterialSerie>() &&
           visit.template operator()<IProjectSettingSizeModule>() &&
           visit.template operator()<IProjectSettingMaterial>() &&
           visit.template operator()<IProjectSettingMEPMaterialSerieGroup>();
}

// --- reading and encoding one setting ---------------------------------------------

enum class SettingRead { Read, RecordMissing, ReaderFailed, NoObject };

// The setting of the id, read from the settings session as the record store reads it.
template <typename Setting>
SettingRead ReadLoggedSetting(CTabula* settings, const std::wstring& componentDbPath, const std::wstring& id,
                              tesk::OwnerPtr<Setting>& out) {
    using Kind = LoggedKind<Setting>;
    // One lookup for a record that is there; the second only tells a missing one from a failed fetch.
    if (!settings->fetchEqualRec(Kind::classCode, id)) {
        return settings->existRec(Kind::classCode, id) ? SettingRead::ReaderFailed : SettingRead::RecordMissing;
    }
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    tesk::OwnerPtr<Setting> setting = factory ? Kind::Create(*factory) : tesk::OwnerPtr<Setting>();
    if (!setting) {
        TESK_DEBUG_WARN(kUploadFunction, Kind::noObject, kUploadAuthor, kUploadDate);
        return SettingRead::NoObject;
    }
    if (!Kind::Read(settings, componentDbPath, setting)) return SettingRead::ReaderFailed;
    out = std::move(setting);
    return SettingRead::Read;
}

template <typename Setting>
CloudTablePair CloudTableOf(const Setting& setting) {
    return GetCloudTablePair(LoggedKind<Setting>::kind, setting.GetMEPType(), setting.GetDisciplineId());
}

// The row the patch carries for the setting, and its cloud table; false when
// the builder gives none.
template <typename Setting>
bool EncodeForPatch(tesk::OwnerPtr<Setting> setting, bool created, std::wstring& table, web::json::value& row) {
    using Kind = LoggedKind<Setting>;
    std::vector<tesk::OwnerPtr<Setting>> one;
    one.push_back(std::move(setting));
    web::json::value list;
    int index = 0;
    if (!Kind::AddToPatch(*DuvoProjectSettingHttpUtility::GetInstance(), list, index, L"-", std::move(one), created))
        return false;
    if (!list.is_object() || list.size() != 1) return false;
    auto& member = *list.as_object().begin();
    if (!member.second.is_array() || member.second.size() != 1) return false;
    table = tesk::StringUtil::FromUtf8(member.first);
    row = std::move(member.second.as_array().at(0));
    return true;
}

enum class UploadRead { Send, Skip, Fail };

// Reads the setting of a created or edited entry for an upload and notes in the
// change what the prune must find again: Send notes the row the patch carries
// and its cloud table (pair, when given) and, when out is given, hands the
// setting out as well (the row then comes from a second read, the caller taking
// the first); Skip leaves the entry out (a record that is gone, a setting without
// cloud table, no object from the factory); Fail when the reader fails on a
// record that exists.
template <typename Setting>
UploadRead ReadForUpload(CTabula* settings, const std::wstring& componentDbPath, LoggedChange& change,
                         tesk::OwnerPtr<Setting>* out, CloudTablePair* pair = nullptr) {
    const std::wstring& id = change.entry.id;
    tesk::OwnerPtr<Setting> setting;
    switch (ReadLoggedSetting(settings, componentDbPath, id, setting)) {
        case SettingRead::RecordMissing:
            change.pruneWhen = PruneWhen::RecordAbsent;
            return UploadRead::Skip;
        case SettingRead::NoObject:
            return UploadRead::Skip;
        case SettingRead::ReaderFailed:
            TESK_DEBUG_WARN(kUploadFunction, L"记录读取失败: " + DescribeEntry(change.entry), kUploadAuthor,
                            kUploadDate);
            return UploadRead::Fail;
        case SettingRead::Read:
            break;
    }
    CloudTablePair table = CloudTableOf(*setting);
    if (!table.IsSent()) {
        change.pruneWhen = PruneWhen::NoCloudTable;
        return UploadRead::Skip;
    }
    tesk::OwnerPtr<Setting> snapshot;
    const bool created = change.entry.status == LocalChangeStatus_Created;
    const bool read = out ? ReadLoggedSetting(settings, componentDbPath, id, snapshot) == SettingRead::Read
                          : (snapshot = std::move(setting), true);
    if (!read || !EncodeForPatch(std::move(snapshot), created, change.table, change.row)) {
        TESK_DEBUG_WARN(kUploadFunction, L"行编码失败: " + DescribeEntry(change.entry), kUploadAuthor, kUploadDate);
        return UploadRead::Fail;
    }
    change.pruneWhen = PruneWhen::RowUnchanged;
    change.reachesCloud = true;
    if (out) *out = std::move(setting);
    if (pair) *pair = std::move(table);
    return UploadRead::Send;
}

// Marks the removals of one kind and groups their ids by cloud table (ascending
// table name); a removal of a setting the cloud holds no table for is left out.
template <typename Setting>
std::map<std::wstring, std::vector<std::wstring>> GroupRemovals(std::vector<LoggedChange>& changes) {
    using Kind = LoggedKind<Setting>;
    std::map<std::wstring, std::vector<std::wstring>> byTable;
    for (LoggedChange& change : changes) {
        const ChangeLogEntry& entry = change.entry;
        if (entry.classCode != Kind::classCode || entry.status != LocalChangeStatus_Removed) continue;
        change.pruneWhen = PruneWhen::RecordAbsent;
        const CloudTablePair pair = GetCloudTablePair(Kind::kind, entry.mepType, entry.discipline);
        if (!pair.IsSent()) continue;
        change.reachesCloud = true;
        change.table = pair.table;
        byTable[pair.table].push_back(entry.id);
    }
    return byTable;
}

// The upload table by table: each cloud table's created, edited and removed
// settings in requests of their own, the log pruned after each accepted one.
bool UploadChangeLogByTable(const std::wstring& dataPath, const std::wstring& ddtPath,
                            const std::wstring& componentDbPath);

// --- the patch ----------------------------------------------------------------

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

struct UploadFiles {
    const std::wstring& projectId;
    const std::wstring& dataPath;
    const std::wstring& ddtPath;
    const std::wstring& componentDbPath;
};

// Reads the log and the settings it names and fills the patch; both files are
// closed again on return. True with no changes when the log is empty; false
// when a file did not open or a reader or a builder failed: then nothing may be sent.
bool BuildUploadPatch(const DuvoProjectSettingHttpUtility& client, const UploadFiles& files,
                      const std::vector<std::wstring>& recoverIds, tesk::IProgressReporter* reporter,
                      std::vector<LoggedChange>& changes, PatchInProgress& patch, int& localVersion);

// The body of the patch request; the patch's lists move into it.
web::json::value UploadPatchBody(const DuvoProjectSettingHttpUtility& client, int localVersion,
                                 PatchInProgress&& patch);

// Marks the entries of a status no upload knows: they are forgotten, unsent.
void MarkUnknownStatuses(std::vector<LoggedChange>& changes);

}  // namespace duvo
