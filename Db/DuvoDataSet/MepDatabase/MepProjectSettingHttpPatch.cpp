// The patch builders: rows of changed settings, and removed ids, written into
// the lists of the upload patch. Nothing here sends a request.
#include "MepCloudSettingGroups.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kDate[] = L"2020-12-24";
constexpr wchar_t kCountMismatch[] = L"sizeListObj size 不正确";
constexpr wchar_t kNotAList[] = L"list不是JSON对象";

// A list of the patch is null until something is written into it, then an object
// whose members are arrays.
bool CanTakeMember(const web::json::value& list, const std::string& member) {
    // Null counts as free because the first write turns it into an object, or into an array for a
    // member. With any other type the JSON library would throw on the write, so it is refused
    // here: {"PipeType": 5} cannot take PipeType but can still take DuctType.
    if (list.is_null()) return true;
    if (!list.is_object()) return false;
    if (!list.has_field(member)) return true;
    const web::json::value& current = list.at(member);
    return current.is_null() || current.is_array();
}

bool CheckList(const wchar_t* function, const web::json::value& list, const std::string& member) {
    if (CanTakeMember(list, member)) return true;
    TESK_DEBUG_WARN(function, kNotAList, kCloudWarnAuthor, kDate);
    return false;
}

// Each table of the kind gets its whole array of rows, replacing what it held.
template <typename Setting>
bool WriteTableRows(web::json::value& list, std::vector<tesk::OwnerPtr<Setting>> settings, bool wrapEdited,
                    bool isCreated) {
    using Traits = CloudKindTraits<Setting>;
    // Binding to groups keeps the temporary split alive for the whole loop. If no setting is left
    // after the split, the loop does not run and the answer is true with the list untouched.
    for (CloudTableGroup<Setting>& group : SplitByCloudTable(std::move(settings)).groups) {
        const std::string table = tesk::StringUtil::ToUtf8(group.pair.table);
        if (!CheckList(Traits::function, list, table)) return false;
        // The count, like the table name, is read before the group is moved into the encoder,
        // since members cannot be relied on afterwards.
        const std::size_t count = group.members.size();
        web::json::value encoded = EncodeCloudGroup(std::move(group), wrapEdited, isCreated);
        web::json::value& rows = encoded.at("rows");
        // The split has already removed null entries, so each member must give exactly one row. On
        // a mismatch this table is not written, but tables written in earlier rounds stay in the
        // list.
        if (rows.size() != count) {
            TESK_DEBUG_WARN(Traits::function, kCountMismatch, kCloudWarnAuthor, kDate);
            return false;
        }
        // Because the array is replaced, all changes of one table must come in a single call; a
        // second call for the same table would leave only its own rows.
        list[table] = std::move(rows);
    }
    return true;
}

// Element index of list[member], growing the array (with nulls) when index lies beyond its end.
void SetElement(web::json::value& list, const std::string& member, int index, web::json::value element) {
    // Both subscripts create what is missing. An array of two elements given index 4 grows to
    // five, with nulls at 2 and 3, while an index inside the array overwrites the element there.
    list[member][static_cast<std::size_t>(index)] = std::move(element);
}

// Must come before SetElement: its cast would turn a negative index into a huge array position.
bool CheckIndex(const wchar_t* function, int index) {
    if (index >= 0) return true;
    TESK_DEBUG_WARN(function, L"index为负数", kCloudWarnAuthor, kDate);
    return false;
}

// Nodes go one by one to the list's one "ConfigTree" array, at the running index.
template <typename Setting>
bool AppendConfigTreeNodes(web::json::value& list, int& index, std::vector<tesk::OwnerPtr<Setting>> settings,
                           bool wrapEdited, bool isCreated) {
    using Traits = CloudKindTraits<Setting>;
    const std::string tree = tesk::StringUtil::ToUtf8(CloudSettingTable::ConfigTree);
    for (CloudTableGroup<Setting>& group : SplitByCloudTable(std::move(settings)).groups) {
        if (!CheckList(Traits::function, list, tree) || !CheckIndex(Traits::function, index)) return false;
        const std::size_t count = group.members.size();
        web::json::value encoded = EncodeCloudGroup(std::move(group), wrapEdited, isCreated);
        web::json::value& rows = encoded.at("rows");
        if (rows.size() != count) {
            TESK_DEBUG_WARN(Traits::function, kCountMismatch, kCloudWarnAuthor, kDate);
            return false;
        }
        // The counter belongs to the caller and moves on with each node: from 3, two nodes go to 3
        // and 4 and leave 5. Materials, size modules and serie groups share this array, so the
        // same counter has to be handed from call to call; starting again at 0 would overwrite
        // earlier nodes.
        for (std::size_t i = 0; i < rows.size(); ++i) SetElement(list, tree, index++, std::move(rows.at(i)));
    }
    return true;
}

bool AcceptsRemovedIds(const std::wstring& projectId, const std::vector<std::wstring>& ids,
                       const std::wstring& tableName) {
    // The project id is only tested for being present; it is not written into the list.
    return !ids.empty() && !projectId.empty() && !tableName.empty();
}

}  // namespace

// The project id is ignored here. No index is needed either, since each table's array is written
// whole.
bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedSystemTypeList(
    web::json::value& list, const std::wstring&, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes,
    bool wrapEdited, bool isCreated) const {
    return WriteTableRows(list, std::move(systemTypes), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMEPMaterialSerieList(
    web::json::value& list, const std::wstring&, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series,
    bool wrapEdited, bool isCreated) const {
    return WriteTableRows(list, std::move(series), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedSizeModelList(
    web::json::value& list, int& index, const std::wstring&,
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules, bool wrapEdited, bool isCreated) const {
    return AppendConfigTreeNodes(list, index, std::move(modules), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMateriaList(
    web::json::value& list, int& index, const std::wstring&,
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool wrapEdited, bool isCreated) const {
    return AppendConfigTreeNodes(list, index, std::move(materials), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMaterieSerieGroupList(
    web::json::value& list, int& index, const std::wstring&,
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups, bool wrapEdited, bool isCreated) const {
    return AppendConfigTreeNodes(list, index, std::move(groups), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendRemovedDataList(web::json::value& list, int& index,
                                                        const std::wstring& projectId,
                                                        const std::vector<std::wstring>& ids,
                                                        const std::wstring& tableName) const {
    constexpr wchar_t kFunction[] = L"duvo::DuvoProjectSettingHttpUtility::SendRemovedDataList";
    // An empty id list answers false without a warning, whereas the builders above answer true for
    // an empty list of settings.
    if (!AcceptsRemovedIds(projectId, ids, tableName)) return false;
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    if (!CheckList(kFunction, list, table) || !CheckIndex(kFunction, index)) return false;
    // With index 5, two ids go to 5 and 6 and the caller's counter ends at 7. Repeated ids are
    // kept.
    for (const std::wstring& id : ids) SetElement(list, table, index++, JsonText(id));
    return true;
}

bool DuvoProjectSettingHttpUtility::SendRemovedDataList(web::json::value& list, const std::wstring& projectId,
                                                        const std::vector<std::wstring>& ids,
                                                        const std::wstring& tableName) const {
    if (!AcceptsRemovedIds(projectId, ids, tableName)) return false;
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    if (!CheckList(L"duvo::DuvoProjectSettingHttpUtility::SendRemovedDataList", list, table)) return false;
    // Without a counter the ids replace whatever the table's array held, so this overload cannot
    // add to an earlier call.
    list[table] = JsonTextArray(ids);
    return true;
}

}  // namespace duvo
