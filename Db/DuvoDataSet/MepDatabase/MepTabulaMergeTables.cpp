// The merge of one cloud table or ConfigTree group on the temporary copies:
// the conflict rule (the cloud wins), the apply of the cloud's rows and the
// renaming of clashing local names.
#include <algorithm>
#include <deque>
#include <exception>
#include <unordered_map>

#include "MepTabulaMerge.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaUtil.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Each merge entry point gathers six id lists, the cloud's from the change objects or ready-made
// maps and the local ones from the status log, and returns true at once when the cloud changed
// nothing. MergeLists then fixes the order: conflicting ids leave the local lists and the log, the
// cloud's rows are applied, and the surviving local ids are checked for name clashes. Renaming has
// to come last because it reads names from the records the apply step has just written. The
// Download functions do the apply step alone, with no conflict handling or renaming.
constexpr wchar_t kAuthor[] = L"duvo";
constexpr char kSystemTypeClass[] = "SYS";
constexpr char kMaterialSerieClass[] = "SMS";
constexpr char kSizeModuleClass[] = "PSI";
constexpr char kMaterialClass[] = "MTS";
constexpr int kElectricalDiscipline = 3;
constexpr int kElectricalSystemTypeRecordMepType = 6;

// The six id lists of one table or group.
struct ChangeLists {
    SettingIdList cloudCreated;
    SettingIdList cloudRemoved;
    SettingIdList cloudEdited;
    SettingIdList localCreated;
    SettingIdList localEdited;
    SettingIdList localRemoved;

    bool NoCloudChange() const { return cloudCreated.empty() && cloudRemoved.empty() && cloudEdited.empty(); }
    // When this holds there is nothing to conflict and no local name to clash, so MergeLists goes
    // straight to the apply.
    bool NoLocalChange() const { return localCreated.empty() && localEdited.empty() && localRemoved.empty(); }
    // Joins the local lists of a second record class to these; the cloud lists stay as they are,
    // since a group's cloud ids are not split by class.
    void AppendLocal(const ChangeLists& other) {
        localCreated.insert(localCreated.end(), other.localCreated.begin(), other.localCreated.end());
        localEdited.insert(localEdited.end(), other.localEdited.begin(), other.localEdited.end());
        localRemoved.insert(localRemoved.end(), other.localRemoved.begin(), other.localRemoved.end());
    }
};

// A group missing from the map counts as unchanged and gives an empty list.
SettingIdList GroupIds(const ConfigTreeIdMap& map, const std::wstring& groupName) {
    auto found = map.find(groupName);
    return found == map.end() ? SettingIdList{} : found->second;
}

// The local lists are left empty here; LocalLists fills them from the log afterwards.
ChangeLists GroupCloudLists(const std::wstring& groupName, const ConfigTreeIdMap& created,
                            const ConfigTreeIdMap& removed, const ConfigTreeIdMap& edited) {
    ChangeLists lists;
    lists.cloudCreated = GroupIds(created, groupName);
    lists.cloudRemoved = GroupIds(removed, groupName);
    lists.cloudEdited = GroupIds(edited, groupName);
    return lists;
}

// The first occurrences of ids taken out of one list, in linear time: positions
// by id, the taken ones left out when the list is rebuilt.
class TakeFromList {
public:
    // Positions are indices into the list as it stands now, so nobody else may change it while
    // this object lives. For {a, b, a} the map holds a -> 0, 2 and b -> 1.
    explicit TakeFromList(SettingIdList& list) : m_list(list), m_taken(list.size(), false) {
        for (std::size_t i = 0; i < list.size(); ++i) m_positions[list[i]].push_back(i);
    }
    // A copy would compact the same list a second time from its own destructor.
    TakeFromList(const TakeFromList&) = delete;
    TakeFromList& operator=(const TakeFromList&) = delete;
    // The list shrinks only here; until then it still shows the taken ids. With b taken from {a,
    // b, c}, a stays at 0, c moves to 1, and the resize to 2 cuts the tail. The order of the kept
    // ids is unchanged.
    ~TakeFromList() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_list.size(); ++i) {
            if (m_taken[i]) continue;
            // A string moved onto itself comes out empty.
            if (kept != i) m_list[kept] = std::move(m_list[i]);
            ++kept;
        }
        m_list.resize(kept);
    }

    // Takes the first occurrence of id not yet taken; false when there is none.
    bool Take(const std::wstring& id) {
        auto found = m_positions.find(id);
        // An id whose occurrences are all taken keeps its key with an empty queue, so both tests
        // are needed before front().
        if (found == m_positions.end() || found->second.empty()) return false;
        m_taken[found->second.front()] = true;
        found->second.pop_front();
        return true;
    }

private:
    SettingIdList& m_list;
    std::vector<bool> m_taken;
    std::unordered_map<std::wstring, std::deque<std::size_t>> m_positions;
};

// Local edits and removals of objects the cloud removed or edited lose: their
// ids leave the local lists and come back as the entries to delete. A local
// creation has an id the cloud has not seen, so it is never a conflict.
SettingIdList TakeConflicts(ChangeLists& lists) {
    // The two takers end with this function, so the caller finds the local lists already
    // shortened. With cloudEdited {7} and localEdited {7, 9}, the result is {7} and localEdited
    // becomes {9}.
    SettingIdList conflicts;
    TakeFromList removed(lists.localRemoved);
    TakeFromList edited(lists.localEdited);
    for (const SettingIdList* cloud : {&lists.cloudRemoved, &lists.cloudEdited}) {
        for (const std::wstring& id : *cloud) {
            // Both lists are tried for each id, so one that was both edited and removed locally
            // leaves both and appears twice in the result.
            if (removed.Take(id)) conflicts.push_back(id);
            if (edited.Take(id)) conflicts.push_back(id);
        }
    }
    return conflicts;
}

// Deletes the log entry of each id, of the first class that has one.
bool DeleteConflictEntries(CTabula* log, const SettingIdList& conflicts, std::initializer_list<const char*> classes) {
    for (const std::wstring& id : conflicts) {
        for (const char* classCode : classes) {
            // An id without an entry in a class is passed over, not a failure. An id that occurs
            // twice in conflicts is looked up twice, so the second pass can delete an entry the
            // first one left under a later class.
            if (!log->existRec(classCode, id)) continue;
            if (!log->deleteRec(classCode, id)) return false;
            break;
        }
    }
    return true;
}

// The apply step under the merge's handler: an exception is a failed table.
template <typename Apply>
bool ApplyGuarded(const wchar_t* function, const std::wstring& tableName, Apply apply) {
    // An apply that answers false and one that throws both end in the failure lines below; only
    // the exception adds its own message to the log first.
    try {
        if (apply()) return true;
    } catch (const std::exception& error) {
        // A std::string must not be built from a null pointer, so a null message becomes an empty
        // one and is logged as "Unknown exception".
        const std::string what = error.what() ? error.what() : "";
        WriteSyncLogLine(what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what));
    }
    const std::wstring text = tableName + L":下载失败";
    TESK_DEBUG_WARN(function, text, kAuthor, L"2021-3-30");
    WriteSyncLogLine(text);
    return false;
}

// The rule shared by the three merges, once the lists are known.
template <typename Apply, typename Rename>
bool MergeLists(const wchar_t* function, const std::wstring& tableName, CTabula* log, ChangeLists& lists,
                std::initializer_list<const char*> logClasses, Apply apply, Rename rename) {
    if (lists.NoLocalChange()) return ApplyGuarded(function, tableName, apply);
    // This shortens lists itself, so rename later sees only local changes that survived. A local
    // edit that lost is no longer treated as local, and its record is not renamed.
    const SettingIdList conflicts = TakeConflicts(lists);
    // A failed deletion stops the merge before any cloud row is written.
    if (!DeleteConflictEntries(log, conflicts, logClasses)) return false;
    if (!ApplyGuarded(function, tableName, apply)) return false;
    return rename(lists);
}

// The order here is created, edited, removed, while GetCloudChangedIdList takes created, removed,
// edited. All are lists of the same type, so a swap would still compile.
bool LocalLists(CTabula* log, int mepType, int discipline, const char* classCode, ChangeLists& lists) {
    return MepTabulaUtil::GetLocalChangedIdList(log, mepType, discipline, classCode, lists.localCreated,
                                                lists.localEdited, lists.localRemoved);
}

// The nodes of one group in the "ConfigTree" array of a change object; an
// absent table has none, a table that is no array throws.
template <typename Visit>
bool ForEachGroupNode(const web::json::value& object, const std::wstring& groupName, Visit visit) {
    if (!object.is_object() || !object.has_field("ConfigTree")) return true;
    bool allDone = true;
    for (const web::json::value& node : object.at("ConfigTree").as_array()) {
        // A node without a text groupName throws and ends the walk, even if it belongs to some
        // other group.
        if (RequiredText(node, L"groupName") != groupName) continue;
        // The visit stands first in the expression so that a failed node does not keep later ones
        // from being visited.
        allDone = visit(node) && allDone;
    }
    return allDone;
}

// Only failures count: a table with no rows, or with ids that had nothing to delete, is a success.
bool AllApplied(const SyncApplyCount& count) {
    return count.failed == 0;
}

}  // namespace

// Deletions run before additions, and run even when the change object has no rows for the table.
// Classes other than "SYS" and "SMS" write nothing and answer true. A row table that is not an
// array can throw out of here; during a merge ApplyGuarded catches it.
bool DownloadOneTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                          const char* tpdClassId, const std::wstring& tableName, int mepType, int discipline) {
    if (!tb || !tpdClassId) return false;
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    const bool hasRows = addObject.is_object() && addObject.has_field(table);
    const auto type = static_cast<DuvoProjectSettingMEPObjectType>(mepType);
    const auto disc = static_cast<MEPDisciplineId>(discipline);
    if (std::string(tpdClassId) == kSystemTypeClass) {
        const bool deleted = AllApplied(SyncDeletedSystemType(delObject, tb, tableName));
        if (!hasRows) return deleted;
        // The rows are applied before deleted is looked at, so a failed deletion still lets the
        // cloud's rows in while the result stays false.
        return AllApplied(SyncSystemTypeRows(tb, type, disc, addObject.at(table))) && deleted;
    }
    if (std::string(tpdClassId) == kMaterialSerieClass) {
        bool applied = AllApplied(SyncDeletedMaterialSerie(delObject, tb, tableName));
        if (!hasRows) return applied;
        for (const web::json::value& row : addObject.at(table).as_array())
            applied = SyncMaterialSerie(row, tb, type, disc) && applied;
        return applied;
    }
    return true;
}

bool DownloadPipeSizeTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                               const std::wstring& groupName, int discipline) {
    if (!tb) {
        TESK_DEBUG_WARN(L"DownloadPipeSizeTableData", L"tb为空", kAuthor, L"2021-09-14");
        return false;
    }
    // Passing the group name limits the deletion to this group's nodes; without it the nodes of
    // other groups would be deleted too.
    const bool deleted = AllApplied(SyncDeletedConfigTreeNodes(delObject, tb, groupName));
    // The result is stored before it is combined, so additions are tried even after a failed
    // deletion.
    const bool added = ForEachGroupNode(addObject, groupName, [&](const web::json::value& node) {
        return SyncPipeSizeTableItem(tb, static_cast<MEPDisciplineId>(discipline), node);
    });
    return deleted && added;
}

bool DownloadSizeTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                           const std::wstring& groupName, const char* /*tpdClassId*/) {
    if (!tb) {
        TESK_DEBUG_WARN(L"DownloadSizeTableData", L"tb为空", kAuthor, L"2021-09-14");
        return false;
    }
    // The group decides the records a deleted node takes along (a duct size module its material).
    const bool deleted = AllApplied(SyncDeletedConfigTreeNodes(delObject, tb, groupName));
    const bool added = ForEachGroupNode(addObject, groupName, [&](const web::json::value& node) {
        // The group name goes along because it selects the applier; a name that no applier knows
        // counts as applied.
        return SyncSizeTableExceptPipeAndGroupTableItem(tb, groupName, node);
    });
    return deleted && added;
}

bool MepTabulaUtil::MergeOneTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                                      CTabula* tb_statusTabula, const char* tpdClassId, std::wstring tableName,
                                      int mepType, int discipline) {
    constexpr wchar_t kFunction[] = L"MepTabulaUtil::MergeOneTableData";
    if (!tb) {
        TESK_DEBUG_WARN(kFunction, L"tb 为空", kAuthor, L"2021-04-14");
        return false;
    }
    if (!tpdClassId) {
        TESK_DEBUG_WARN(kFunction, L"tpdClassId 为空", kAuthor, L"2021-04-14");
        return false;
    }
    if (!tb_statusTabula) {
        TESK_DEBUG_WARN(kFunction, L"tb_statusTabula为空", kAuthor, L"2021-09-14");
        return false;
    }
    ChangeLists lists;
    GetCloudChangedIdList(addObject, delObject, tableName, lists.cloudCreated, lists.cloudRemoved, lists.cloudEdited);
    // Returning before the log is read leaves local changes and their log entries untouched.
    if (lists.NoCloudChange()) return true;
    // Electrical system types are recorded (and logged) with their own MEP type.
    const bool electricalSystemType =
        std::string(tpdClassId) == kSystemTypeClass && discipline == kElectricalDiscipline;
    // Used for the log lookup and the renaming only. The apply gets the plain mepType, because the
    // system type applier picks the electrical form from the discipline. With discipline 3 and
    // mepType 2, "SYS" is looked up under 6 but "SMS" still under 2.
    const int lookupType = electricalSystemType ? kElectricalSystemTypeRecordMepType : mepType;
    if (!LocalLists(tb_statusTabula, lookupType, discipline, tpdClassId, lists)) {
        TESK_DEBUG_WARN(kFunction, L"bGetLocalIdListSucc 为false", kAuthor, L"2021-03-29");
        return false;
    }
    // The lambdas capture by reference, which holds because MergeLists runs them before it returns
    // and keeps neither.
    return MergeLists(
        kFunction, tableName, tb_statusTabula, lists, {tpdClassId},
        [&] { return DownloadOneTableData(addObject, delObject, tb, tpdClassId, tableName, mepType, discipline); },
        [&](const ChangeLists& left) {
            return FindAndRenameDuplicatedItems(left.cloudCreated, left.cloudEdited, left.localCreated,
                                                left.localEdited, tb, tpdClassId, lookupType, discipline, true);
        });
}

bool MepTabulaUtil::MergePipeSizeTable(const web::json::value& addObject, const web::json::value& delObject,
                                       CTabula* tb, CTabula* tb_statusTabula, std::wstring groupName, int discipline,
                                       const std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                                       const std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                                       const std::map<std::wstring, std::vector<std::wstring>>& editedIds) {
    constexpr wchar_t kFunction[] = L"MepTabulaUtil::MergePipeSizeTable";
    if (!tb_statusTabula) {
        TESK_DEBUG_WARN(kFunction, L"tb_statusTabula为空", kAuthor, L"2021-09-14");
        return false;
    }
    ChangeLists lists = GroupCloudLists(groupName, createdIds, removedIds, editedIds);
    if (lists.NoCloudChange()) return true;
    constexpr int kPipe = 1;
    if (!LocalLists(tb_statusTabula, kPipe, discipline, kSizeModuleClass, lists)) {
        TESK_DEBUG_WARN(kFunction, L"bGetSizeLocalIdListSucc 为false", kAuthor, L"2021-03-29");
        return false;
    }
    // Materials get lists of their own, so each lookup fills a fresh set before the two are
    // joined.
    ChangeLists materials;
    if (!LocalLists(tb_statusTabula, kPipe, discipline, kMaterialClass, materials)) {
        TESK_DEBUG_WARN(kFunction, L"bGetMaterialLocalIdListSucc 为false", kAuthor, L"2021-03-29");
        return false;
    }
    // Joining must precede MergeLists. If only a material was edited locally, the size module
    // lists are empty, and without this the merge would take the path for no local change and skip
    // conflicts and renaming.
    lists.AppendLocal(materials);
    // The group mixes materials and size modules: each pass meets the other class's ids silently.
    return MergeLists(
        kFunction, groupName, tb_statusTabula, lists, {kSizeModuleClass, kMaterialClass},
        [&] { return DownloadPipeSizeTableData(addObject, delObject, tb, groupName, discipline); },
        [&](const ChangeLists& left) {
            bool renamed = true;
            // Names are compared within one class at a time, so a material and a size module may
            // share a name. The second pass runs even if the first one failed.
            for (const char* classCode : {kSizeModuleClass, kMaterialClass}) {
                renamed = FindAndRenameDuplicatedItems(left.cloudCreated, left.cloudEdited, left.localCreated,
                                                       left.localEdited, tb, classCode, kPipe, discipline, false) &&
                          renamed;
            }
            return renamed;
        });
}

bool MepTabulaUtil::MergeSizeTable(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                                   CTabula* tb_statusTabula, std::wstring groupName, int mepType, int discipline,
                                   const char* tpdClassId,
                                   const std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                                   const std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                                   const std::map<std::wstring, std::vector<std::wstring>>& editedIds) {
    constexpr wchar_t kFunction[] = L"MepTabulaUtil::MergeSizeTable";
    if (!tb_statusTabula) {
        TESK_DEBUG_WARN(kFunction, L"tb_statusTabula为空", kAuthor, L"2021-09-14");
        return false;
    }
    ChangeLists lists = GroupCloudLists(groupName, createdIds, removedIds, editedIds);
    if (lists.NoCloudChange()) return true;
    // One lookup is enough here, since the log is searched under the caller's single class; the
    // same class then limits the conflict entries deleted and the records renamed.
    if (!LocalLists(tb_statusTabula, mepType, discipline, tpdClassId, lists)) {
        TESK_DEBUG_WARN(kFunction, L"bGetSizeLocalIdListSucc 为false", kAuthor, L"2021-03-29");
        return false;
    }
    return MergeLists(
        kFunction, groupName, tb_statusTabula, lists, {tpdClassId},
        [&] { return DownloadSizeTableData(addObject, delObject, tb, groupName, tpdClassId); },
        [&](const ChangeLists& left) {
            return FindAndRenameDuplicatedItems(left.cloudCreated, left.cloudEdited, left.localCreated,
                                                left.localEdited, tb, tpdClassId, mepType, discipline, true);
        });
}

}  // namespace duvo
