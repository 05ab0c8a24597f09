// The change lists of a merge: what the cloud created, removed and edited in a
// table (or ConfigTree group) since the local version, and what the local user
// created, edited and removed since the last upload.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "ChangeStatusLog.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaMerge.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/NotificationUtils.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kAuthor[] = L"duvo";
constexpr wchar_t kCloudDataFailed[] = L"获取云端数据失败！";

// The "ID" texts of the rows of one table of a change object, in row order.
SettingIdList RowIds(const web::json::value& object, const std::wstring& tableName) {
    // A table that is absent or not an array gives an empty list, so to the callers it looks like
    // a table without changes. Duplicate ids are kept, because GetCloudChangedIdList pairs row by
    // row.
    SettingIdList ids;
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    if (!object.is_object() || !object.has_field(table)) return ids;
    const web::json::value& rows = object.at(table);
    if (!rows.is_array()) return ids;
    for (const web::json::value& row : rows.as_array()) {
        web::json::value id;
        // A row whose ID is missing or not a string, a number for instance, is passed over and
        // shows up in no change list.
        if (GetJsonValueAtField(row, L"ID", id) && id.is_string())
            ids.push_back(tesk::StringUtil::FromUtf8(id.as_string()));
    }
    return ids;
}

// The group of each ConfigTree id: the first row read for an id decides, "add"
// rows before "del" rows.
std::map<std::wstring, std::wstring> ConfigTreeGroups(const web::json::value& addObject,
                                                      const web::json::value& delObject) {
    std::map<std::wstring, std::wstring> groups;
    for (const web::json::value* object : {&addObject, &delObject}) {
        if (!object->is_object() || !object->has_field("ConfigTree")) continue;
        const web::json::value& rows = object->at("ConfigTree");
        if (!rows.is_array()) continue;
        for (const web::json::value& row : rows.as_array()) {
            if (!row.is_object() || !row.has_string_field("ID") || !row.has_string_field("groupName")) continue;
            // emplace leaves an existing entry alone, which lets the first row win: an id with
            // group X in "add" and Y in "del" stays under X.
            groups.emplace(tesk::StringUtil::FromUtf8(row.at("ID").as_string()),
                           tesk::StringUtil::FromUtf8(row.at("groupName").as_string()));
        }
    }
    return groups;
}

void SortIntoGroups(const SettingIdList& ids, const std::map<std::wstring, std::wstring>& groups,
                    ConfigTreeIdMap& byGroup) {
    for (const std::wstring& id : ids) {
        auto group = groups.find(id);
        // An id with no known group is dropped without a warning. byGroup gets a key only when an
        // id arrives, so a group without changes has no entry.
        if (group != groups.end()) byGroup[group->second].push_back(id);
    }
}

}  // namespace

CloudChangeFetch FetchCloudChangeData(const std::wstring& projectId, int fromVersion, web::json::value& addObject,
                                      web::json::value& delObject) {
    // Reset first so that a failed fetch leaves null values, not the data of an earlier round.
    addObject = web::json::value::null();
    delObject = web::json::value::null();
    DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    web::json::value data;
    const bool received = client && client->GetCloudData(projectId, fromVersion, data);
    if (!received || !data.is_object() || !data.has_object_field("add") || !data.has_object_field("del")) {
        tesk::NotificationUtils::PostNotification(2, kCloudDataFailed, {});
        return CloudChangeFetch::Failed;
    }
    addObject = data.at("add");
    delObject = data.at("del");
    // Only the presence of a table counts: an "add" object holding a table with an empty row array
    // is already HasChanges.
    if (addObject.as_object().empty() && delObject.as_object().empty()) return CloudChangeFetch::NoChange;
    return CloudChangeFetch::HasChanges;
}

// Folds NoChange and Failed into one false. A caller that must tell them apart needs
// FetchCloudChangeData, or can check the objects: null after a failure, empty objects without
// changes.
bool GetCloudChangeData(std::wstring projectId, int fromVersion, web::json::value& addObject,
                        web::json::value& delObject) {
    return FetchCloudChangeData(projectId, fromVersion, addObject, delObject) == CloudChangeFetch::HasChanges;
}

// With "add" ids A, B and "del" ids B, C, B, the recorded positions are 0 and 2 for B and 1 for C.
// A finds no deletion and is created; B takes position 0 and is edited; positions 1 and 2 stay
// unpaired, so the removed list is C, B and B stands in two lists. The result is true even when
// nothing changed.
bool MepTabulaUtil::GetCloudChangedIdList(const web::json::value& addObject, const web::json::value& delObject,
                                          std::wstring tableName, std::vector<std::wstring>& createdIds,
                                          std::vector<std::wstring>& removedIds, std::vector<std::wstring>& editedIds) {
    createdIds.clear();
    editedIds.clear();
    const SettingIdList addedIds = RowIds(addObject, tableName);
    SettingIdList deletedIds = RowIds(delObject, tableName);
    // An id in both objects is an edit; each "del" row pairs with one "add" row,
    // the first one not yet paired. Positions by id keep this linear.
    std::unordered_map<std::wstring, std::deque<std::size_t>> unpaired;
    for (std::size_t i = 0; i < deletedIds.size(); ++i) unpaired[deletedIds[i]].push_back(i);
    std::vector<bool> paired(deletedIds.size(), false);
    for (const std::wstring& id : addedIds) {
        auto removed = unpaired.find(id);
        if (removed == unpaired.end() || removed->second.empty()) {
            createdIds.push_back(id);
        } else {
            editedIds.push_back(id);
            paired[removed->second.front()] = true;
            // Using up the position makes a repeated "add" row take the next deletion, or count as
            // created once none is left.
            removed->second.pop_front();
        }
    }
    removedIds.clear();
    for (std::size_t i = 0; i < deletedIds.size(); ++i) {
        if (!paired[i]) removedIds.push_back(std::move(deletedIds[i]));
    }
    return true;
}

bool MepTabulaUtil::GetCloudConfigTreeChangedIdList(const web::json::value& addObject,
                                                    const web::json::value& delObject,
                                                    std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                                                    std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                                                    std::map<std::wstring, std::vector<std::wstring>>& editedIds) {
    createdIds.clear();
    removedIds.clear();
    editedIds.clear();
    SettingIdList created;
    SettingIdList removed;
    SettingIdList edited;
    GetCloudChangedIdList(addObject, delObject, L"ConfigTree", created, removed, edited);
    // False means no ConfigTree change, not an error: MergeTables then skips the group steps and
    // still succeeds. True can come with three empty maps, when none of the ids has a group.
    if (created.empty() && removed.empty() && edited.empty()) return false;
    const std::map<std::wstring, std::wstring> groups = ConfigTreeGroups(addObject, delObject);
    SortIntoGroups(created, groups, createdIds);
    SortIntoGroups(removed, groups, removedIds);
    SortIntoGroups(edited, groups, editedIds);
    return true;
}

// Scans the log once per status and appends the ids to the caller's lists. Unlike the cloud lists
// these are not cleared, so ids already in them stay. The filters of the last scan remain set on
// the log.
bool MepTabulaUtil::GetLocalChangedIdList(CTabula* tb_statusTabula, int mepType, int discipline, const char* tpdClassId,
                                          std::vector<std::wstring>& createdIds, std::vector<std::wstring>& editedIds,
                                          std::vector<std::wstring>& removedIds) {
    if (!tb_statusTabula) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::GetLocalChangedIdList", L"tb_statusTabula 为空", kAuthor, L"2021-03-29");
        return false;
    }
    if (discipline == 0) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::GetLocalChangedIdList", L"disicplineType 非法", kAuthor, L"2021-03-29");
        return false;
    }
    if (!tpdClassId) return false;
    // Gathered apart first, so that a failed scan leaves the caller's lists as they were.
    SettingIdList found[3];
    // found is indexed by status - 1, so the three statuses must have the values 1, 2 and 3 in
    // this order: slot 0 is read below as created, 1 as edited, 2 as removed.
    for (int status : {LocalChangeStatus_Created, LocalChangeStatus_Edited, LocalChangeStatus_Removed}) {
        CTabula& log = *tb_statusTabula;
        if (!log.resetFilters() || !log.setFilter(ChangeStatusRecord::StatusField, "=", static_cast<short>(status)) ||
            !log.setFilter(ChangeStatusRecord::MepTypeField, "=", static_cast<short>(mepType)) ||
            !log.setFilter(ChangeStatusRecord::DisciplineField, "=", static_cast<short>(discipline))) {
            return false;
        }
        // The loop stops at the end of the scan and on a read error alike, so the last error is
        // checked after it; a scan broken off midway must not pass for a short list.
        for (bool more = log.fetchFirstMember(tpdClassId); more; more = log.fetchNextMember()) {
            CWsz id;
            if (log.getObjId(id) && !id.isEmpty()) found[status - 1].push_back(ToWString(id));
        }
        // A scan ends at its last member; anything else is a log that cannot be read.
        if (log.getLastError() != TB_ERR_END_OF_SCAN && log.getLastError() != TB_OK) return false;
    }
    createdIds.insert(createdIds.end(), found[0].begin(), found[0].end());
    editedIds.insert(editedIds.end(), found[1].begin(), found[1].end());
    removedIds.insert(removedIds.end(), found[2].begin(), found[2].end());
    return true;
}

}  // namespace duvo
