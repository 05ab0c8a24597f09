// Work units and the recovery of system types that the cloud removed while the
// host's model still uses them.
#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaSyncDownload.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Puts back system types that the cloud removed although the model still uses them, in three
// steps. GetRecoverableSystemTypes picks the rows worth restoring from the change data,
// RecoverInstantiatedSystemTypes writes them to the settings and reports the records it had to
// create, and NoteRecoveredSystemTypes logs those as local creations for the next upload. The
// first two steps walk the same kRecoveryTables, so the keys one writes are the keys the other
// reads. SyncSystemChangeData stands apart and refreshes the list of work-unit ids held by the
// collaboration settings.
constexpr wchar_t kAuthor[] = L"sync";

// The recovery's tables in the order they are recovered, with the pair passed
// to the applier and the pair of the change-status note.
struct RecoveryTable {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType mepType;
    MEPDisciplineId discipline;
    // Differs from mepType only for electrical types: the applier is given Cable but stores
    // ElectricalSystemType, and the note has to name the stored type.
    int noteMepType;
};
constexpr RecoveryTable kRecoveryTables[] = {
    {CloudSettingTable::PipeSystemType, MEPObjectType_Pipe, MEPDiscipline_Plumbing, MEPObjectType_Pipe},
    {CloudSettingTable::DuctSystemType, MEPObjectType_Duct, MEPDiscipline_HVAC, MEPObjectType_Duct},
    {CloudSettingTable::HVACPipeSystemType, MEPObjectType_Pipe, MEPDiscipline_HVAC, MEPObjectType_Pipe},
    {CloudSettingTable::ElectricalSystemType, MEPObjectType_Cable, MEPDiscipline_Electrical,
     MEPObjectType_ElectricalSystemType},
};

std::string Utf8(const wchar_t* text) {
    return tesk::StringUtil::ToUtf8(text);
}

}  // namespace

// Replaces the recovery ids with the dataId of each row whose dataStatus is the integer 1. Without
// collaboration settings there is nothing to update, which counts as success; rows that cannot be
// read give false.
bool SyncSystemChangeData(const web::json::value& rows) {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(L"SyncSystemChangeData", L"pCollaborationProjectSettingForPS为空", kAuthor, L"2022-01-06");
        return true;
    }
    // Ids are gathered first, so an exception halfway through the rows leaves the previous list as
    // it was.
    std::vector<std::wstring> ids;
    try {
        for (const web::json::value& row : rows.as_array()) {
            const web::json::value& status = RequiredMember(row, "dataStatus");
            const web::json::value& id = RequiredMember(row, "dataId");
            if (status.is_number() && status.as_number().is_integral() && status.as_number().to_int64() == 1 &&
                id.is_string()) {
                ids.push_back(JsonToWide(id));
            }
        }
    } catch (const std::exception& error) {
        LogRowFailure(L"workunit", error);
        return false;
    }
    // Clearing first makes this a replacement: data without a matching row leaves the list empty.
    settings->ClearRecoverSystemTypeRecordIds();
    for (const std::wstring& id : ids) settings->AddRecoverSystemTypeRecordId(id);
    return true;
}

// Gives the removed rows of one table that the model uses, one per id, or null when there are
// none. The table's entries in del and add must be arrays, since as_array throws on another kind
// and nothing here catches it.
web::json::value GetRecoverableItemsOfTable(const web::json::value& del, const web::json::value& add,
                                            const std::wstring& tableName, const std::set<std::wstring>& ids) {
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    // Without ids the model uses there is nothing to look for.
    if (ids.empty() || !del.is_object() || !del.has_field(table)) return web::json::value::null();
    // A row the cloud edited comes down in add; recovering its old row would revert the edit.
    std::set<std::wstring> added;
    if (add.is_object() && add.has_field(table)) {
        for (const web::json::value& row : add.at(table).as_array()) {
            if (row.is_object() && row.has_string_field("ID")) added.insert(JsonToWide(row.at("ID")));
        }
    }
    std::map<std::wstring, std::pair<std::int32_t, web::json::value>> kept;
    for (const web::json::value& row : del.at(table).as_array()) {
        const web::json::value& idValue = RequiredMember(row, "ID");
        // An id or version of the wrong kind drops just this row; the rest of the table is still
        // looked at.
        if (!idValue.is_string()) continue;
        const web::json::value& versionValue = RequiredMember(row, "version");
        if (!versionValue.is_number()) continue;
        const std::wstring id = JsonToWide(idValue);
        if (added.count(id)) continue;
        // A scan with StrICmp instead of ids.count, so that a used id matches even when its letter
        // case differs from the cloud's.
        const bool used = std::any_of(ids.begin(), ids.end(), [&id](const std::wstring& usedId) {
            return tesk::StringUtil::StrICmp(usedId, id) == 0;
        });
        if (!used) continue;
        const std::int32_t version = JsonInt32(versionValue);
        const auto found = kept.find(id);
        // The highest version of an id wins, and the first of equals stays. With versions 3, 7 and
        // 5 for one id, 7 replaces 3 and 5 is passed over.
        if (found != kept.end() && found->second.first >= version) continue;
        kept[id] = {version, row};
    }
    if (kept.empty()) return web::json::value::null();
    web::json::value rows = web::json::value::array(kept.size());
    std::size_t at = 0;
    // The rows come out in id order, because kept is a sorted map.
    for (auto& [id, entry] : kept) rows[at++] = std::move(entry.second);
    return rows;
}

web::json::value GetRecoverableSystemTypes(const web::json::value& del, const web::json::value& add,
                                           const std::set<std::wstring>& ids) {
    web::json::value recoverable = web::json::value::object();
    for (const RecoveryTable& table : kRecoveryTables) {
        // Each table gets a key, with null where nothing can be recovered;
        // RecoverInstantiatedSystemTypes skips those through its is_array check.
        recoverable[Utf8(table.name)] = GetRecoverableItemsOfTable(del, add, table.name, ids);
    }
    return recoverable;
}

// Goes on after a failed row or table, so false can come with a partly filled created. New entries
// are appended to what the caller's vector already holds.
bool RecoverInstantiatedSystemTypes(const web::json::value& recoverable, CTabula* tb,
                                    std::vector<RecoveredSystemType>& created) {
    if (!tb) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::RecoverInstantiatedSystemTypes", L"tb为空", kAuthor, L"2022-01-10");
        return false;
    }
    bool ok = true;
    for (const RecoveryTable& table : kRecoveryTables) {
        const std::string name = Utf8(table.name);
        if (!recoverable.is_object() || !recoverable.has_field(name) || !recoverable.at(name).is_array()) continue;
        std::set<std::wstring> createdIds;
        // createdIds receives just the ids that had no record. A row whose record still exists is
        // rewritten but not reported, so it is not logged as a creation.
        const SyncApplyCount count =
            SyncSystemTypeRowsForRecover(tb, table.mepType, table.discipline, recoverable.at(name), createdIds);
        if (count.failed > 0) ok = false;
        for (const std::wstring& id : createdIds) {
            created.push_back({id, table.noteMepType, static_cast<int>(table.discipline)});
        }
    }
    return ok;
}

// Expects the list filled by RecoverInstantiatedSystemTypes. A note that cannot be written makes
// the result false, but the remaining system types are still noted.
bool NoteRecoveredSystemTypes(const std::vector<RecoveredSystemType>& created, const std::wstring& dataPath,
                              const std::wstring& ddtPath, RecoverDataInfo* recoverInfo) {
    bool ok = true;
    // The upload reads this same list: a logged creation whose id is in it travels in the patch's
    // recoveryList instead of its createList.
    std::vector<std::wstring>& recovered = MepTabulaUtil::Get().m_recoverSystemTypeRecordIds;
    for (const RecoveredSystemType& systemType : created) {
        if (!MepTabulaUtil::WriteLocalChangeStatus(dataPath, ddtPath, "SYS", systemType.id, LocalChangeStatus_Created,
                                                   systemType.mepType, systemType.discipline)) {
            ok = false;
            continue;
        }
        // Reached only once the note is written, and an id already listed is not added twice.
        if (std::find(recovered.begin(), recovered.end(), systemType.id) == recovered.end()) {
            recovered.push_back(systemType.id);
        }
        if (recoverInfo) recoverInfo->m_recovered = true;
    }
    return ok;
}

}  // namespace duvo
