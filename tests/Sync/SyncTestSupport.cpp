#include "SyncTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "DataSetFilePath.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepTabulaUtil.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using Fields = std::vector<std::pair<short, std::string>>;

// The declared fields of one class in the definition file.
Fields DeclaredFields(const std::wstring& ddtPath, const std::string& classCode) {
    Fields fields;
    std::ifstream in(tesk::StringUtil::ToUtf8(ddtPath));
    std::string line;
    bool inClass = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "class") {
            std::string code;
            words >> code;
            inClass = code == classCode;
        } else if (word == "field" && inClass) {
            short id = 0;
            std::string type;
            words >> id >> type;
            fields.emplace_back(id, type);
        }
    }
    return fields;
}

std::string Hex(const void* bytes, std::size_t length) {
    std::string text;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i) {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", p[i]);
        text += two;
    }
    return text;
}

std::string FieldText(const CTabula& tb, short id, const std::string& type) {
    if (type == "short") {
        short v = 0;
        tb.getShort(id, v);
        return "short:" + std::to_string(v);
    }
    if (type == "long") {
        int v = 0;
        tb.getLong(id, v);
        return "long:" + std::to_string(v);
    }
    if (type == "byte") {
        unsigned char v = 0;
        tb.getByte(id, v);
        return "byte:" + std::to_string(v);
    }
    if (type == "float") {
        float v = 0;
        tb.getFloat(id, v);
        return "float:" + Hex(&v, sizeof(v));
    }
    if (type == "double") {
        double v = 0;
        tb.getDouble(id, v);
        return "double:" + Hex(&v, sizeof(v));
    }
    if (type == "text") {
        std::wstring v;
        tb.getWsz(id, v);
        return "text:" + tesk::StringUtil::ToUtf8(v);
    }
    if (type == "textarray") {
        CWszArray v;
        tb.getWszArray(id, v);
        std::string text = "textarray:";
        for (const std::wstring& item : v.items()) text += "[" + tesk::StringUtil::ToUtf8(item) + "]";
        return text;
    }
    if (type == "floatarray") {
        CFloatArray v;
        tb.getFloatArray(id, v);
        return "floatarray:" + Hex(v.data(), static_cast<std::size_t>(v.length()) * sizeof(float));
    }
    CByteBuffer v;
    if (type == "items") {
        tb.getBinaryArray(id, v);
    } else {
        tb.getBinary(id, v);
    }
    return type + ":" + Hex(v.data(), static_cast<std::size_t>(v.dataLen()));
}

web::json::value Number(std::int32_t value) {
    return web::json::value::number(value);
}

web::json::value CreateTime(std::int64_t value) {
    return web::json::value::number(static_cast<std::uint64_t>(value));
}

web::json::value Texts(const std::vector<std::wstring>& texts) {
    web::json::value array = web::json::value::array(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) array[i] = Text(texts[i]);
    return array;
}

void Set(web::json::value& object, const std::string& key, web::json::value value) {
    object[key] = std::move(value);
}

// The cloud's truncations of sizes: R4 for roughness, R3d and R3s for sizes.
double R4(double value) {
    return static_cast<std::int32_t>(value * 10000.0) / 10000.0;
}
double R3d(float value) {
    return static_cast<std::int32_t>(value * 1000.0f) / 1000.0;
}
double R3s(float value) {
    return static_cast<double>(static_cast<float>(static_cast<std::int32_t>(value * 1000.0f)) / 1000.0f);
}

const wchar_t* FittingKey(DuvoProjectSettingMEPObjectType type, RoutingPreferenceRuleGroupType group) {
    switch (group) {
        case RuleGroup_Elbow:
            return type == MEPObjectType_CableTray ? L"HorizontalBend"
                   : type == MEPObjectType_Conduit ? L"Bend"
                                                   : L"Elbow";
        case RuleGroup_Tee:
            return type == MEPObjectType_CableTray ? L"HorizontalTee" : L"Tee";
        case RuleGroup_Cross:
            return L"Cross";
        case RuleGroup_Transition:
            return L"Transition";
        case RuleGroup_Union:
            return L"Union";
        case RuleGroup_Cap:
            return L"Cap";
        case RuleGroup_Round:
            return type == MEPObjectType_Duct ? L"Round" : nullptr;
        case RuleGroup_VerticalInsideBend:
            return type == MEPObjectType_CableTray ? L"VerticalInsideBend" : nullptr;
        case RuleGroup_VerticalUpTee:
            return type == MEPObjectType_CableTray ? L"VerticalUpTee" : nullptr;
        default:
            return nullptr;
    }
}

std::vector<const char*> DefaultArrays(DuvoProjectSettingMEPObjectType type) {
    switch (type) {
        case MEPObjectType_Pipe:
            return {"Cross", "Union", "Elbow", "Tee", "Transition", "Cap"};
        case MEPObjectType_Duct:
            return {"Duct", "Round", "Cross", "Union", "Elbow", "Tee", "Transition", "Cap"};
        case MEPObjectType_CableTray:
            return {"HorizontalBend",
                    "HorizontalTee",
                    "Cross",
                    "Transition",
                    "Union",
                    "VerticalInsideBend",
                    "VerticalOutsideBend",
                    "VerticalLateralTee",
                    "VerticalLateralElbow",
                    "VerticalLeftLateralElbow",
                    "VerticalRightLateralElbow",
                    "VerticalDownwardTee",
                    "VerticalUpTee",
                    "VerticalTee"};
        case MEPObjectType_Conduit:
            return {"Conduit", "Bend", "Tee", "Cross", "Transition", "Union"};
        default:
            return {};
    }
}

web::json::value NodeFrame(const std::wstring& id, const std::wstring& text, const std::wstring& groupName,
                           std::int64_t createTime) {
    web::json::value node = web::json::value::object();
    Set(node, "ID", Text(id));
    Set(node, "text", Text(text));
    Set(node, "groupName", Text(groupName));
    Set(node, "CreateTime", CreateTime(createTime));
    Set(node, "nodeID", Text(L""));
    Set(node, "tableName", Text(L""));
    Set(node, "order", Number(0));
    Set(node, "display", Number(1));
    Set(node, "Nodes", Text(L"[]"));
    Set(node, "Children", Text(L"[]"));
    Set(node, "content", web::json::value::object());
    Set(node, "parentID", Text(L""));
    return node;
}

}  // namespace

SyncTest::SyncTest()
    : m_localPath(m_dir.WFile("local.zset")),
      m_appliedPath(m_dir.WFile("applied.zset")),
      m_ddtPath(duvo::DataSetFilePath::DUVODDTFilePath) {}

bool SyncTest::InSession(const std::wstring& path, const std::function<void(CTabula&)>& fn) const {
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, true, true)) return false;
    fn(tb);
    return tb.closeDatabase();
}

RecordSnapshot SyncTest::Snapshot(const std::wstring& path, const char* classCode, const std::wstring& id) const {
    RecordSnapshot snapshot;
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return snapshot;
    if (tb.fetchEqualRec(classCode, id)) {
        for (const auto& [field, type] : DeclaredFields(m_ddtPath, classCode)) {
            if (tb.hasField(field)) snapshot[field] = FieldText(tb, field, type);
        }
    }
    tb.closeDatabase();
    return snapshot;
}

std::vector<std::wstring> SyncTest::Ids(const std::wstring& path, const char* classCode) const {
    std::vector<std::wstring> ids;
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return ids;
    for (bool more = tb.fetchFirstMember(classCode); more; more = tb.fetchNextMember()) {
        std::wstring id;
        tb.getObjId(id);
        ids.push_back(id);
    }
    tb.closeDatabase();
    return ids;
}

bool SyncTest::Exists(const std::wstring& path, const char* classCode, const std::wstring& id) const {
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return false;
    const bool found = tb.existRec(classCode, id);
    tb.closeDatabase();
    return found;
}

std::wstring SnapshotText(const RecordSnapshot& snapshot, short field) {
    const auto found = snapshot.find(field);
    if (found == snapshot.end() || found->second.rfind("text:", 0) != 0) return {};
    return tesk::StringUtil::FromUtf8(found->second.substr(5));
}

RecordSnapshot Without(RecordSnapshot from, std::initializer_list<short> fields) {
    for (short field : fields) from.erase(field);
    return from;
}

web::json::value Text(const std::wstring& text) {
    return web::json::value::string(tesk::StringUtil::ToUtf8(text));
}

web::json::value Parse(const std::string& text) {
    return web::json::value::parse(text);
}

web::json::value OverTheWire(const web::json::value& row) {
    return web::json::value::parse(row.serialize());
}

web::json::value With(web::json::value object, const std::string& key, const web::json::value& value) {
    object[key] = value;
    return object;
}

web::json::value WithoutKey(web::json::value object, const std::string& key) {
    object.erase(key);
    return object;
}

web::json::value Table(const std::string& table, const std::vector<web::json::value>& rows) {
    web::json::value array = web::json::value::array(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) array[i] = rows[i];
    web::json::value object = web::json::value::object();
    object[table] = array;
    return object;
}

web::json::value SystemTypeRowOf(const IProjectSettingSystemType& systemType) {
    web::json::value row = web::json::value::object();
    Set(row, "ID", Text(systemType.GetId()));
    Set(row, "code", Text(systemType.GetCode()));
    Set(row, "description", Text(systemType.GetDescription()));
    Set(row, "systemType", Text(systemType.GetName()));
    Set(row, "systemCategory", Number(systemType.GetClassification()));
    Set(row, "CreateTime", CreateTime(systemType.GetCreateTime()));
    const DuvoProjectSettingMEPObjectType type = systemType.GetMEPType();
    if (type == MEPObjectType_Pipe || type == MEPObjectType_Duct) {
        std::vector<std::wstring> ids;
        for (const auto* serie : systemType.GetSystemMaterialSerieList()) ids.push_back(serie->GetId());
        Set(row, "fittingIds", Texts(ids));
    }
    if (type == MEPObjectType_ElectricalSystemType) {
        std::vector<std::wstring> ids;
        for (const auto& [name, module] : systemType.GetCableSpecTypeList()) ids.push_back(module->GetId());
        Set(row, "bindIDs", Texts(ids));
    }
    return row;
}

web::json::value MaterialSerieRowOf(const IProjectSettingMEPMaterialSerie& serie) {
    const DuvoProjectSettingMEPObjectType type = serie.GetMEPType();
    const IProjectSettingSizeModule* module = serie.GetSizeModule();
    const IProjectSettingMEPMaterialSerieGroup* group = serie.GetSerieGroup();
    const IProjectSettingConnectionSerie* connection = serie.GetConnectionSerie();
    web::json::value row = web::json::value::object();
    Set(row, "ID", Text(serie.GetId()));
    Set(row, "name", Text(serie.GetName()));
    Set(row, "CreateTime", CreateTime(serie.GetCreateTime()));
    if (type == MEPObjectType_Pipe || type == MEPObjectType_Duct) {
        Set(row, "connective", Number(connection ? connection->GetConnectionType() : -1));
        Set(row, "minSize", web::json::value::number(serie.GetMinSize()));
        Set(row, "maxSize", web::json::value::number(serie.GetMaxSize()));
        Set(row, "preferredConnect", Number(serie.GetJunctionType()));
        Set(row, "PipeSegmentId", Text(module ? module->GetId() : L""));
        Set(row, "parentID", Text(group ? group->GetId() : L""));
    }
    if (type == MEPObjectType_Conduit) Set(row, "parentID", Text(module ? module->GetId() : L""));
    if (type == MEPObjectType_CableTray) Set(row, "type", Number(serie.GetTrayShape()));
    for (const char* key : DefaultArrays(type)) Set(row, key, web::json::value::array());
    if (!connection) return row;
    for (const IDuvoProjectSettingFittingComponentConst& fitting : connection->GetProducts()) {
        const wchar_t* key = FittingKey(type, fitting.m_ruleGroupType);
        if (!key || !fitting.m_pComponent) continue;
        web::json::value item = web::json::value::object();
        Set(item, "id", Text(fitting.m_pComponent->GetId()));
        Set(item, "version", Number(0));
        Set(item, "categoryCode", Text(fitting.m_pComponent->GetCategoryCode()));
        Set(item, "FittingPartType", Number(fitting.m_partType));
        Set(item, "min", web::json::value::number(fitting.m_min));
        Set(item, "max", web::json::value::number(fitting.m_max));
        Set(item, "publicComponentId", Text(L"0"));
        web::json::value& array = row[tesk::StringUtil::ToUtf8(key)];
        if (!array.is_array()) array = web::json::value::array();
        array[array.size()] = item;
    }
    return row;
}

web::json::value MaterialNodeOf(const IProjectSettingMaterial& material, const std::wstring& groupName) {
    return NodeFrame(material.GetId(), material.GetName(), groupName, material.GetCreateTime());
}

web::json::value SerieGroupNodeOf(const IProjectSettingMEPMaterialSerieGroup& group, const std::wstring& groupName) {
    return NodeFrame(group.GetId(), group.GetName(), groupName, group.GetCreateTime());
}

web::json::value SizeModuleNodeOf(const IProjectSettingSizeModule& module, const std::wstring& groupName) {
    const DuvoProjectSettingMEPObjectType type = module.GetMEPType();
    const IProjectSettingMaterial* material = module.GetMaterial();
    web::json::value node =
        NodeFrame(module.GetId(), type == MEPObjectType_Cable ? module.GetCableSpecTypeName() : module.GetName(),
                  groupName, module.GetCreateTime());
    Set(node, "parentID", Text(material ? material->GetId() : L""));
    web::json::value content = web::json::value::object();
    web::json::value sizes = web::json::value::array();
    std::size_t at = 0;
    switch (type) {
        case MEPObjectType_Pipe:
            Set(content, "roughness", web::json::value::number(R4(module.GetRoughness())));
            for (const ProjectSettingPipeSize& s : module.GetPipeSizeList()) {
                web::json::value item = web::json::value::object();
                Set(item, "DN", web::json::value::number(R3d(s.DN)));
                Set(item, "OD", web::json::value::number(R3d(s.OD)));
                Set(item, "ID", web::json::value::number(R3d(s.ID)));
                Set(item, "Thickness", web::json::value::number(R3d(s.Thickness)));
                sizes[at++] = item;
            }
            break;
        case MEPObjectType_Duct:
            Set(content, "shape", Number(module.GetDuctShape()));
            Set(content, "series", Text(material ? material->GetName() : L""));
            Set(content, "systemPress", Number(module.GetPressureGrade()));
            for (const ProjectSettingDuctSize& s : module.GetDuctSizeList()) {
                web::json::value item = web::json::value::object();
                Set(item, "Size", web::json::value::number(R3s(s.Size)));
                Set(item, "Thickness", web::json::value::number(R3s(s.Thickness)));
                sizes[at++] = item;
            }
            break;
        case MEPObjectType_CableTray:
            Set(content, "type", Number(module.GetCableTrayShape()));
            for (const ProjectSettingDuctSize& s : module.GetDuctSizeList()) {
                web::json::value item = web::json::value::object();
                Set(item, "Size", web::json::value::number(R3d(s.Size)));
                sizes[at++] = item;
            }
            break;
        case MEPObjectType_Conduit:
            for (const ProjectSettingPipeSize& s : module.GetPipeSizeList()) {
                web::json::value item = web::json::value::object();
                Set(item, "DN", Number(static_cast<std::int32_t>(s.DN)));
                Set(item, "OD", web::json::value::number(R3d(s.OD)));
                Set(item, "ID", web::json::value::number(R3d(s.ID)));
                sizes[at++] = item;
            }
            break;
        case MEPObjectType_Cable:
            Set(content, "series", Number(module.GetCableMaterial()));
            Set(content, "currentUseTemperature", Number(module.GetCableEnvironmentTemperature()));
            for (const ProjectSettingCableSpec& s : module.GetCableSpecificationList()) {
                web::json::value item = web::json::value::object();
                Set(item, "area", Text(s.area));
                Set(item, "current", Number(s.current));
                Set(item, "temperature", Number(s.temperature));
                sizes[at++] = item;
            }
            break;
        default:
            break;
    }
    Set(content, "sizeList", sizes);
    Set(node, "content", content);
    return node;
}

}  // namespace duvo::test
