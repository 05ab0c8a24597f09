// The change-status log uploaded table by table against the scripted loopback
// service: every accepted request is forgotten at once, so a retry sends only the rest.
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "UploadTestSupport.h"
// After the fixture: the REST library's macros must not reach the test framework's headers.
#include "../Cloud/CloudSettingSeeds.h"
#include "MepTabulaUtil.h"

namespace duvo::test {
namespace {

// The code "10000" is what marks a request as accepted.
const std::string kAccepted = R"({"code":"10000","data":{"version":4}})";

class TableUploadTest : public UploadTest {
protected:
    // m_server is a member and so is already constructed when this body asks it for its address.
    TableUploadTest() { Configure(m_server.WideBaseUrl()); }

    // Keeps the order of arrival, so the comparisons below also check the sequence of the tables.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : m_server.Requests()) paths.push_back(request.Path());
        return paths;
    }

    LoopbackHttpServer m_server;
};

TEST_F(TableUploadTest, AFailureInTheMiddleKeepsOnlyWhatWasNotTakenAndTheRetrySendsOnlyThat) {
    // Clearing the log between writing and deleting leaves the "r-" settings in it as deletions
    // alone. The "c-" settings then add creations, eight entries of each kind.
    WriteSettings(L"r-");
    ForgetLog();
    DeleteSettings(L"r-");
    WriteSettings(L"c-");
    const std::vector<std::string> created = {
        "/api/CreateList/proj-1/PipeSystemType", "/api/CreateList/proj-1/DuctSystemType",
        "/api/CreateList/proj-1/ElectricalSystemType", "/api/CreateList/proj-1/PipeType",
        "/api/CreateList/proj-1/DuctType",
        // size module, material and serie group, each its own request to the tree
        "/api/CreateList/proj-1/ConfigTree", "/api/CreateList/proj-1/ConfigTree", "/api/CreateList/proj-1/ConfigTree"};
    const std::vector<std::string> removed = {
        "/api/RemoveList/proj-1/DuctSystemType", "/api/RemoveList/proj-1/ElectricalSystemType",
        "/api/RemoveList/proj-1/PipeSystemType", "/api/RemoveList/proj-1/DuctType",
        "/api/RemoveList/proj-1/PipeType",       "/api/RemoveList/proj-1/ConfigTree",
        "/api/RemoveList/proj-1/ConfigTree",     "/api/RemoveList/proj-1/ConfigTree"};

    // The fourth request (the plumbing series) is refused.
    for (int i = 0; i < 3; ++i) m_server.Enqueue(ScriptedResponse::Json(kAccepted));
    // Any code but the accepted one will do; this one ends the first upload, and no fifth request
    // follows.
    m_server.Enqueue(ScriptedResponse::Json(R"({"code":"10001"})"));
    EXPECT_FALSE(UploadByTable());
    EXPECT_EQ(Paths(), std::vector<std::string>(created.begin(), created.begin() + 4));
    LogEntries rest = Log();
    for (const wchar_t* sent : {L"c-st-p", L"c-st-d", L"c-st-e"}) EXPECT_EQ(rest.count({"SYS", sent}), 0u) << sent;
    // 16 entries less the three accepted ones. The refused fourth entry is still among them.
    EXPECT_EQ(rest.size(), 13u);
    EXPECT_FALSE(m_recorders.AnyContains(L"修改专业配置成功！"));

    m_server.ClearRequests();
    // One answer for each entry left: five creations and eight deletions.
    for (int i = 0; i < 13; ++i) m_server.Enqueue(ScriptedResponse::Json(kAccepted));
    EXPECT_TRUE(UploadByTable());
    // Starts at index 3, the request refused before. Creations go out ahead of deletions.
    std::vector<std::string> expected(created.begin() + 3, created.end());
    expected.insert(expected.end(), removed.begin(), removed.end());
    EXPECT_EQ(Paths(), expected);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(m_recorders.AnyContains(L"修改专业配置成功！"));
    // The local version stays the one the file was brought to.
    bool changes = true;
    // The accepted answers carry version 4, but uploading by table does not take it over.
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(DataPath(), DdtPath(), changes), -1);
}

TEST_F(TableUploadTest, EditedRowsTravelWrappedAndASettingWithoutTableIsSkippedWithAWarning) {
    WriteSettings(L"e-");
    ForgetLog();
    // The log was emptied after "e-st-p" was first written, so this second write is logged as an
    // edit and goes to EditList.
    WriteSystemType(L"e-st-p", L"renamed");
    // This is the setting without a table: an electrical material, for which no request is made.
    auto material = Material(L"m-e", L"Copper", MEPObjectType_Cable, MEPDiscipline_Electrical);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    m_server.Enqueue(ScriptedResponse::Json(kAccepted));

    // Skipping the material does not make the upload fail.
    EXPECT_TRUE(UploadByTable());

    const std::vector<RecordedRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path(), "/api/EditList/proj-1/PipeSystemType");
    // An edited row is wrapped: "id" names the record and "data" holds its fields.
    const web::json::value row = web::json::value::parse(requests[0].body).at("rows").at(0);
    EXPECT_EQ(row.at("id").as_string(), "e-st-p");
    EXPECT_EQ(row.at("data").at("systemType").as_string(), "renamed");
    // The skipped material stays in the log, since an entry is removed only once its request is
    // accepted.
    EXPECT_EQ(Log(), (LogEntries{{{"MTS", L"m-e"}, 1}}));
    EXPECT_TRUE(m_recorders.AnyContains(L"MTS m-e"));
}

TEST_F(TableUploadTest, NothingToSendAnswersTrueAndNoWorkingProjectFalse) {
    EXPECT_TRUE(UploadByTable());
    WriteSettings(L"c-");
    // The empty second argument leaves no working project. The upload must give up before the
    // first request and keep the eight logged entries for a later try.
    Configure(m_server.WideBaseUrl(), L"");
    EXPECT_FALSE(UploadByTable());
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_EQ(Log().size(), 8u);
}

}  // namespace
}  // namespace duvo::test
