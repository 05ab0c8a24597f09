// Row rules of the service's tables.
#include "CloudTables.h"

#include <array>
#include <vector>

namespace duvo::cloud {

// The JSON type a member must have. ArrayOrNull accepts an explicit null, but CheckRow still wants
// the member to be there.
enum class FieldKind { Text, Number, Array, Object, ArrayOrNull };

struct RequiredField {
    const char* key;
    FieldKind kind;
};

// The three list uses build on each other, each allowing what the one before allows and more;
// Combination stands apart and is no list table.
enum class TableUse { List, ListAndPatch, ListPatchAndRecovery, Combination };

// Declared outside the unnamed namespace because the header forward-declares it and hands out
// pointers to it.
struct TableRule {
    std::string name;
    TableUse use;
    // Member that identifies a row; CheckRow demands a text that is not empty.
    const char* idKey;
    const char* nameKey;  // nullptr: rows of the table have no name to keep unique
    // Members a row must have; others are let through unchecked. A nameKey has to be listed here
    // as Text, because NameOfRow reads it as a string without testing.
    std::vector<RequiredField> fields;
};

namespace {

using FK = FieldKind;

// Electrical system types need bindIDs where the others need CreateTime; the rest is shared.
std::vector<RequiredField> SystemTypeFields(bool electrical) {
    std::vector<RequiredField> fields = {
        {"systemType", FK::Text}, {"code", FK::Text}, {"description", FK::Text}, {"systemCategory", FK::Number}};
    if (electrical) {
        fields.push_back({"bindIDs", FK::ArrayOrNull});
    } else {
        fields.push_back({"CreateTime", FK::Number});
    }
    return fields;
}

std::vector<RequiredField> SerieFields() {
    return {{"name", FK::Text}, {"CreateTime", FK::Number}};
}

// NameOfRow reads groupName and content of these rows directly, so both must stay required.
std::vector<RequiredField> ConfigTreeFields() {
    return {{"groupName", FK::Text},
            {"text", FK::Text},
            {"parentID", FK::Text},
            {"CreateTime", FK::Number},
            {"content", FK::Object}};
}

std::vector<RequiredField> CircuitTemplateFields() {
    std::vector<RequiredField> fields;
    for (const char* key : {"SystemClassification", "Phase", "ConduitSizeDN", "IsApply"}) {
        // RequiredField keeps only the pointer, which is fine for string literals; a key built at
        // run time would dangle.
        fields.push_back({key, FK::Number});
    }
    for (const char* key :
         {"SystemTypeId", "SwitchComponentId1", "SwitchComponentId2", "SwitchComponentId3", "SwitchComponentType1",
          "SwitchComponentType2", "SwitchComponentType3", "ProtectionMaterial", "WireType", "WireSpec", "WireCountStr",
          "ConduitType", "LayingMode"}) {
        fields.push_back({key, FK::Text});
    }
    return fields;
}

// Only the type of List is checked, not its elements.
std::vector<RequiredField> SpacingCombinationFields() {
    return {{"Name", FK::Text}, {"Spacing", FK::Number}, {"List", FK::Array}};
}

std::vector<RequiredField> AirTerminalCombinationFields() {
    std::vector<RequiredField> fields = {{"Name", FK::Text}};
    for (const char* key :
         {"EquipmentComponentId", "EquipmentComponentTypeId", "EquipmentCategoryStandardCode",
          "SupplyAirTerminalComponentId", "SupplyAirTerminalComponentTypeId", "AirTerminalCategoryStandardCode",
          "ReturnAirTerminalComponentId", "ReturnAirTerminalComponentTypeId", "SupplySystemTypeId", "SupplyDuctTypeId",
          "ReturnSystemTypeId", "ReturnDuctTypeId"}) {
        fields.push_back({key, FK::Text});
    }
    for (const char* key : {"SupplyAirTerminalDist1", "SupplyAirTerminalDist2", "SupplyAirTerminalNumber",
                            "SupplyHoseLength", "ReturnHoseLength"}) {
        fields.push_back({key, FK::Number});
    }
    return fields;
}

// Built once on first use and constant afterwards, so the pointers FindTable returns stay valid
// while the program runs.
const std::vector<TableRule>& Tables() {
    static const std::vector<TableRule> tables = [] {
        std::vector<TableRule> t;
        for (const char* name : {"PipeSystemType", "HVACPipeSystemType", "DuctSystemType"}) {
            t.push_back({name, TableUse::ListPatchAndRecovery, "ID", "systemType", SystemTypeFields(false)});
        }
        t.push_back(
            {"ElectricalSystemType", TableUse::ListPatchAndRecovery, "ID", "systemType", SystemTypeFields(true)});
        for (const char* name :
             {"PipeType", "HVACPipeType", "DuctType", "CableTrayFittingsType", "ConduitFittingsType"}) {
            t.push_back({name, TableUse::ListAndPatch, "ID", "name", SerieFields()});
        }
        t.push_back({"ConfigTree", TableUse::ListAndPatch, "ID", "text", ConfigTreeFields()});
        t.push_back({"CircuitTemplate", TableUse::List, "ID", nullptr, CircuitTemplateFields()});
        // The file name serves as the row's id, which is why CheckRow also puts it through
        // IsPlainFileName.
        t.push_back({"BinaryTable", TableUse::List, "fileName", nullptr, {{"length", FK::Number}, {"data", FK::Text}}});
        for (const char* code : {"16353515", "16302510"}) {
            t.push_back(
                {std::string("Combination_") + code, TableUse::Combination, "ID", "Name", SpacingCombinationFields()});
        }
        for (const char* code : {"16352020", "16352030"}) {
            t.push_back({std::string("Combination_") + code, TableUse::Combination, "ID", "Name",
                         AirTerminalCombinationFields()});
        }
        return t;
    }();
    return tables;
}

// Compared letter by letter, case included, with the groupName of a row; a changed spelling here
// would reject rows that use the present one.
constexpr std::array<const char*, 9> kConfigTreeGroups = {"MaterialSeries",   "HVACMaterialSeries", "ductSeriesType",
                                                          "electricWireType", "electricLinePipe",   "cableTray",
                                                          "pipeFittingGroup", "havcFittingGroup",   "ductFittingGroup"};

bool IsConfigTreeGroup(const std::string& group) {
    for (const char* known : kConfigTreeGroups) {
        if (group == known) return true;
    }
    return false;
}

bool FitsKind(const web::json::value& value, FieldKind kind) {
    switch (kind) {
        case FK::Text:
            return value.is_string();
        case FK::Number:
            return value.is_number();
        case FK::Array:
            return value.is_array();
        case FK::Object:
            return value.is_object();
        case FK::ArrayOrNull:
            return value.is_array() || value.is_null();
    }
    // Reached only by a value outside the enumerators.
    return false;
}

}  // namespace

// Finds combination tables as well, so a caller that wants a list table has to ask IsListTable
// too. Names match exactly.
const TableRule* FindTable(const std::string& name) {
    for (const TableRule& rule : Tables()) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

// Code "16352020" looks up "Combination_16352020"; a code without a table gives nullptr.
const TableRule* FindCombinationTable(const std::string& categoryCode) {
    const TableRule* rule = FindTable("Combination_" + categoryCode);
    return rule != nullptr && rule->use == TableUse::Combination ? rule : nullptr;
}

std::string TableName(const TableRule& rule) {
    return rule.name;
}

// Wider than IsPatchTable: CircuitTemplate and BinaryTable pass here but not there.
bool IsListTable(const TableRule& rule) {
    return rule.use != TableUse::Combination;
}

bool IsPatchTable(const TableRule& rule) {
    return rule.use == TableUse::ListAndPatch || rule.use == TableUse::ListPatchAndRecovery;
}

bool IsRecoveryTable(const TableRule& rule) {
    return rule.use == TableUse::ListPatchAndRecovery;
}

// Refuses "a/b", "a\b" and "C:a" on every platform, while "a.b" and "..a" pass.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The zero byte needs a search of its own, since the C string of separators ends at its first
    // zero.
    return name.find_first_of("\\/:") == std::string::npos && name.find('\0') == std::string::npos;
}

// Reports the first failure only. The id is checked before the fields because later messages quote
// it.
std::optional<std::string> CheckRow(const TableRule& rule, const web::json::value& row) {
    if (!row.is_object()) return "a row of " + rule.name + " is not an object";
    const web::json::object& object = row.as_object();
    const auto id = object.find(rule.idKey);
    if (id == object.end() || !id->second.is_string() || id->second.as_string().empty()) {
        return "a row of " + rule.name + " has no \"" + rule.idKey + "\" text";
    }
    if (rule.name == "BinaryTable" && !IsPlainFileName(id->second.as_string())) {
        return "a file row names no plain file";
    }
    for (const RequiredField& field : rule.fields) {
        const auto member = object.find(field.key);
        if (member == object.end() || !FitsKind(member->second, field.kind)) {
            return "row " + id->second.as_string() + " of " + rule.name + ": \"" + field.key +
                   "\" missing or of the wrong kind";
        }
    }
    // Runs after the field loop, which has shown that groupName is there and is text; at and
    // as_string would throw otherwise.
    if (rule.name == "ConfigTree" && !IsConfigTreeGroup(object.at("groupName").as_string())) {
        return "node " + id->second.as_string() + " names no configuration-tree group";
    }
    return std::nullopt;
}

// Needs a row that passed CheckRow, as at and as_string throw when the id is missing or no text.
std::string RowId(const TableRule& rule, const web::json::value& row) {
    return row.at(rule.idKey).as_string();
}

// The kind is the table name, except in ConfigTree, where it comes from the group. Under
// "cableTray", a node with a sizeList gets "cableTray/sizes" and one without gets
// "cableTray/items", so equal texts in the two do not clash. The parent node plays no part: equal
// texts under different parents have the same name.
std::optional<RowName> NameOfRow(const TableRule& rule, const web::json::value& row) {
    if (rule.nameKey == nullptr) return std::nullopt;
    RowName name{rule.name, row.at(rule.nameKey).as_string()};
    if (rule.name == "ConfigTree") {
        // Materials and pipe size modules share a group; a size module carries a size list.
        const web::json::value& content = row.at("content");
        // Only the presence of sizeList counts; an empty list still makes a size module.
        const bool sizeModule = content.is_object() && content.has_field("sizeList");
        name.kind = row.at("groupName").as_string() + (sizeModule ? "/sizes" : "/items");
    }
    return name;
}

}  // namespace duvo::cloud
