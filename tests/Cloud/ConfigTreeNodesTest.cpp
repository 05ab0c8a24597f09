// Configuration-tree nodes of materials, serie groups and size modules, compared as the service parses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CloudSettingSeeds.h"
#include "MepProjectSettingHttpEncoders.h"
#include "Recorders.h"

namespace duvo::test {
namespace {

using ModuleHandle = tesk::OwnerPtr<IProjectSettingSizeModule>;

// The node frame around a content and parent, for the expected texts.
std::string Node(const std::string& id, const std::string& text, const std::string& group, const std::string& time,
                 const std::string& content, const std::string& parentId) {
    // The texts are put in without escaping, and time and content without quotes, so content must
    // be JSON itself. Nodes and Children are texts holding "[]", not arrays.
    return R"({"ID":")" + id + R"(","text":")" + text + R"(","groupName":")" + group + R"(","CreateTime":)" + time +
           R"(,"nodeID":"","tableName":"","order":0,"display":1,"Nodes":"[]","Children":"[]","content":)" + content +
           R"(,"parentID":")" + parentId + R"("})";
}

// The double a single-precision value widens to, as the serialiser writes it.
std::string Widened(float value) {
    // 17 significant digits identify a double exactly. 0.8f becomes 0.80000001192092896, because
    // widening keeps the rounding error of the float.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

// The group is the one passed in, not one worked out from the setting: m-2 is an HVAC duct
// material and still goes under MaterialSeries. A create time below zero is sent as 0, as the -9
// shows.
TEST(ConfigTreeNodes, MaterialsAndSerieGroupsCarryAnEmptyContent) {
    const web::json::value materials =
        GetCreatedOrEditedMateriaListJasonValue(
            false, true, L"MaterialSeries",
            ListOf(Material(L"m-1", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1700000000001),
                   Material(L"m-2", L"钢", MEPObjectType_Duct, MEPDiscipline_HVAC, -9)))
            .at("rows");
    // Fatal, as the nodes are taken by index below.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(Wire(materials.at(0)), Json(Node("m-1", "PPR", "MaterialSeries", "1700000000001", "{}", "")));
    EXPECT_EQ(Wire(materials.at(1)), Json(Node("m-2", "钢", "MaterialSeries", "0", "{}", "")));

    const web::json::value groups =
        GetCreatedOrEditedMaterieSerieGroupJasonValue(
            false, true, L"havcFittingGroup",
            ListOf(SerieGroup(L"g-1", L"空调水", MEPObjectType_Pipe, MEPDiscipline_HVAC, 3)))
            .at("rows");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Wire(groups.at(0)), Json(Node("g-1", "空调水", "havcFittingGroup", "3", "{}", "")));
}

// A module to encode and the node expected of it. The module is made by a function because its
// handle is moved into the encoder's list.
struct ModuleCase {
    const char* name;
    // The number handed to the encoder, which picks the form of the content. The module's own type
    // does not: the last case passes 7 with a pipe module and gets null.
    int kind;
    std::function<ModuleHandle()> make;
    std::string node;
};

// One case per kind, plus a second pipe and an unknown kind. A pipe size is written as inner
// diameter, outer diameter, nominal size and thickness, while the node lists DN first: {0.251,
// 114.3, 1.004, 3.2} becomes DN 1.004, OD 114.3, ID 0.251, Thickness 3.2.
std::vector<ModuleCase> ModuleCases() {
    return {
        {"pipe rounds its sizes to three decimals and its roughness to four", 1,
         [] {
             // Rounding takes the float error away: 0.251f is sent as 0.251. The thickness 0.0004
             // falls to 0 at three decimals, and the roughness 0.00026 rises to 0.0003 at four.
             auto module = SizeModule(L"sm-1", L"PPR S5", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 11);
             // The material's id becomes the node's parentID; modules without a material send an
             // empty one.
             module->SetMaterial(Material(L"m-1", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing));
             module->SetRoughness(0.00026);
             module->AddPipeSize({0.251f, 114.3f, 1.004f, 3.2f});
             module->AddPipeSize({20.0f, 25.0f, 20.0f, 0.0004f});
             return module;
         },
         Node("sm-1", "PPR S5", "MaterialSeries", "11",
              R"({"roughness":0.0003,"sizeList":[{"DN":1.004,"OD":114.3,"ID":0.251,"Thickness":3.2},
                  {"DN":20,"OD":25,"ID":20,"Thickness":0}]})",
              "m-1")},
        {"pipe roughness below half a step of the fourth decimal is cut", 1,
         [] {
             // The double nearest to 0.00015 lies slightly below it, so rounding to four decimals
             // gives 0.0001 and not 0.0002.
             auto module = SizeModule(L"sm-2", L"镀锌", MEPObjectType_Pipe, MEPDiscipline_HVAC);
             module->SetRoughness(0.00015);
             return module;
         },
         Node("sm-2", "镀锌", "HVACMaterialSeries", "0", R"({"roughness":0.0001,"sizeList":[]})", "")},
        {"duct sizes keep single-precision artefacts and name the material", 2,
         [] {
             // Unlike pipe sizes these are not rounded: 0.251f is sent as 0.25099998712539673.
             // 120.5 has an exact binary form and stays as it is. The series is the material's
             // name, while the parent is its id.
             auto module = SizeModule(L"sm-3", L"矩形风管", MEPObjectType_Duct, MEPDiscipline_HVAC);
             module->SetMaterial(Material(L"m-3", L"镀锌钢板", MEPObjectType_Duct, MEPDiscipline_HVAC));
             module->SetDuctShape(SectionType_Rectangular);
             module->SetPressureGrade(PressureGrade_High);
             module->AddDuctSize({120.5f, 0.8f});
             module->AddDuctSize({0.251f, 1.004f});
             return module;
         },
         Node("sm-3", "矩形风管", "ductSeriesType", "0",
              R"({"shape":1,"series":"镀锌钢板","systemPress":3,"sizeList":[{"Size":120.5,"Thickness":)" +
                  Widened(0.8f) + R"(},{"Size":)" + Widened(0.251f) + R"(,"Thickness":)" + Widened(1.004f) + "}]}",
              "m-3")},
        {"cable tray sends sizes only", 3,
         [] {
             // Sizes are rounded to three decimals, so 200.0004 gives 200, and the thickness
             // beside them is dropped. The upper limit 2147483.647 is the largest signed 32-bit
             // integer, counted in thousandths.
             auto module = SizeModule(L"sm-4", L"槽式", MEPObjectType_CableTray, MEPDiscipline_Electrical);
             module->SetCableTrayShape(CableTrayShape_Tray);
             module->AddDuctSize({200.0004f, 1.5f});
             module->AddDuctSize({0.251f, 0.0f});
             // A damaged record's size saturates or goes as 0 instead of overflowing.
             module->AddDuctSize({3.0e9f, 0.0f});
             module->AddDuctSize({std::nanf(""), 0.0f});
             return module;
         },
         Node("sm-4", "槽式", "cableTray", "0",
              R"({"type":2,"sizeList":[{"Size":200},{"Size":0.251},{"Size":2147483.647},{"Size":0}]})", "")},
        {"conduit cuts its nominal size to a whole number and sends no thickness", 4,
         [] {
             // The nominal size 25.9 is cut to 25, not rounded to 26, while the inner diameter
             // keeps its decimal. The thickness 1.6 does not appear in the node.
             auto module = SizeModule(L"sm-5", L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical);
             module->AddPipeSize({21.2f, 25.0f, 25.9f, 1.6f});
             return module;
         },
         Node("sm-5", "JDG", "electricLinePipe", "0", R"({"sizeList":[{"DN":25,"OD":25,"ID":21.2}]})", "")},
        {"cable is known by its spec type name and sends every temperature", 5,
         [] {
             // The node's text is the spec type name YJV, not the module's own name as for the
             // other kinds.
             auto module = SizeModule(L"sm-6", L"YJV模块", MEPObjectType_Cable, MEPDiscipline_Electrical);
             std::wstring spec = L"YJV";
             module->SetCableSpecTypeName(spec);
             module->SetCableMaterial(CableMaterial_Aluminium);
             // The chosen temperature is sent beside the list and does not filter it: the entry
             // for 30 goes out too, so the area 2.5 appears twice with different currents.
             module->SetCableEnvironmentTemperature(EnvironmentTemperature_35);
             module->AddCableSpecification({L"2.5", 21, EnvironmentTemperature_30});
             module->AddCableSpecification({L"2.5", 19, EnvironmentTemperature_35});
             return module;
         },
         Node("sm-6", "YJV", "electricWireType", "0",
              R"({"series":1,"currentUseTemperature":3,"sizeList":[{"area":"2.5","current":21,"temperature":2},
                  {"area":"2.5","current":19,"temperature":3}]})",
              "")},
        {"an unknown kind leaves the content null", 7,
         [] { return SizeModule(L"sm-7", L"?", MEPObjectType_Pipe, MEPDiscipline_Plumbing); },
         Node("sm-7", "?", "MaterialSeries", "0", "null", "")},
    };
}

// Encodes one module at a time and compares the whole node, so an added or missing key fails as
// surely as a wrong value.
TEST(ConfigTreeNodes, EachSizeModuleCarriesTheSizeTableOfItsKind) {
    // Group by kind. Pipe modules outside plumbing are handled in the loop, and 7 borrows a group
    // because the encoder takes whichever it is given.
    const std::map<int, std::wstring> groups = {{1, L"MaterialSeries"},   {2, L"ductSeriesType"},
                                                {3, L"cableTray"},        {4, L"electricLinePipe"},
                                                {5, L"electricWireType"}, {7, L"MaterialSeries"}};
    for (const ModuleCase& c : ModuleCases()) {
        SCOPED_TRACE(c.name);
        ModuleHandle module = c.make();
        // Pipe modules share their group names with the materials of their discipline.
        const std::wstring group = c.kind == 1 && module->GetDisciplineId() != MEPDiscipline_Plumbing
                                       ? L"HVACMaterialSeries"
                                       : groups.at(c.kind);
        // The handle is moved away in this call, so the discipline has to be read before it, as
        // done for the group above.
        const web::json::value rows =
            GetCreatedOrEditedSizeModelListJasonValue(false, true, group, c.kind, ListOf(std::move(module))).at("rows");
        ASSERT_EQ(rows.size(), 1u);
        // Both sides have been through the parser, so a size held as the double 20.0 meets the 20
        // of the expected text as the same sort of number. On failure the raw row is printed.
        EXPECT_EQ(Wire(rows.at(0)), Json(c.node)) << rows.at(0).serialize();
    }
}

// The encoders skip a null entry with a warning and carry on with the next, which is why the null
// stands first in each list. The flags true and false give wrapped rows here; the tests above pass
// false and true and get bare ones.
TEST(ConfigTreeNodes, EditedNodesAreWrappedAndNullEntriesLeftOut) {
    // Encoding is kept in a function so that it runs inside the loop, where the recorder of its
    // own case is already listening.
    struct NullCase {
        const char* name;
        std::function<web::json::value()> encode;
        const wchar_t* warning;
    };
    const NullCase cases[] = {
        {"materials",
         [] {
             return GetCreatedOrEditedMateriaListJasonValue(
                 true, false, L"MaterialSeries",
                 ListOf(tesk::OwnerPtr<IProjectSettingMaterial>(),
                        Material(L"x", L"X", MEPObjectType_Pipe, MEPDiscipline_Plumbing)));
         },
         L"pMaterial为空"},
        {"serie groups",
         [] {
             return GetCreatedOrEditedMaterieSerieGroupJasonValue(
                 true, false, L"pipeFittingGroup",
                 ListOf(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>(),
                        SerieGroup(L"x", L"X", MEPObjectType_Pipe, MEPDiscipline_Plumbing)));
         },
         L"pGroup为空"},
        {"size modules",
         [] {
             return GetCreatedOrEditedSizeModelListJasonValue(
                 true, false, L"MaterialSeries", 1,
                 ListOf(ModuleHandle(), SizeModule(L"x", L"X", MEPObjectType_Pipe, MEPDiscipline_Plumbing)));
         },
         L"pSize为空！"},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the single warning expected below can't come from an
        // earlier one.
        RecordingScope recording;
        // Copies the rows out, since the encoded value they belong to is gone at the end of this
        // statement.
        const web::json::value rows = c.encode().at("rows");
        ASSERT_EQ(rows.size(), 1u);
        // The one row left is the valid setting. Its id is in the wrapper and again inside the
        // data, under the upper-case key.
        EXPECT_EQ(rows.at(0).at("id").as_string(), "x");
        EXPECT_EQ(rows.at(0).at("data").at("ID").as_string(), "x");
        EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{c.warning});
    }
}

}  // namespace
}  // namespace duvo::test
