// The per-table forms of the row builders against the loopback service: one
// created-list or edited-list request per cloud table, in the kind's order.
#include <functional>
#include <string>
#include <vector>

#include "CloudTestFixture.h"
// After the fixture: the REST library's macros must not reach the test framework's headers.
#include "CloudSettingSeeds.h"

namespace duvo::test {
namespace {

using Send = std::function<bool(DuvoProjectSettingHttpUtility&, bool isCreated)>;

// One per-table send and the requests it must lead to. The same expectation serves the created and
// the edited form, so the order of the tables and of the ids within them may not depend on
// isCreated.
struct TableSendCase {
    const char* name;
    Send send;  // with wrapEdited true
    // Per request: the table, and the ids of its rows.
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
};

// Where a list holds several settings, they stand in another order than the requests expected of
// them, so a send that just followed the list would fail. Ids of one table keep their list order:
// p-1 comes before p-2 although h-1 stands between them. The lists are built inside the lambdas
// because the handles are moved into the call and every case is sent twice.
std::vector<TableSendCase> TableSendCases() {
    return {
        {"system types",
         [](auto& c, bool isCreated) {
             // Four settings give three requests. p-1 and h-1 are both of pipe type and part by
             // discipline, and DuctSystemType, for which the list has no row, gets no request at
             // all.
             return c.SendCreatedOrEditedSystemTypeList(
                 L"proj-1",
                 ListOf(SystemType(L"e-1", L"照明", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical),
                        SystemType(L"p-1", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
                        SystemType(L"h-1", L"冷冻水", MEPObjectType_Pipe, MEPDiscipline_HVAC),
                        SystemType(L"p-2", L"排水", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
                 true, isCreated);
         },
         {{"PipeSystemType", {"p-1", "p-2"}}, {"HVACPipeSystemType", {"h-1"}}, {"ElectricalSystemType", {"e-1"}}}},
        {"MEP material series",
         [](auto& c, bool isCreated) {
             // Here the object type picks the table, so the four settings spread over four
             // requests. HVACPipeType has no setting in the list and is passed over.
             return c.SendCreatedOrEditedMEPMaterialSerieList(
                 L"proj-1",
                 ListOf(Serie(L"t-1", L"桥架", MEPObjectType_CableTray, MEPDiscipline_Electrical),
                        Serie(L"c-1", L"线管", MEPObjectType_Conduit, MEPDiscipline_Electrical),
                        Serie(L"d-1", L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC),
                        Serie(L"p-1", L"钢管", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
                 true, isCreated);
         },
         {{"PipeType", {"p-1"}},
          {"DuctType", {"d-1"}},
          {"ConduitFittingsType", {"c-1"}},
          {"CableTrayFittingsType", {"t-1"}}}},
        {"size modules",
         [](auto& c, bool isCreated) {
             // All three requests name ConfigTree, since size modules are told apart by their
             // group and not by their table. Merging them by table name would turn three requests
             // into one.
             return c.SendCreatedOrEditedSizeModelList(
                 L"proj-1",
                 ListOf(SizeModule(L"s-tray", L"桥架", MEPObjectType_CableTray, MEPDiscipline_Electrical),
                        SizeModule(L"s-cable", L"YJV", MEPObjectType_Cable, MEPDiscipline_Electrical),
                        SizeModule(L"s-pipe", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
                 true, isCreated);
         },
         {{"ConfigTree", {"s-pipe"}}, {"ConfigTree", {"s-cable"}}, {"ConfigTree", {"s-tray"}}}},
        {"materials",
         [](auto& c, bool isCreated) {
             // The two materials part by discipline into two groups of ConfigTree, the plumbing
             // one first.
             return c.SendCreatedOrEditedMateriaList(
                 L"proj-1",
                 ListOf(Material(L"m-hvac", L"钢", MEPObjectType_Duct, MEPDiscipline_HVAC),
                        Material(L"m-pipe", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
                 true, isCreated);
         },
         {{"ConfigTree", {"m-pipe"}}, {"ConfigTree", {"m-hvac"}}}},
        {"serie groups",
         [](auto& c, bool isCreated) {
             return c.SendCreatedOrEditedMaterieSerieGroupList(
                 L"proj-1", ListOf(SerieGroup(L"g-duct", L"风管组", MEPObjectType_Duct, MEPDiscipline_HVAC)), true,
                 isCreated);
         },
         {{"ConfigTree", {"g-duct"}}}},
    };
}

// Runs every case once as created and once as edited, ten sends in all, and checks the path, the
// version and the row ids of each request.
TEST_F(CloudClientTest, EachTableGoesInARequestOfItsOwnInTheKindsOrder) {
    for (const TableSendCase& c : TableSendCases()) {
        for (const bool isCreated : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isCreated ? " created" : " edited"));
            // The server outlives the pass, so requests of the pass before would otherwise be
            // counted in this one.
            m_server.ClearRequests();
            for (std::size_t i = 0; i < c.tables.size(); ++i)
                m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
            // One success answer per expected request was queued beforehand. The send reports true
            // after all of them have been accepted.
            EXPECT_TRUE(c.send(Client(), isCreated));

            const auto requests = m_server.Requests();
            // Fatal on a mismatch, because the loop below uses the request's index to look into
            // c.tables.
            ASSERT_EQ(requests.size(), c.tables.size());
            for (std::size_t i = 0; i < requests.size(); ++i) {
                const auto& [table, ids] = c.tables[i];
                // Project and table are segments of the path: the first created request for system
                // types goes to /api/CreateList/proj-1/PipeSystemType.
                EXPECT_EQ(requests[i].target,
                          (isCreated ? "/api/CreateList/proj-1/" : "/api/EditList/proj-1/") + table);
                const web::json::value body = ParseJson(requests[i].body);
                // The version is the one the fixture's SetUp sets, not one given by the case.
                EXPECT_EQ(body.at("duvo_version").as_string(), "2.4.0");
                const web::json::value& rows = body.at("rows");
                // Also fatal, since rows.at(r) below would throw if there were fewer rows than
                // ids.
                ASSERT_EQ(rows.size(), ids.size());
                for (std::size_t r = 0; r < ids.size(); ++r) {
                    // Edited rows travel wrapped, created ones bare.
                    const web::json::value& row = isCreated ? rows.at(r) : rows.at(r).at("data");
                    EXPECT_EQ(row.at("ID").as_string(), ids[r]);
                    // The wrapper repeats the row's id under a lower-case key beside "data", so
                    // both spellings must name the same setting.
                    if (!isCreated) {
                        EXPECT_EQ(rows.at(r).at("id").as_string(), ids[r]);
                    }
                }
            }
        }
    }
    // Checked once for all ten sends: the recorder is not cleared between passes, so a warning
    // from any of them shows here.
    EXPECT_TRUE(m_recording.Warnings().empty());
}

// Two tables are due, PipeType and then DuctType. The refusal of the first ends the send, so
// DuctType is not tried and a single queued answer is enough.
TEST_F(CloudClientTest, TheFirstRefusedTableEndsThePerTableSend) {
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10003", "null")));
    EXPECT_FALSE(Client().SendCreatedOrEditedMEPMaterialSerieList(
        L"proj-1",
        ListOf(Serie(L"p-1", L"钢管", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
               Serie(L"d-1", L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC)),
        true, true));
    // OnlyRequest also checks the count, which is what proves that no second table was sent.
    EXPECT_EQ(OnlyRequest().target, "/api/CreateList/proj-1/PipeType");
    EXPECT_EQ(m_recording.LogLines(), std::vector<std::wstring>{L"发送失败!"});
}

// The valid module stands before the null one, yet no request goes out: the list is checked as a
// whole before the first table is sent, so a broken list can't leave the cloud half updated.
TEST_F(CloudClientTest, APerTableSendWithANullEntrySendsNothing) {
    EXPECT_FALSE(Client().SendCreatedOrEditedSizeModelList(
        L"proj-1",
        ListOf(SizeModule(L"s-pipe", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing),
               tesk::OwnerPtr<IProjectSettingSizeModule>()),
        true, false));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>{L"pSizeModule为空"});
}

// Settings that map to no table are not an error. The send warns, leaves them out and answers
// true, and an empty list does the same without anything to warn about.
TEST_F(CloudClientTest, APerTableSendWithNothingTheCloudHoldsSendsNothingAndSucceeds) {
    EXPECT_TRUE(Client().SendCreatedOrEditedSystemTypeList(
        L"proj-1", ListOf(SystemType(L"x-1", L"?", MEPObjectType_Pipe, MEPDiscipline_None)), true, true));
    EXPECT_TRUE(Client().SendCreatedOrEditedMateriaList(
        L"proj-1", ListOf(Material(L"m-e", L"铜", MEPObjectType_Cable, MEPDiscipline_Electrical)), true, true));
    EXPECT_TRUE(Client().SendCreatedOrEditedMEPMaterialSerieList(L"proj-1", {}, true, false));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    // Three sends but two warnings: one for each setting without a table, none for the empty list.
    EXPECT_EQ(m_recording.WarningMessages().size(), 2u);
}

}  // namespace
}  // namespace duvo::test
