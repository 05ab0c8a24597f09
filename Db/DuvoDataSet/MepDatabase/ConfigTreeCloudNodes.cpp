// Configuration-tree nodes: the one node shape, and the nodes of materials and serie groups.
#include "MepProjectSettingHttpEncoders.h"

namespace duvo {

// The material and serie group encoders below both build their nodes here, so a key added or
// renamed changes both kinds of row at once. The content is taken by value and moved into the
// node.
web::json::value ConfigTreeNode(const std::wstring& id, const std::wstring& text, const std::wstring& groupName,
                                std::int64_t createTime, web::json::value content, const std::wstring& parentId) {
    web::json::value node = web::json::value::object();
    node["ID"] = JsonText(id);
    node["text"] = JsonText(text);
    node["groupName"] = JsonText(groupName);
    node["CreateTime"] = JsonCreateTime(createTime);
    // These two keys are sent as empty texts rather than left out, so a node has the same set of
    // keys whatever it describes.
    node["nodeID"] = JsonText(L"");
    node["tableName"] = JsonText(L"");
    node["order"] = web::json::value::number(0);
    node["display"] = web::json::value::number(1);
    // The cloud keeps these two as the text "[]", not as arrays.
    node["Nodes"] = JsonText(L"[]");
    node["Children"] = JsonText(L"[]");
    node["content"] = std::move(content);
    node["parentID"] = JsonText(parentId);
    return node;
}

web::json::value GetCreatedOrEditedMateriaListJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName,
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials) {
    // EncodeCloudRows gets the handles, the names for its warning and a lambda that makes one node
    // from one material. The lambda holds groupName by reference, so it must not be kept beyond
    // this call. The content is an empty object and the parent id is empty.
    return EncodeCloudRows(wrapEdited, isCreated, materials, L"duvo::GetCreatedOrEditedMateriaListJasonValue",
                           L"pMaterial为空", [&groupName](const IProjectSettingMaterial& material) {
                               return ConfigTreeNode(material.GetId(), material.GetName(), groupName,
                                                     material.GetCreateTime(), web::json::value::object(), L"");
                           });
}

web::json::value GetCreatedOrEditedMaterieSerieGroupJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName,
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups) {
    // Same path as for materials: only id, name and creation time come from the group itself, and
    // groupName is the same for all nodes of the call.
    return EncodeCloudRows(wrapEdited, isCreated, groups, L"duvo::GetCreatedOrEditedMaterieSerieGroupJasonValue",
                           L"pGroup为空", [&groupName](const IProjectSettingMEPMaterialSerieGroup& group) {
                               return ConfigTreeNode(group.GetId(), group.GetName(), groupName, group.GetCreateTime(),
                                                     web::json::value::object(), L"");
                           });
}

}  // namespace duvo
