// Cloud configuration-tree nodes into material ("MTS"), size module ("PSI") and
// serie group ("MSG") records.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MepCloudSettingTable.h"
#include "MepTabulaSyncAppliers.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

// These codes are handed around as plain pointers, also inside the pairs that deletedRecordsOf
// returns. That works because the arrays have static storage and outlive every such pair.
constexpr char kMaterialClass[] = "MTS";
constexpr char kSizeModuleClass[] = "PSI";
constexpr char kGroupClass[] = "MSG";

namespace Field = RecordFieldId;

// Chooses the branch in readNode and then the writer: SerieGroup nodes go to writeGroup, the other
// kinds to writeSizeModule. Pipe nodes have no kind here, since SyncPipeSizeTableItem reads them
// through readPipeNode.
enum class NodeKind { Duct, Cable, Conduit, CableTray, SerieGroup };

// Ties a cloud group name to the way its nodes are read, the type and discipline stored with the
// record, and the text logged when reading a node fails.
struct GroupRule {
    const wchar_t* groupName;
    NodeKind kind;
    short mepType;
    short discipline;
    const wchar_t* failText;
};

// The three fitting groups share one kind and differ in what is stored: PipeFittingGroup and
// HavcFittingGroup both become pipe groups, the first under plumbing and the second under HVAC.
// The two pipe material groups are left out on purpose of the lookup, as they take another entry
// point.
constexpr GroupRule kGroupRules[] = {
    {ConfigTreeGroupName::DuctSeriesType, NodeKind::Duct, MEPObjectType_Duct, MEPDiscipline_HVAC,
     L"ductSeriesType:下载风管类型失败"},
    {ConfigTreeGroupName::ElectricWireType, NodeKind::Cable, MEPObjectType_Cable, MEPDiscipline_Electrical,
     L"electricWireType:下载导线类型失败"},
    {ConfigTreeGroupName::ElectricLinePipe, NodeKind::Conduit, MEPObjectType_Conduit, MEPDiscipline_Electrical,
     L"electricLinePipe:下载线管类型失败"},
    {ConfigTreeGroupName::CableTray, NodeKind::CableTray, MEPObjectType_CableTray, MEPDiscipline_Electrical,
     L"cableTray:下载桥架类型失败"},
    {ConfigTreeGroupName::PipeFittingGroup, NodeKind::SerieGroup, MEPObjectType_Pipe, MEPDiscipline_Plumbing,
     L"pipeFittingGroup:下载管配件组合的分组失败"},
    {ConfigTreeGroupName::HavcFittingGroup, NodeKind::SerieGroup, MEPObjectType_Pipe, MEPDiscipline_HVAC,
     L"havcFittingGroup:下载管配件组合的分组失败"},
    {ConfigTreeGroupName::DuctFittingGroup, NodeKind::SerieGroup, MEPObjectType_Duct, MEPDiscipline_HVAC,
     L"ductFittingGroup:下载管配件组合的分组失败"},
};

// One node, read whole before anything is written. A set list is rewritten
// (an empty one removes its field); an unset one keeps what the record holds.
struct ConfigTreeNode {
    // Key of the record that upsert finds or creates, so applying the same node twice updates one
    // record.
    std::wstring id;
    std::wstring text;
    std::optional<double> createTime;
    // Set by readPipeNode alone. Empty marks the node as a material; otherwise it is the id of the
    // material that the size module belongs to and is stored as its MaterialId.
    std::optional<std::wstring> parentId;
    std::optional<double> roughness;
    std::optional<std::int16_t> shape;
    std::optional<std::int16_t> pressureGrade;
    // Being set is what makes writeSizeModule go on to the duct's material record, even when the
    // text is empty.
    std::optional<std::wstring> ductMaterialName;
    std::optional<std::int16_t> cableMaterial;
    std::optional<std::int16_t> environmentTemperature;
    std::optional<std::int16_t> trayShape;
    // Shared by pipes and conduits; for conduits the thickness of each item is not read.
    std::optional<std::vector<ProjectSettingPipeSize>> pipeSizes;
    std::optional<std::vector<ProjectSettingDuctSize>> ductSizes;
    std::optional<std::vector<ProjectSettingCableSpec>> cableSpecs;
    std::optional<std::vector<float>> traySizes;
};

// A JSON null counts as missing, so a null "CreateTime" or "roughness" leaves its optional unset
// and the stored value untouched.
bool present(const web::json::value& object, const char* key) {
    return object.is_object() && object.has_field(key) && !object.at(key).is_null();
}

// Runs inside the try blocks of the two public entry points, before upsert. An exception here
// therefore rejects the node while its record is still unchanged.
void readCommon(const web::json::value& node, ConfigTreeNode& read) {
    read.id = RequiredText(node, L"ID");
    read.text = RequiredText(node, L"text");
    if (present(node, "CreateTime")) read.createTime = JsonCreateTime(node.at("CreateTime"));
}

// The elements of a non-empty "sizeList", or null: then the list is removed.
const web::json::array* sizeListOf(const web::json::value& content) {
    // The pointer returned refers into the given content, so the JSON has to stay alive and
    // unmodified until readItems has walked the list.
    if (!present(content, "sizeList") || !content.at("sizeList").is_array()) return nullptr;
    const web::json::array& list = content.at("sizeList").as_array();
    return list.size() > 0 ? &list : nullptr;
}

// Null elements give an empty vector, and assigning that to an optional makes it set: this is how
// a missing list turns into "remove the field" rather than "keep it". An exception from one
// element drops the whole list, and with it the node.
template <class Item, class ReadItem>
std::vector<Item> readItems(const web::json::array* elements, ReadItem readItem) {
    std::vector<Item> items;
    if (!elements) return items;
    for (const web::json::value& element : *elements) items.push_back(readItem(element));
    return items;
}

// Conduits differ from pipes in two ways: DN is converted by another number rule, and no thickness
// is asked for, so a conduit element without "Thickness" is accepted.
ProjectSettingPipeSize readPipeSize(const web::json::value& element, bool conduit) {
    ProjectSettingPipeSize size;
    if (conduit) {
        ReadNumberRuleC(RequiredMember(element, L"DN"), size.DN);
    } else {
        ReadNumberRuleP(RequiredMember(element, L"DN"), size.DN);
    }
    ReadNumberRuleF(RequiredMember(element, L"OD"), size.OD);
    ReadNumberRuleF(RequiredMember(element, L"ID"), size.ID);
    if (!conduit) ReadNumberRuleF(RequiredMember(element, L"Thickness"), size.Thickness);
    return size;
}

// Both members are optional here, unlike in the pipe and cable readers. An element lacking one
// still yields an item, with that member as the constructor left it.
ProjectSettingDuctSize readDuctSize(const web::json::value& element) {
    ProjectSettingDuctSize size;
    if (element.is_object() && element.has_field("Size")) ReadNumberRuleF(element.at("Size"), size.Size);
    if (element.is_object() && element.has_field("Thickness")) ReadNumberRuleF(element.at("Thickness"), size.Thickness);
    return size;
}

ProjectSettingCableSpec readCableSpec(const web::json::value& element) {
    ProjectSettingCableSpec spec;
    spec.area = RequiredText(element, L"area");
    ReadNumberRuleI(RequiredMember(element, L"current"), spec.current);
    spec.temperature = RequiredShort(element, L"temperature");
    return spec;
}

// Returns with parentId set on every path, which SyncPipeSizeTableItem relies on when it
// dereferences it without a check.
ConfigTreeNode readPipeNode(const web::json::value& node) {
    ConfigTreeNode read;
    readCommon(node, read);
    read.parentId = RequiredText(node, L"parentID");
    // A node without a parent is a material, which has no sizes of its own, so its content is not
    // even looked at.
    if (read.parentId->empty()) return read;
    const web::json::value& content = RequiredMember(node, L"content");
    // Null content and empty content differ: with null the sizes stay unset and the record keeps
    // its list, while with {} pipeSizes is set to an empty list and the stored one is removed.
    if (content.is_null()) return read;
    // Roughness that is not a number is passed over instead of failing the node, and the stored
    // value stays.
    if (present(content, "roughness") && content.at("roughness").is_number()) {
        read.roughness = JsonDouble(content.at("roughness"));
    }
    const web::json::array* elements = present(content, "sizeList") && content.at("sizeList").is_array()
                                           ? &content.at("sizeList").as_array()
                                           : nullptr;
    read.pipeSizes = readItems<ProjectSettingPipeSize>(
        elements, [](const web::json::value& element) { return readPipeSize(element, false); });
    return read;
}

ConfigTreeNode readNode(const web::json::value& node, NodeKind kind) {
    ConfigTreeNode read;
    readCommon(node, read);
    if (kind == NodeKind::SerieGroup) return read;
    // A duct may come without content and then updates the common fields alone. For the other
    // kinds that reach the next line the member is required.
    if (kind == NodeKind::Duct && !node.has_field("content")) return read;
    const web::json::value& content = RequiredMember(node, L"content");
    switch (kind) {
        case NodeKind::Duct:
            // Breaking out here leaves shape, pressure grade, sizes and material name unset, so a
            // duct with null content keeps all four as stored.
            if (content.is_null()) break;
            read.shape = RequiredShort(content, L"shape");
            read.pressureGrade = RequiredShort(content, L"systemPress");
            read.ductSizes = readItems<ProjectSettingDuctSize>(sizeListOf(content), readDuctSize);
            read.ductMaterialName = RequiredText(content, L"series");
            break;
        case NodeKind::Cable:
            if (content.is_null()) break;
            // The same key "series" is a number for cables, whereas for ducts it is the text of
            // the material name.
            read.cableMaterial = RequiredShort(content, L"series");
            read.environmentTemperature = RequiredShort(content, L"currentUseTemperature");
            read.cableSpecs = readItems<ProjectSettingCableSpec>(sizeListOf(content), readCableSpec);
            break;
        case NodeKind::Conduit:
            // Null content is not skipped as it is for ducts and cables: it gives a set, empty
            // list, so the conduit's stored sizes are removed.
            read.pipeSizes = readItems<ProjectSettingPipeSize>(
                content.is_null() ? nullptr : sizeListOf(content),
                [](const web::json::value& element) { return readPipeSize(element, true); });
            break;
        case NodeKind::CableTray:
            if (content.is_null()) {
                // emplace sets the optional to an empty list, so null content clears the tray
                // sizes while the shape, left unset, stays as stored.
                read.traySizes.emplace();
                break;
            }
            read.trayShape = RequiredShort(content, L"type");
            read.traySizes = readItems<float>(sizeListOf(content), [](const web::json::value& element) {
                return ToRecordFloat(JsonDouble(RequiredMember(element, L"Size")));
            });
            break;
        // Already returned above; the case keeps the switch complete over NodeKind.
        case NodeKind::SerieGroup:
            break;
    }
    return read;
}

// Leaves tb positioned on the record. The setters that follow take no id and write to whatever
// record is current, so nothing may move tb between this call and saveRec.
bool upsert(CTabula* tb, const char* classCode, const std::wstring& id) {
    return tb->existRec(classCode, id) ? tb->fetchEqualRec(classCode, id) : tb->createRec(classCode, id);
}

// Name, type, discipline and create time: the fields every node writes.
bool writeCommon(CTabula* tb, const ConfigTreeNode& node, short mepType, short discipline) {
    // In this chain the setter stands left of "&& written", so each one runs even after an earlier
    // one failed. With the operands swapped, the first failure would silently skip the rest.
    bool written = tb->setWsz(Field::Name, node.text, -1);
    written = tb->setShort(Field::MepType, mepType) && written;
    written = tb->setShort(Field::Discipline, discipline) && written;
    if (node.createTime) written = tb->setDouble(Field::CreateTime, *node.createTime) && written;
    return written;
}

// An unset value counts as success, because keeping the stored field is the intended result.
template <class Value>
bool setIf(CTabula* tb, short field, const std::optional<Value>& value) {
    return !value || tb->setShort(field, *value);
}

// The duct's material: the one its record names, else a new one. A duct
// without material whose node names none stays without one.
bool writeDuctMaterial(CTabula* tb, const std::wstring& name) {
    // Expects tb to stand on the duct's size module, already saved, since MaterialId is read from
    // the current record. Three cases lead to a new material: no id stored, an empty id, or an id
    // whose material record no longer exists.
    std::wstring materialId;
    if (!tb->getWsz(Field::MaterialId, materialId, -1) || materialId.empty() ||
        !tb->fetchEqualRec(kMaterialClass, materialId)) {
        if (name.empty()) return true;
        materialId = tesk::NewIdText();
        // The link goes into the size module and is saved first, because createRec makes the new
        // material the current record and later setters would no longer reach the duct.
        if (!tb->setWsz(Field::MaterialId, materialId, -1) || !tb->saveRec() ||
            !tb->createRec(kMaterialClass, materialId)) {
            return false;
        }
    }
    // Both paths arrive with the material record current, either fetched by its stored id or just
    // created, so an existing material is renamed in place.
    bool written = tb->setWsz(Field::Name, name, -1);
    written = tb->setShort(Field::MepType, MEPObjectType_Duct) && written;
    written = tb->setShort(Field::Discipline, MEPDiscipline_HVAC) && written;
    return tb->saveRec() && written;
}

// Writes the fields that were read and leaves the unset ones alone, then saves. A failing field
// does not stop the others, but it makes the result false, so the caller learns that the record is
// incomplete.
bool writeSizeModule(CTabula* tb, const ConfigTreeNode& node, short mepType, short discipline) {
    if (!upsert(tb, kSizeModuleClass, node.id)) return false;
    bool written = writeCommon(tb, node, mepType, discipline);
    // A cable node's text is its cable-spec type name.
    if (mepType == MEPObjectType_Cable) written = tb->setWsz(Field::CableSpecTypeName, node.text, -1) && written;
    written = setIf(tb, Field::DuctShape, node.shape) && written;
    written = setIf(tb, Field::PressureGrade, node.pressureGrade) && written;
    written = setIf(tb, Field::CableMaterial, node.cableMaterial) && written;
    written = setIf(tb, Field::EnvironmentTemperature, node.environmentTemperature) && written;
    written = setIf(tb, Field::CableTrayShape, node.trayShape) && written;
    if (node.roughness) written = tb->setDouble(Field::Roughness, *node.roughness) && written;
    if (node.pipeSizes) written = WriteRecordItems<PipeSizeRecordItem>(tb, *node.pipeSizes) && written;
    if (node.ductSizes) written = WriteRecordItems<DuctSizeRecordItem>(tb, *node.ductSizes) && written;
    if (node.cableSpecs) written = WriteRecordItems<CableSpecRecordItem>(tb, *node.cableSpecs) && written;
    if (node.traySizes) written = WriteRecordFloatList(tb, kCableTraySizesField, *node.traySizes) && written;
    // Links a pipe size module to its parent material. Other kinds leave parentId unset, so a
    // duct's link to its material survives the update.
    if (node.parentId) written = tb->setWsz(Field::MaterialId, *node.parentId, -1) && written;
    // Has to come before writeDuctMaterial, which moves tb to another record and would leave these
    // fields unsaved.
    written = tb->saveRec() && written;
    if (node.ductMaterialName) written = writeDuctMaterial(tb, *node.ductMaterialName) && written;
    return written;
}

bool writeGroup(CTabula* tb, const ConfigTreeNode& node, const GroupRule& rule) {
    if (!upsert(tb, kGroupClass, node.id)) return false;
    const bool written = writeCommon(tb, node, rule.mepType, rule.discipline);
    return tb->saveRec() && written;
}

// The records a deleted node names, in the order they are deleted.
std::vector<std::pair<const char*, std::wstring>> deletedRecordsOf(CTabula* tb, const web::json::value& node) {
    // Looks records up but deletes nothing, so an exception for a missing member leaves the file
    // as it was.
    const std::wstring id = RequiredText(node, L"ID");
    const std::wstring group = RequiredText(node, L"groupName");
    if (group == ConfigTreeGroupName::MaterialSeries || group == ConfigTreeGroupName::HVACMaterialSeries) {
        // Materials and their size modules arrive under the same group names; the empty parent id
        // tells them apart, as in readPipeNode.
        return {{RequiredText(node, L"parentID").empty() ? kMaterialClass : kSizeModuleClass, id}};
    }
    if (group == ConfigTreeGroupName::DuctSeriesType) {
        std::vector<std::pair<const char*, std::wstring>> records;
        std::wstring materialId;
        // The duct node does not name its material, so the id is taken from the size module while
        // that record still exists.
        if (tb->fetchEqualRec(kSizeModuleClass, id) && tb->getWsz(Field::MaterialId, materialId, -1) &&
            !materialId.empty()) {
            records.emplace_back(kMaterialClass, materialId);
        }
        records.emplace_back(kSizeModuleClass, id);
        return records;
    }
    if (group == ConfigTreeGroupName::ElectricWireType || group == ConfigTreeGroupName::ElectricLinePipe ||
        group == ConfigTreeGroupName::CableTray) {
        return {{kSizeModuleClass, id}};
    }
    if (group == ConfigTreeGroupName::PipeFittingGroup || group == ConfigTreeGroupName::HavcFittingGroup ||
        group == ConfigTreeGroupName::DuctFittingGroup) {
        return {{kGroupClass, id}};
    }
    // A group not listed above yields no records, and the caller then counts the node as applied.
    return {};
}

}  // namespace

// A missing "ConfigTree" table means nothing to delete and returns zero counts, while a table that
// is not an array counts as one failure.
SyncApplyCount SyncDeletedConfigTreeNodes(const web::json::value& del, CTabula* tb, const std::wstring& onlyGroup) {
    SyncApplyCount count;
    if (!tb || !del.is_object() || !del.has_field("ConfigTree")) return count;
    const web::json::value& nodes = del.at("ConfigTree");
    if (!nodes.is_array()) {
        ++count.failed;
        return count;
    }
    for (const web::json::value& node : nodes.as_array()) {
        std::vector<std::pair<const char*, std::wstring>> records;
        try {
            // An empty onlyGroup lets every node through. A node filtered out here is counted
            // neither as applied nor as failed.
            if (!onlyGroup.empty() && RequiredText(node, L"groupName") != onlyGroup) continue;
            records = deletedRecordsOf(tb, node);
        } catch (const std::exception& error) {
            LogRowFailure(RowIdForLog(node), error);
            ++count.failed;
            continue;
        }
        bool deleted = true;
        for (const auto& [classCode, id] : records) {
            // A record that is already gone is no failure, so the same deletions can be applied
            // again.
            if (tb->existRec(classCode, id)) deleted = tb->deleteRec(classCode, id) && deleted;
        }
        // Counts nodes, not records: a duct whose material and size module are both deleted adds
        // one to applied, and if either deletion fails it adds one to failed instead.
        ++(deleted ? count.applied : count.failed);
    }
    return count;
}

// Returns false for a null node and for one that cannot be read. The discipline comes from the
// caller, since the node's own group name is not looked at here.
bool SyncPipeSizeTableItem(CTabula* tb, MEPDisciplineId discipline, const web::json::value& node) {
    if (!tb || node.is_null()) return false;
    std::optional<ConfigTreeNode> read;
    try {
        read = readPipeNode(node);
    } catch (const std::exception& error) {
        LogRowFailure(RowIdForLog(node), error);
        return false;
    }
    const short storedDiscipline = static_cast<short>(discipline);
    // With parentID "" the node becomes a material record; with parentID "A" it becomes a size
    // module whose MaterialId is "A".
    if (read->parentId->empty()) {
        if (!upsert(tb, kMaterialClass, read->id)) return false;
        const bool written = writeCommon(tb, *read, MEPObjectType_Pipe, storedDiscipline);
        return tb->saveRec() && written;
    }
    return writeSizeModule(tb, *read, MEPObjectType_Pipe, storedDiscipline);
}

bool SyncSizeTableExceptPipeAndGroupTableItem(CTabula* tb, std::wstring groupName, const web::json::value& node) {
    if (!tb) {
        TESK_DEBUG_WARN(L"SyncSizeTableExceptPipeAndGroupTableItem", L"tb为空", L"duvo", L"2021-09-14");
        return false;
    }
    const GroupRule* rule = nullptr;
    for (const GroupRule& candidate : kGroupRules) {
        if (groupName == candidate.groupName) rule = &candidate;
    }
    // An unknown group is skipped as a success, so a group that this table does not list cannot
    // make the whole download fail.
    if (!rule) return true;
    std::optional<ConfigTreeNode> read;
    try {
        read = readNode(node, rule->kind);
    } catch (const std::exception& error) {
        LogRowFailure(RowIdForLog(node), error);
        TESK_DEBUG_WARN(L"SyncSizeTableExceptPipeAndGroupTableItem", rule->failText, L"duvo", L"2021-1-5");
        WriteSyncLogLine(rule->failText);
        return false;
    }
    // A failed write returns false without a log line from here; ApplyConfigTreeAdditions reports
    // it under the group's name.
    return rule->kind == NodeKind::SerieGroup ? writeGroup(tb, *read, *rule)
                                              : writeSizeModule(tb, *read, rule->mepType, rule->discipline);
}

}  // namespace duvo
