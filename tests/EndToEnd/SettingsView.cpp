/*
 * Turns the settings of a dataset into text lines and compares two such sets of lines.
 * ReadSettingsView walks the table ids and hands each to TableLines, which finds the container
 * that answers for the id and renders its settings with the matching line function, built on Line.
 * The lines of a table are sorted before they are stored, and Differences relies on that order for
 * its binary search. IdsOf relies on another rule: a setting whose id should be found has "id" as
 * the first field of its line. A field added to a line function therefore takes part in the
 * comparison at once.
 */
#include "SettingsView.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IDuvoProjectSettingComponent.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// One setting as "field=value" pairs split by '|'.
class Line {
public:
    Line& operator()(const char* field, const std::wstring& value) {
        return Add(field, tesk::StringUtil::ToUtf8(value));
    }
    Line& operator()(const char* field, const wchar_t* value) { return (*this)(field, std::wstring(value)); }
    // Nine significant digits hide the noise of a stored double: 0.1 + 0.2 and 0.3 both give
    // "0.3", so they compare equal as text. The longest result of this format fits well inside the
    // 32 characters.
    Line& operator()(const char* field, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", value);
        return Add(field, text);
    }
    Line& operator()(const char* field, long long value) { return Add(field, std::to_string(value)); }
    // The separator goes in front of a field once something has been written, so a line neither
    // starts nor ends with '|'. Values go in unescaped, which lets a whole rendered line be nested
    // as the value of one field.
    Line& Add(const char* field, const std::string& value) {
        m_text << (m_text.tellp() > 0 ? "|" : "") << field << '=' << value;
        return *this;
    }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

// Picks the overload for integers and enums: an int passed to Line directly would convert equally
// well to double and to long long, and the call would be ambiguous.
long long N(long long value) {
    return value;
}

// The chain runs on a temporary Line, which lives until the end of the full expression; Text()
// returns its own string, so nothing refers to the temporary afterwards.
std::string MaterialLine(const IProjectSettingMaterial& m) {
    return Line()("id", m.GetId())("name", m.GetName())("type", N(m.GetMEPType()))(
               "discipline", N(m.GetDisciplineId()))("created", N(m.GetCreateTime()))
        .Text();
}

std::string GroupLine(const IProjectSettingMEPMaterialSerieGroup& g) {
    return Line()("group", g.GetId())("name", g.GetName())("type", N(g.GetMEPType()))(
               "discipline", N(g.GetDisciplineId()))("created", N(g.GetCreateTime()))
        .Text();
}

// The pipe, duct and cable lists are written whatever the type of the module, so rows in a list
// that does not belong to the type still show up as a difference. Rows keep the order of their
// list, and the same sizes in another order make another line.
std::string SizeModuleLine(const IProjectSettingSizeModule& m) {
    Line line;
    line("id", m.GetId())("name", m.GetName())("type", N(m.GetMEPType()))("discipline", N(m.GetDisciplineId()))(
        "created", N(m.GetCreateTime()))("shape", N(m.GetDuctShape()))("roughness", m.GetRoughness())(
        "pressure", N(m.GetPressureGrade()))("tray", N(m.GetCableTrayShape()))("cable", m.GetCableSpecTypeName())(
        "cableMaterial", N(m.GetCableMaterial()))("temperature", N(m.GetCableEnvironmentTemperature()));
    // The material is written out in full and not just by id, as in
    // "material=id=M1|name=Steel|...", so a change inside it changes the module's line too. A
    // module without material has no such field.
    if (const IProjectSettingMaterial* material = m.GetMaterial()) line.Add("material", MaterialLine(*material));
    for (const auto& s : m.GetPipeSizeList()) line("pipe", s.ID)("od", s.OD)("dn", s.DN)("t", s.Thickness);
    for (const auto& s : m.GetDuctSizeList()) line("duct", s.Size)("t", s.Thickness);
    for (const auto& s : m.GetCableSpecificationList())
        line("spec", s.area)("current", N(s.current))("at", N(s.temperature));
    return line.Text();
}

// Without its id, which the cloud does not carry; the connector type travels
// only with pipe and duct series.
std::string ConnectionLine(const IProjectSettingConnectionSerie& c, bool withConnector) {
    Line line;
    line("object", N(c.GetObjectType()));
    if (withConnector) line("connector", N(c.GetConnectionType()));
    // Fittings stay in list order, as their sequence is part of what is compared. A fitting
    // without component gets "?" in place of an id, so it still counts and its part, rule and
    // range are compared.
    for (const auto& f : c.GetProducts()) {
        line("fitting", f.m_pComponent ? f.m_pComponent->GetId() : L"?")("part", N(f.m_partType))(
            "rule", N(f.m_ruleGroupType))("min", f.m_min)("max", f.m_max);
    }
    return line.Text();
}

// Asked both for a connection nested in a serie, with the type of the serie, and for the rows of a
// connection table, with the object type of the connection itself. A type added here changes both
// kinds of line.
bool CarriesConnector(DuvoProjectSettingMEPObjectType type) {
    return type == MEPObjectType_Pipe || type == MEPObjectType_Duct;
}

std::string SerieLine(const IProjectSettingMEPMaterialSerie& s) {
    Line line;
    line("id", s.GetId())("name", s.GetName())("type", N(s.GetMEPType()))("discipline", N(s.GetDisciplineId()))(
        "created", N(s.GetCreateTime()))("min", s.GetMinSize())("max", s.GetMaxSize())("junction",
                                                                                       N(s.GetJunctionType()));
    // Group and module appear by id alone, since their content has lines of its own in the view.
    // The connection has no id that could be compared between files, so its content is nested here
    // instead.
    if (const auto* group = s.GetSerieGroup()) line("group", group->GetId());
    if (const auto* module = s.GetSizeModule()) line("module", module->GetId());
    if (const auto* connection = s.GetConnectionSerie())
        line.Add("connection", ConnectionLine(*connection, CarriesConnector(s.GetMEPType())));
    return line.Text();
}

std::string SystemTypeLine(const IProjectSettingSystemType& s) {
    Line line;
    line("id", s.GetId())("name", s.GetName())("code", s.GetCode())("description", s.GetDescription())(
        "created", N(s.GetCreateTime()))("type", N(s.GetMEPType()))("discipline", N(s.GetDisciplineId()))(
        "classification", N(s.GetClassification()));
    // The series ids are sorted first, so two system types that list the same series in another
    // order give the same line: B, A and A, B both end as "serie=A|serie=B". The cable types below
    // keep the order in which they are read.
    std::vector<std::wstring> series;
    for (const auto* serie : s.GetSystemMaterialSerieList()) series.push_back(serie->GetId());
    std::sort(series.begin(), series.end());
    for (const auto& id : series) line("serie", id);
    for (const auto& [name, module] : s.GetCableSpecTypeList()) line("cableType", name)("module", module->GetId());
    return line.Text();
}

std::string CircuitTemplateLine(const IDuvoProjectSettingCircuitTemplate& t) {
    Line line;
    line("id", t.GetId())("apply", N(t.GetIsApply()))("systemType", t.GetSystemTypeId())(
        "systemTypeName", t.GetSystemTypeName())("classification", N(t.GetSystemClassification()));
    // Each of the three switch positions is written, with its index given by place alone: the
    // first "switch" field is position 0. Skipping one would make the later positions read as
    // earlier ones.
    for (int i = 0; i < 3; ++i) {
        line("switch", t.GetSwitchComponentId(i))("switchType", t.GetSwitchComponentTypeId(i))(
            "switchTypeName", t.GetSwitchComponentTypeName(i));
    }
    line("phase", N(t.GetPhase()))("fire", t.GetFireProtectionMaterial())("wireType", t.GetWireTypeId())(
        "wireTypeName", t.GetWireTypeName())("wireSpec", t.GetWireSpec())("wireCount", t.GetWireCount())(
        "conduitType", t.GetConduitTypeId())("conduitTypeName", t.GetConduitTypeName())("dn", N(t.GetConduitSizeDn()))(
        "laying", t.GetLayingMode());
    return line.Text();
}

// Lists hold pointers and the line functions take references, so each entry is dereferenced here
// and must not be null.
template <class List, class Render>
void AddLines(std::vector<std::string>& lines, const List& list, Render render) {
    for (const auto* item : list) lines.push_back(render(*item));
}

// The kind of a table is not looked up but probed: the first getter that returns a container for
// the id decides how its settings are rendered. An id that no branch takes gives an empty list,
// which the caller leaves out of the view.
std::vector<std::string> TableLines(IDuvoDataset& dataset, DuvoProjectSettingTableId id) {
    std::vector<std::string> lines;
    if (auto* systemTypes = dataset.GetSystemTypeData(id)) {
        AddLines(lines, systemTypes->GetSystemTypeList(), SystemTypeLine);
    } else if (auto* connections = dataset.GetConnectionSerieData(id)) {
        // Wrapped in a lambda because ConnectionLine needs a second argument, taken here from the
        // connection's own object type.
        AddLines(lines, connections->GetConnectionSerieList(), [](const IProjectSettingConnectionSerie& c) {
            return ConnectionLine(c, CarriesConnector(c.GetObjectType()));
        });
    } else if (auto* modules = dataset.GetSizeModuleData(id)) {
        AddLines(lines, modules->GetSizeList(), SizeModuleLine);
    } else if (auto* materials = dataset.GetMaterialData(id)) {
        AddLines(lines, materials->GetMaterialList(), MaterialLine);
    } else if (auto* series = dataset.GetMEPMaterialSerieData(id)) {
        // Series and their groups share one table, so both go into the same list. After sorting
        // the groups come first, as "group=" sorts before "id=".
        AddLines(lines, series->GetSerieList(), SerieLine);
        AddLines(lines, series->GetSerieGroupList(), GroupLine);
    } else if (id == TableId_CircuitTemplate) {
        // The circuit template getter takes no table id, so this table is recognised by its id and
        // collected explicitly before its container is read.
        dataset.CollectData(false, {id});
        AddLines(lines, dataset.GetCircuitTemplateData()->GetCircuitTemplateList(), CircuitTemplateLine);
    }
    // Sorting makes the result independent of the order in which the container lists its settings,
    // and Differences searches these lines by bisection.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

SettingsView ReadSettingsView(IDuvoDataset& dataset) {
    SettingsView view;
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        std::vector<std::string> lines = TableLines(dataset, static_cast<DuvoProjectSettingTableId>(raw));
        // A table without settings gets no key, so an empty table and one that no branch reads
        // look the same, and two views can be compared with == directly.
        if (!lines.empty()) view[raw] = std::move(lines);
    }
    return view;
}

// A changed setting appears twice, once per side: "id=1|name=x" against "id=1|name=y" gives one
// entry for each view. Entries of the first view come before those of the second, by ascending
// table id within each.
std::vector<std::string> Differences(const SettingsView& first, const std::string& firstName,
                                     const SettingsView& second, const std::string& secondName) {
    std::vector<std::string> differences;
    const auto onlyIn = [&differences](const SettingsView& in, const std::string& name, const SettingsView& other) {
        for (const auto& [table, lines] : in) {
            const auto found = other.find(table);
            for (const std::string& line : lines) {
                // A table missing from the other view makes all its lines differences; otherwise
                // the search needs the other view's lines sorted, as ReadSettingsView leaves them.
                if (found == other.end() || !std::binary_search(found->second.begin(), found->second.end(), line))
                    differences.push_back("table " + std::to_string(table) + ", only in " + name + ": " + line);
            }
        }
    };
    onlyIn(first, firstName, second);
    onlyIn(second, secondName, first);
    return differences;
}

// Lines that do not start with "id=" are passed over, which leaves out serie groups and connection
// series. Line order is not quite id order: the '|' after the id takes part in the sort, so "A1|"
// comes before "A|".
std::vector<std::string> IdsOf(const SettingsView& view, DuvoProjectSettingTableId table) {
    std::vector<std::string> ids;
    const auto found = view.find(table);
    if (found == view.end()) return ids;
    for (const std::string& line : found->second) {
        if (line.rfind("id=", 0) != 0) continue;
        // The length is the position of the first '|' less the three characters of "id=": for
        // "id=e2e-st-duct|name=..." that is 14 - 3 = 11. Ids nested further along the line are
        // never reached.
        ids.push_back(line.substr(3, line.find('|') - 3));
    }
    return ids;
}

}  // namespace duvo::test
