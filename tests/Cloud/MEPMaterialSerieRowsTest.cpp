// Cloud rows of MEP material series and their fitting rules, compared as the service parses them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CloudSettingSeeds.h"
#include "MepProjectSettingHttpEncoders.h"
#include "Recorders.h"

namespace duvo::test {
namespace {

using SerieHandle = tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>;

// One AddFitting call in table form. The braces name the rule group first and the part second,
// while AddFitting takes them the other way round, so keep the two orders apart when adding a
// case.
struct Fitting {
    RoutingPreferenceRuleGroupType ruleGroup;
    FittingPartType part;
    const wchar_t* componentId;  // nullptr: a fitting without component
};

// Builds a connection serie with one AddFitting call per entry, in the order listed. The expected
// rows rely on that order: in the duct case c-1b is added before c-1a and stands before it in the
// row.
tesk::OwnerPtr<IProjectSettingConnectionSerie> Connection(MEPConnectorType type, const std::vector<Fitting>& fittings) {
    auto connection = ProjectSettingConnectionSerie::Create();
    connection->SetConnectionType(type);
    for (const Fitting& fitting : fittings) {
        // Declared inside the loop so that an entry with a null componentId passes an empty
        // handle, not the component of the fitting before it.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component;
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour
        // through a double would turn it into 9007199254740992, and the row would no longer match
        // the text that Item() expects.
        if (fitting.componentId) component = Component(fitting.componentId, L"16300000", 3, 9007199254740993);
        // Both bounds have an exact binary form, so they come back as 15.5 and 300.25 without
        // rounding.
        connection->AddFitting(fitting.part, fitting.ruleGroup, component, 15.5, 300.25);
    }
    return connection;
}

// Taking the connection by value gives the temporary returned by Connection() a name, so it
// reaches SetConnectionSerie as an lvalue and the cases can nest the calls.
void Hold(IProjectSettingMEPMaterialSerie& serie, tesk::OwnerPtr<IProjectSettingConnectionSerie> connection) {
    serie.SetConnectionSerie(connection);
}

// The text of one fitting rule item for a component made by Connection().
std::string Item(const std::string& id, int part) {
    // Everything but the id and the part repeats the literals used in Connection(), so a change
    // there needs the same change here. The part is the number of the FittingPartType: the rows
    // expect 1 for an elbow, 2 for a tee, 5 for a union and 6 for a cap.
    return R"({"id":")" + id + R"(","version":3,"categoryCode":"16300000","FittingPartType":)" + std::to_string(part) +
           R"(,"min":15.5,"max":300.25,"publicComponentId":"9007199254740993"})";
}

// The serie is made by a function, not stored, so it comes into being inside the recording scope
// of its own case. An empty warnings list is a check too: the case then fails on any recorded
// warning.
struct RowCase {
    const char* name;
    std::function<SerieHandle()> make;
    std::string row;
    std::vector<std::wstring> warnings;
};

std::vector<RowCase> RowCases() {
    return {
        {"pipe holding nothing",
         [] {
             // The create time is too large for 32 bits, so it also shows that the value is not
             // cut on its way to the row. No connection serie is set, which gives connective -1
             // and six arrays that are present but empty.
             auto serie = Serie(L"p-1", L"钢管", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1700000000000);
             serie->SetMinSize(12.5);
             serie->SetMaxSize(600.5);
             // Shows up as preferredConnect 1; the duct and the other pipe leave the junction type
             // alone and expect 0.
             serie->SetJunctionType(PreferredJunction_Tap);
             return serie;
         },
         R"({"ID":"p-1","name":"钢管","CreateTime":1700000000000,"connective":-1,"minSize":12.5,"maxSize":600.5,
             "preferredConnect":1,"PipeSegmentId":"","parentID":"",
             "Cross":[],"Union":[],"Elbow":[],"Tee":[],"Transition":[],"Cap":[]})",
         {}},
        {"duct with group, module and fittings of rule groups 1, 11 and 21",
         [] {
             auto serie = Serie(L"d-1", L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC, 7);
             serie->SetMinSize(100.5);
             serie->SetMaxSize(2000.5);
             // The id of the group becomes parentID and the id of the module becomes
             // PipeSegmentId, so the two ids must differ for a swap to be noticed.
             serie->SetSerieGroup(SerieGroup(L"g-1", L"组", MEPObjectType_Duct, MEPDiscipline_HVAC));
             auto module = SizeModule(L"sm-1", L"矩形", MEPObjectType_Duct, MEPDiscipline_HVAC);
             serie->SetSizeModule(module);
             // The rule group picks the array and the part is just a number inside the item: c-1b
             // is a tee but lies in Elbow with part 2. A duct has no key for VerticalInsideBend,
             // so c-21 drops out without a warning.
             Hold(*serie, Connection(MEPConnector_Duct, {{RuleGroup_VerticalInsideBend, FittingPart_Elbow, L"c-21"},
                                                         {RuleGroup_Elbow, FittingPart_Tee, L"c-1b"},
                                                         {RuleGroup_Round, FittingPart_Union, L"c-11"},
                                                         {RuleGroup_Elbow, FittingPart_Elbow, L"c-1a"}}));
             return serie;
         },
         R"({"ID":"d-1","name":"风管","CreateTime":7,"connective":11,"minSize":100.5,"maxSize":2000.5,
             "preferredConnect":0,"PipeSegmentId":"sm-1","parentID":"g-1",
             "Duct":[],"Round":[)" +
             Item("c-11", 5) + R"(],"Cross":[],"Union":[],"Elbow":[)" + Item("c-1b", 2) + "," + Item("c-1a", 1) +
             R"(],"Tee":[],"Transition":[],"Cap":[]})",
         {}},
        {"cable tray files caps and vertical bends under its own keys",
         [] {
             auto serie = Serie(L"t-1", L"桥架", MEPObjectType_CableTray, MEPDiscipline_Electrical);
             auto module = SizeModule(L"sm-2", L"梯级", MEPObjectType_CableTray, MEPDiscipline_Electrical);
             // The shape of the module is what gives type 1 in the row. The id sm-2 appears
             // nowhere in it, unlike the module ids of the duct and the conduit.
             module->SetCableTrayShape(CableTrayShape_Ladder);
             serie->SetSizeModule(module);
             // The elbow group goes to HorizontalBend here, and VerticalUpTee, which has no key
             // for pipes or ducts, has an array of its own. The row carries neither sizes nor
             // connective.
             Hold(*serie, Connection(MEPConnector_CableTray1, {{RuleGroup_Cap, FittingPart_Cap, L"c-6"},
                                                               {RuleGroup_Elbow, FittingPart_Elbow, L"c-1"},
                                                               {RuleGroup_VerticalUpTee, FittingPart_Tee, L"c-29"}}));
             return serie;
         },
         R"({"ID":"t-1","name":"桥架","CreateTime":0,"type":1,"HorizontalBend":[)" + Item("c-1", 1) +
             R"(],"HorizontalTee":[],"Cross":[],"Transition":[],"Union":[],"VerticalInsideBend":[],
             "VerticalOutsideBend":[],"VerticalLateralTee":[],"VerticalLateralElbow":[],
             "VerticalLeftLateralElbow":[],"VerticalRightLateralElbow":[],"VerticalDownwardTee":[],
             "VerticalUpTee":[)" +
             Item("c-29", 2) + R"(],"VerticalTee":[],"Cap":[)" + Item("c-6", 6) + "]}",
         {}},
        {"conduit names its size module as parent and files elbows as bends",
         [] {
             auto serie = Serie(L"c-1", L"线管", MEPObjectType_Conduit, MEPDiscipline_Electrical);
             auto module = SizeModule(L"sm-3", L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical);
             serie->SetSizeModule(module);
             // The same rule group that fills Elbow for a pipe fills Bend for a conduit, while the
             // part number in the item stays 1.
             Hold(*serie, Connection(MEPConnector_Conduit, {{RuleGroup_Elbow, FittingPart_Elbow, L"c-b"}}));
             return serie;
         },
         R"({"ID":"c-1","name":"线管","CreateTime":0,"parentID":"sm-3","Conduit":[],"Bend":[)" + Item("c-b", 1) +
             R"(],"Tee":[],"Cross":[],"Transition":[],"Union":[]})",
         {}},
        {"a fitting without component is left out",
         [] {
             // No sizes are set, so the row shows what an untouched serie gives: 0 as the minimum
             // and 1000000000 as the maximum.
             auto serie = Serie(L"p-2", L"铜管", MEPObjectType_Pipe, MEPDiscipline_HVAC);
             // Two fittings lack a component, one in Tee and one in Cross, and each gives its own
             // warning, so the same text is expected twice. The tee that follows the first of them
             // must still arrive.
             Hold(*serie, Connection(MEPConnector_Pipe2, {{RuleGroup_Tee, FittingPart_Tee, nullptr},
                                                          {RuleGroup_Tee, FittingPart_Tee, L"c-t"},
                                                          {RuleGroup_Cross, FittingPart_Cross, nullptr}}));
             return serie;
         },
         R"({"ID":"p-2","name":"铜管","CreateTime":0,"connective":2,"minSize":0,"maxSize":1000000000,
             "preferredConnect":0,"PipeSegmentId":"","parentID":"",
             "Cross":[],"Union":[],"Elbow":[],"Tee":[)" +
             Item("c-t", 2) + R"(],"Transition":[],"Cap":[]})",
         {L"fittingProductInfo.m_pComponent为空", L"fittingProductInfo.m_pComponent为空"}},
        {"a cable serie keeps only its shared keys and fitting arrays",
         [] {
             // The negative create time goes out as 0.
             auto serie = Serie(L"w-1", L"电缆", MEPObjectType_Cable, MEPDiscipline_Electrical, -4);
             // Round has no key for a cable, so c-r is dropped silently. Elbow is the only array
             // in the row: a cable gets no empty arrays for the groups it does not use, whereas a
             // pipe does.
             Hold(*serie, Connection(MEPConnector_None, {{RuleGroup_Elbow, FittingPart_Elbow, L"c-e"},
                                                         {RuleGroup_Round, FittingPart_Elbow, L"c-r"}}));
             return serie;
         },
         R"({"ID":"w-1","name":"电缆","CreateTime":0,"Elbow":[)" + Item("c-e", 1) + "]}",
         {}},
    };
}

// Runs each serie alone through the encoder and compares the whole row, so an extra key fails a
// case just as a missing one does.
TEST(MEPMaterialSerieRows, EachSerieGivesItsRow) {
    for (const RowCase& c : RowCases()) {
        SCOPED_TRACE(c.name);
        // A new scope for each case keeps the warnings of one serie out of the comparison of the
        // next.
        RecordingScope recording;
        // The flags false and true ask for no wrapping and mark the serie as created, which gives
        // the bare row. The result is a copy, not a reference, because at() points into a
        // temporary that is gone after this statement.
        const web::json::value rows =
            GetCreatedOrEditedMEPMaterialListJasonValue(false, true, ListOf(c.make())).at("rows");
        // Stops the test before rows.at(0) could throw on an empty list. It leaves the whole test,
        // so the cases after a failing one do not run.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Wire(rows.at(0)), Json(c.row)) << rows.at(0).serialize();
        EXPECT_EQ(recording.WarningMessages(), c.warnings);
    }
}

// With the flags turned round, a row sits under data next to its id. The null handle comes first
// on purpose: two entries go in, one row comes out, and the entry after the null one is still
// encoded.
TEST(MEPMaterialSerieRows, EditedRowsAreWrappedAndNullEntriesLeftOut) {
    RecordingScope recording;
    const web::json::value rows =
        GetCreatedOrEditedMEPMaterialListJasonValue(
            true, false, ListOf(SerieHandle(), Serie(L"p-1", L"钢管", MEPObjectType_Pipe, MEPDiscipline_Plumbing)))
            .at("rows");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).at("id").as_string(), "p-1");
    EXPECT_EQ(rows.at(0).at("data").at("ID").as_string(), "p-1");
    EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{L"pSerie为空"});
}

// Checks the choice of key directly, including rule groups that the row cases above never use.
TEST(FittingPartKeys, EachRuleGroupHasItsKeyPerMEPType) {
    // The last column serves two types, Cable and ElectricalSystemType, which share the keys of
    // groups 1 to 6 and have none beyond them.
    struct KeyCase {
        int ruleGroup;
        const wchar_t* pipe;
        const wchar_t* duct;
        const wchar_t* cableTray;
        const wchar_t* conduit;
        const wchar_t* other;
    };
    // An empty text means that the type has no key for the group. Group 21, for instance, has one
    // for cable trays alone, which is why the duct case loses c-21. The entries 25, 0, 7, 30 and
    // -1 lie between or outside the groups that have keys.
    const KeyCase cases[] = {
        {1, L"Elbow", L"Elbow", L"HorizontalBend", L"Bend", L"Elbow"},
        {2, L"Tee", L"Tee", L"HorizontalTee", L"Tee", L"Tee"},
        {3, L"Cross", L"Cross", L"Cross", L"Cross", L"Cross"},
        {4, L"Transition", L"Transition", L"Transition", L"Transition", L"Transition"},
        {5, L"Union", L"Union", L"Union", L"Union", L"Union"},
        {6, L"Cap", L"Cap", L"Cap", L"Cap", L"Cap"},
        {11, L"", L"Round", L"", L"", L""},
        {21, L"", L"", L"VerticalInsideBend", L"", L""},
        {22, L"", L"", L"VerticalOutsideBend", L"", L""},
        {23, L"", L"", L"VerticalLateralTee", L"", L""},
        {24, L"", L"", L"VerticalLateralElbow", L"", L""},
        {25, L"", L"", L"", L"", L""},
        {26, L"", L"", L"VerticalLeftLateralElbow", L"", L""},
        {27, L"", L"", L"VerticalRightLateralElbow", L"", L""},
        {28, L"", L"", L"VerticalDownwardTee", L"", L""},
        {29, L"", L"", L"VerticalUpTee", L"", L""},
        {0, L"", L"", L"", L"", L""},
        {7, L"", L"", L"", L"", L""},
        {30, L"", L"", L"", L"", L""},
        {-1, L"", L"", L"", L"", L""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.ruleGroup);
        EXPECT_EQ(FittingPartKey(MEPObjectType_Pipe, c.ruleGroup), c.pipe);
        EXPECT_EQ(FittingPartKey(MEPObjectType_Duct, c.ruleGroup), c.duct);
        EXPECT_EQ(FittingPartKey(MEPObjectType_CableTray, c.ruleGroup), c.cableTray);
        EXPECT_EQ(FittingPartKey(MEPObjectType_Conduit, c.ruleGroup), c.conduit);
        EXPECT_EQ(FittingPartKey(MEPObjectType_Cable, c.ruleGroup), c.other);
        EXPECT_EQ(FittingPartKey(MEPObjectType_ElectricalSystemType, c.ruleGroup), c.other);
    }
}

}  // namespace
}  // namespace duvo::test
