// The patch builders: rows of changed settings and removed ids written into the
// lists of the upload patch, split by cloud table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CloudSettingSeeds.h"
#include "MepProjectSettingHttpEncoders.h"
#include "Recorders.h"

namespace duvo::test {
namespace {

// One shared instance is enough because these builders are called on a const client and write
// their results into the list and index passed in. It is created on the first call.
const DuvoProjectSettingHttpUtility& Client() {
    static const DuvoProjectSettingHttpUtility client;
    return client;
}

// The JSON library sorts members by name by default, so the expected lists in these tests are
// alphabetical and say nothing about the order in which tables were written.
std::vector<std::string> MemberNames(const web::json::value& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.as_object()) names.push_back(name);
    return names;
}

// The "ID" of every row (or the id text itself) of one array.
std::vector<std::string> Ids(const web::json::value& array) {
    std::vector<std::string> ids;
    // Patch rows are objects and removed ids are plain strings, so both kinds of array can be read
    // here. A null element has no "ID" and would throw, so arrays padded with nulls are checked in
    // another way.
    for (const web::json::value& element : array.as_array())
        ids.push_back(element.is_string() ? element.as_string() : element.at("ID").as_string());
    return ids;
}

// Type and discipline together choose the table. An electrical system type under HVAC lands in
// DuctSystemType, a pipe under HVAC in HVACPipeSystemType, and a duct under plumbing still in
// PipeSystemType.
TEST(CloudPatchBuilders, SystemTypesAndSeriesFillOneArrayPerTableInTheirTablesOrder) {
    RecordingScope recording;
    // Starts as JSON null; the first builder that has a row to write turns it into an object.
    web::json::value list;
    EXPECT_TRUE(Client().SendCreatedOrEditedSystemTypeList(
        list, L"proj-1",
        ListOf(SystemType(L"e-1", L"照明", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical),
               SystemType(L"d-1", L"送风", MEPObjectType_ElectricalSystemType, MEPDiscipline_HVAC),
               SystemType(L"p-1", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
               SystemType(L"h-1", L"冷冻水", MEPObjectType_Pipe, MEPDiscipline_HVAC),
               SystemType(L"p-2", L"排水", MEPObjectType_Duct, MEPDiscipline_Plumbing)),
        false, true));
    // Writes into the same list, and the system type tables from the first call must survive. Here
    // a pipe under the electrical discipline goes to HVACPipeType, while one under plumbing goes
    // to PipeType.
    EXPECT_TRUE(Client().SendCreatedOrEditedMEPMaterialSerieList(
        list, L"proj-1",
        ListOf(Serie(L"t-1", L"桥架", MEPObjectType_CableTray, MEPDiscipline_Electrical),
               Serie(L"c-1", L"线管", MEPObjectType_Conduit, MEPDiscipline_Electrical),
               Serie(L"hp-1", L"铜管", MEPObjectType_Pipe, MEPDiscipline_Electrical),
               Serie(L"pp-1", L"钢管", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, true));

    EXPECT_EQ(MemberNames(list),
              (std::vector<std::string>{"CableTrayFittingsType", "ConduitFittingsType", "DuctSystemType",
                                        "ElectricalSystemType", "HVACPipeSystemType", "HVACPipeType", "PipeSystemType",
                                        "PipeType"}));
    // Two other rows stand between p-1 and p-2 in the input; splitting by table must keep their
    // relative order.
    EXPECT_EQ(Ids(list.at("PipeSystemType")), (std::vector<std::string>{"p-1", "p-2"}));
    EXPECT_EQ(Ids(list.at("HVACPipeSystemType")), std::vector<std::string>{"h-1"});
    EXPECT_EQ(Ids(list.at("DuctSystemType")), std::vector<std::string>{"d-1"});
    EXPECT_EQ(Ids(list.at("ElectricalSystemType")), std::vector<std::string>{"e-1"});
    EXPECT_EQ(Ids(list.at("HVACPipeType")), std::vector<std::string>{"hp-1"});
    EXPECT_EQ(Ids(list.at("PipeType")), std::vector<std::string>{"pp-1"});
    EXPECT_TRUE(recording.WarningMessages().empty());
}

// A setting that cannot be placed costs one warning and nothing else: the call still answers true
// and the remaining rows are written.
TEST(CloudPatchBuilders, NullEntriesAndSettingsTheCloudHoldsNotAreLeftOutWithAWarning) {
    RecordingScope recording;
    web::json::value list;
    EXPECT_TRUE(Client().SendCreatedOrEditedSystemTypeList(
        list, L"proj-1",
        ListOf(SystemType(L"p-1", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
               tesk::OwnerPtr<IProjectSettingSystemType>(),
               SystemType(L"x-1", L"?", MEPObjectType_Pipe, MEPDiscipline_None),
               SystemType(L"p-2", L"排水", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, true));
    // The only entry is skipped here, and the call still succeeds. The same holds for the three
    // calls below.
    EXPECT_TRUE(Client().SendCreatedOrEditedMEPMaterialSerieList(
        list, L"proj-1", ListOf(Serie(L"w-1", L"电缆", MEPObjectType_Cable, MEPDiscipline_Electrical)), false, true));
    int index = 0;
    EXPECT_TRUE(Client().SendCreatedOrEditedMateriaList(
        list, index, L"proj-1", ListOf(Material(L"m-3", L"铜", MEPObjectType_Cable, MEPDiscipline_Electrical)), false,
        true));
    EXPECT_TRUE(Client().SendCreatedOrEditedMaterieSerieGroupList(
        list, index, L"proj-1", ListOf(SerieGroup(L"g-1", L"组", MEPObjectType_Duct, MEPDiscipline_Plumbing)), false,
        true));
    EXPECT_TRUE(Client().SendCreatedOrEditedSizeModelList(
        list, index, L"proj-1",
        ListOf(SizeModule(L"s-6", L"?", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical)), false, true));

    // A table whose rows were all skipped must not appear, not even as an empty array, so
    // ConfigTree is missing as well.
    EXPECT_EQ(MemberNames(list), std::vector<std::string>{"PipeSystemType"});
    EXPECT_EQ(Ids(list.at("PipeSystemType")), (std::vector<std::string>{"p-1", "p-2"}));
    // Skipped entries take no slot. If they did, the next builder would start too far along and
    // leave nulls in the array.
    EXPECT_EQ(index, 0);
    const std::vector<std::wstring> warnings = recording.WarningMessages();
    // One warning for the null entry, one for x-1, and one each for the serie, material, group and
    // size module: six. The assertion stops the test here because the lines below read by
    // position.
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_EQ(warnings[0], L"systemType为空");
    // The null entry has a text of its own; the other five must say that the setting was skipped.
    for (std::size_t i = 1; i < warnings.size(); ++i) EXPECT_NE(warnings[i].find(L"已跳过"), std::wstring::npos);
}

// The three builders share one array and one index. Each continues where the previous one stopped,
// so the order of the calls decides the order of the nodes.
TEST(CloudPatchBuilders, ConfigTreeNodesRunOnOneIndexAcrossTheThreeKinds) {
    web::json::value list;
    int index = 0;
    // The input is deliberately out of group order. The six nodes must come out as pipe, HVAC
    // pipe, duct, cable, conduit and tray, in slots 0 to 5.
    EXPECT_TRUE(Client().SendCreatedOrEditedSizeModelList(
        list, index, L"proj-1",
        ListOf(SizeModule(L"s-cable", L"YJV", MEPObjectType_Cable, MEPDiscipline_Electrical),
               SizeModule(L"s-duct", L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC),
               SizeModule(L"s-tray", L"桥架", MEPObjectType_CableTray, MEPDiscipline_Electrical),
               SizeModule(L"s-hvac", L"冷水", MEPObjectType_Pipe, MEPDiscipline_HVAC),
               SizeModule(L"s-pipe", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
               SizeModule(L"s-conduit", L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical)),
        false, true));
    // Fills slots 6 and 7. Materials are grouped differently from size modules: m-hvac is a duct
    // under HVAC and goes to HVACMaterialSeries, while s-duct with the same pair went to
    // ductSeriesType.
    EXPECT_TRUE(Client().SendCreatedOrEditedMateriaList(
        list, index, L"proj-1",
        ListOf(Material(L"m-hvac", L"钢", MEPObjectType_Duct, MEPDiscipline_HVAC),
               Material(L"m-pipe", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, false));
    // Fills slots 8 to 10.
    EXPECT_TRUE(Client().SendCreatedOrEditedMaterieSerieGroupList(
        list, index, L"proj-1",
        ListOf(SerieGroup(L"g-duct", L"风管组", MEPObjectType_Duct, MEPDiscipline_HVAC),
               SerieGroup(L"g-hvac", L"水管组", MEPObjectType_Pipe, MEPDiscipline_HVAC),
               SerieGroup(L"g-pipe", L"给水组", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, false));

    // 6 + 2 + 3 nodes, so the index now points just past the last one.
    EXPECT_EQ(index, 11);
    EXPECT_EQ(MemberNames(list), std::vector<std::string>{"ConfigTree"});
    const web::json::value& tree = list.at("ConfigTree");
    // Size modules in their groups' order, then materials, then serie groups.
    EXPECT_EQ(Ids(tree), (std::vector<std::string>{"s-pipe", "s-hvac", "s-duct", "s-cable", "s-conduit", "s-tray",
                                                   "m-pipe", "m-hvac", "g-pipe", "g-hvac", "g-duct"}));
    std::vector<std::string> groupNames;
    for (const web::json::value& node : tree.as_array()) groupNames.push_back(node.at("groupName").as_string());
    // Size modules and materials share two group names, so the name alone does not tell which kind
    // a node is.
    EXPECT_EQ(groupNames,
              (std::vector<std::string>{"MaterialSeries", "HVACMaterialSeries", "ductSeriesType", "electricWireType",
                                        "electricLinePipe", "cableTray", "MaterialSeries", "HVACMaterialSeries",
                                        "pipeFittingGroup", "havcFittingGroup", "ductFittingGroup"}));
    // Slot 5 holds the cable tray node, s-tray.
    EXPECT_TRUE(tree.at(5).at("content").has_field("type"));
}

// Tables of their own and the config tree follow different rules: the first are written whole on
// each call, the second is filled from the running index. The empty project id does not stop these
// builders.
TEST(CloudPatchBuilders, AWholeTableIsReplacedAndTheRunningIndexGrowsTheArray) {
    web::json::value list;
    EXPECT_TRUE(Client().SendCreatedOrEditedSystemTypeList(
        list, L"", ListOf(SystemType(L"a", L"A", MEPObjectType_Pipe, MEPDiscipline_Plumbing)), false, false));
    // The second call replaces the array, so row a is gone. A caller must therefore pass the
    // complete set of rows for a table in one call.
    EXPECT_TRUE(Client().SendCreatedOrEditedSystemTypeList(
        list, L"", ListOf(SystemType(L"b", L"B", MEPObjectType_Pipe, MEPDiscipline_Plumbing)), false, false));
    EXPECT_EQ(Ids(list.at("PipeSystemType")), std::vector<std::string>{"b"});

    // Starts at 2 although the tree does not exist yet. The array grows to three elements, slots 0
    // and 1 are filled with null, and the row goes into slot 2.
    int index = 2;
    EXPECT_TRUE(Client().SendCreatedOrEditedMateriaList(
        list, index, L"", ListOf(Material(L"m", L"M", MEPObjectType_Pipe, MEPDiscipline_Plumbing)), false, true));
    EXPECT_EQ(index, 3);
    const web::json::value& tree = list.at("ConfigTree");
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_TRUE(tree.at(0).is_null());
    EXPECT_TRUE(tree.at(1).is_null());
    EXPECT_EQ(tree.at(2).at("ID").as_string(), "m");
}

// A builder that cannot write must leave both list and index as they were, so the caller still
// holds what it passed in.
TEST(CloudPatchBuilders, AListThatCannotTakeTheRowsAnswersFalse) {
    struct BadList {
        const char* name;
        std::string list;
    };
    // The first list has no members to write to. The second is an object, but its members are
    // numbers where arrays are needed.
    const BadList cases[] = {
        {"list is an array", "[]"},
        {"table member is a number", R"({"PipeSystemType":3,"ConfigTree":3})"},
    };
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScope recording;
        web::json::value list = Json(c.list);
        int index = 0;
        EXPECT_FALSE(Client().SendCreatedOrEditedSystemTypeList(
            list, L"", ListOf(SystemType(L"a", L"A", MEPObjectType_Pipe, MEPDiscipline_Plumbing)), false, true));
        EXPECT_FALSE(Client().SendCreatedOrEditedSizeModelList(
            list, index, L"", ListOf(SizeModule(L"s", L"S", MEPObjectType_Duct, MEPDiscipline_HVAC)), false, true));
        EXPECT_FALSE(Client().SendRemovedDataList(list, L"p", {L"a"}, L"PipeSystemType"));
        EXPECT_FALSE(Client().SendRemovedDataList(list, index, L"p", {L"a"}, L"ConfigTree"));
        // Compared with a fresh parse of the same text, which shows that the four failed calls
        // left no partial change.
        EXPECT_EQ(list, Json(c.list));
        EXPECT_EQ(index, 0);
        // One warning for each of the four calls.
        EXPECT_EQ(recording.WarningMessages().size(), 4u);
    }
    RecordingScope recording;
    web::json::value list;
    // A negative index has no slot in the array and is refused.
    int negative = -1;
    EXPECT_FALSE(Client().SendCreatedOrEditedMateriaList(
        list, negative, L"", ListOf(Material(L"m", L"M", MEPObjectType_Pipe, MEPDiscipline_Plumbing)), false, true));
    // The index is checked before the list is touched: it is still null and has not become an
    // empty object.
    EXPECT_TRUE(list.is_null());
    EXPECT_EQ(recording.WarningMessages().size(), 1u);
}

TEST(CloudPatchBuilders, RemovedIdsGoInWholeOrAtTheRunningIndex) {
    web::json::value list;
    // With three leading slots unused, the ids go to 3 and 4 and the index ends at 5.
    int index = 3;
    EXPECT_TRUE(Client().SendRemovedDataList(list, index, L"proj-1", {L"s-1", L"m-1"}, L"ConfigTree"));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(Client().SendRemovedDataList(list, L"proj-1", {L"a", L"b"}, L"PipeSystemType"));
    // The form without an index replaces the table, so "c" alone remains of the three ids passed
    // in.
    EXPECT_TRUE(Client().SendRemovedDataList(list, L"proj-1", {L"c"}, L"PipeSystemType"));
    EXPECT_EQ(Wire(list), Json(R"({"ConfigTree":[null,null,null,"s-1","m-1"],"PipeSystemType":["c"]})"));

    // Refused calls write nothing, not even an empty array.
    const std::vector<std::wstring> ids = {L"x"};
    // Each form is refused for empty ids, an empty project id and an empty table name in turn.
    // DuctType is not in the list yet, so even an empty array written by mistake would show up as
    // a new member.
    EXPECT_FALSE(Client().SendRemovedDataList(list, L"proj-1", {}, L"DuctType"));
    EXPECT_FALSE(Client().SendRemovedDataList(list, L"", ids, L"DuctType"));
    EXPECT_FALSE(Client().SendRemovedDataList(list, L"proj-1", ids, L""));
    EXPECT_FALSE(Client().SendRemovedDataList(list, index, L"proj-1", {}, L"ConfigTree"));
    EXPECT_FALSE(Client().SendRemovedDataList(list, index, L"", ids, L"ConfigTree"));
    EXPECT_FALSE(Client().SendRemovedDataList(list, index, L"proj-1", ids, L""));
    // Refused calls must not advance the index either.
    EXPECT_EQ(index, 5);
    EXPECT_EQ(Wire(list), Json(R"({"ConfigTree":[null,null,null,"s-1","m-1"],"PipeSystemType":["c"]})"));
}

}  // namespace
}  // namespace duvo::test
