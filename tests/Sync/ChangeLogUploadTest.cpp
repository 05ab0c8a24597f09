// The change-status log uploaded as one patch against the scripted loopback
// service: what the patch holds, what the log keeps, and every refusal.
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "UploadTestSupport.h"
// After the fixture: the REST library's macros must not reach the test framework's headers.
#include "../Cloud/CloudSettingSeeds.h"
#include "MepTabulaUtil.h"
#include "Tabula.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using Ids = std::vector<std::string>;
using IdMap = std::map<std::string, Ids>;

std::string Accepted(int version) {
    return R"({"code":"10000","data":{"version":)" + std::to_string(version) + "}}";
}

class PatchUploadTest : public UploadTest {
protected:
    PatchUploadTest() { Configure(m_server.WideBaseUrl()); }

    std::vector<RecordedRequest> Requests() const { return m_server.Requests(); }
    // Created "c-", edited "e-" and removed "r-" settings of every table.
    void LogEveryKindOfChange() const {
        WriteSettings(L"e-");
        WriteSettings(L"r-");
        ForgetLog();
        WriteSettings(L"e-", L" edited");
        DeleteSettings(L"r-");
        WriteSettings(L"c-");
    }
    static web::json::value Body(const RecordedRequest& request) { return web::json::value::parse(request.body); }

    LoopbackHttpServer m_server;
};

IdMap ExpectedIds(const std::string& prefix) {
    return {{"PipeSystemType", {prefix + "st-p"}},
            {"DuctSystemType", {prefix + "st-d"}},
            {"ElectricalSystemType", {prefix + "st-e"}},
            {"PipeType", {prefix + "ms-p"}},
            {"DuctType", {prefix + "ms-d"}},
            {"ConfigTree", {prefix + "sm-p", prefix + "m-p", prefix + "g-p"}}};
}

TEST_F(PatchUploadTest, OnePatchHoldsExactlyTheLoggedChangesAndTheLogForgetsThemAfterAcceptance) {
    LogEveryKindOfChange();
    ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), DdtPath(), 5));
    ASSERT_EQ(Log().size(), 24u);
    m_server.AnswerPath("/api/UpLoad/proj-1", ScriptedResponse::Json(Accepted(9)));
    m_server.AnswerPath("/api/workunit/uploadData", ScriptedResponse::Json(Accepted(9)));
    RecordingProgress progress;

    ASSERT_TRUE(Upload(false, &progress));

    const std::vector<RecordedRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].Path(), "/api/UpLoad/proj-1");
    // Last, the look whether the cloud holds nothing but this patch since version 5.
    EXPECT_EQ(requests[4].Path(), "/api/DownloadVersion/proj-1/5");
    const web::json::value patch = Body(requests[0]);
    EXPECT_EQ(patch.at("version").as_integer(), 5);
    EXPECT_EQ(patch.at("force").as_integer(), 1);
    EXPECT_EQ(patch.at("userID").as_string(), "user-5d1c");
    EXPECT_EQ(patch.at("duvo_version").as_string(), "2.4.0");
    EXPECT_EQ(IdsByTable(patch.at("createList")), ExpectedIds("c-"));
    EXPECT_EQ(IdsByTable(patch.at("editList")), ExpectedIds("e-"));
    EXPECT_EQ(IdsByTable(patch.at("removeList")), ExpectedIds("r-"));
    EXPECT_EQ(patch.at("recoveryList"), web::json::value::object());
    // Edited rows carry the record as it stands now, bare.
    EXPECT_EQ(patch.at("editList").at("PipeSystemType").at(0).at("systemType").as_string(), "e-st-p edited");
    EXPECT_EQ(patch.at("editList").at("ConfigTree").at(1).at("text").as_string(), "e-m-p edited");

    // Removed system types reach the work unit only after the patch, table by table.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(requests[i].Path(), "/api/workunit/uploadData");
    const Ids tables = {"r-st-d", "r-st-e", "r-st-p"};  // DuctSystemType, ElectricalSystemType, PipeSystemType
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const web::json::value update = Body(requests[i + 1]);
        EXPECT_EQ(update.at("dataStatus").as_integer(), 0);
        EXPECT_EQ(update.at("workunitId").as_string(), "ds-1");
        EXPECT_EQ(update.at("dataIds"), web::json::value::parse("[\"" + tables[i] + "\"]"));
    }

    EXPECT_TRUE(Log().empty());
    bool changes = true;
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(DataPath(), DdtPath(), changes), 5);
    EXPECT_FALSE(changes);
    std::vector<double> expected;
    for (int step = 4; step <= 60; step += 4) expected.push_back(step);
    expected.push_back(80);
    EXPECT_EQ(progress.values, expected);
    EXPECT_TRUE(m_recorders.AnyContains(L"修改专业配置成功！"));
}

TEST_F(PatchUploadTest, ARefusedOrFailedPatchLeavesTheLogTheFileAndTheRecoveredIdsAsTheyWere) {
    // After a failure that leaves it unknown whether the service took the patch,
    // the upload asks for the cloud's version (not answered here) to look for it.
    struct Case {
        const char* what;
        ScriptedResponse answer;
        const wchar_t* notification;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"duplicate names", ScriptedResponse::Json(R"({"code":"10003"})"), L"提交失败，项目配置中有重名项", 1},
        {"busy project", ScriptedResponse::Json(R"({"code":"200100"})"), L"提交失败，当前项目有数据正在提交中", 1},
        {"server error", ScriptedResponse::Json(R"({"code":"10000"})", 500), L"网络出现问题", 2},
        {"dropped connection", ScriptedResponse::Dropped(), L"出现异常", 2},
    };
    LogEveryKindOfChange();
    MepTabulaUtil::Get().m_recoverSystemTypeRecordIds = {L"c-st-p"};
    const LogEntries log = Log();
    const std::string logBytes = FileBytes(StatusPath());
    const std::string fileBytes = FileBytes(DataPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.ClearRequests();
        m_recorders.Clear();
        m_server.Enqueue(c.answer);
        EXPECT_FALSE(Upload(true));
        // No work-unit update for a patch the cloud did not take.
        ASSERT_EQ(Requests().size(), c.requests);
        if (c.requests > 1) {
            EXPECT_EQ(Requests()[1].Path(), "/api/GetVersion/proj-1");
        }
        EXPECT_TRUE(m_recorders.AnyContains(c.notification));
        EXPECT_FALSE(m_recorders.AnyContains(L"修改专业配置成功！"));
        EXPECT_EQ(Log(), log);
        EXPECT_EQ(FileBytes(StatusPath()), logBytes);
        EXPECT_EQ(FileBytes(DataPath()), fileBytes);
        EXPECT_EQ(MepTabulaUtil::Get().m_recoverSystemTypeRecordIds, std::vector<std::wstring>{L"c-st-p"});
    }
}

TEST_F(PatchUploadTest, ARecreatedSystemTypeGoesToTheRecoveryListAndItsWorkUnitUpdateFollowsAcceptance) {
    WriteSettings(L"c-");
    WriteSystemType(L"c-st-other", L"other");
    // The recovery noted the id in another letter case; an id not in the log stays listed.
    MepTabulaUtil::Get().m_recoverSystemTypeRecordIds = {L"C-ST-P", L"not-logged"};
    m_server.AnswerPath("/api/UpLoad/proj-1", ScriptedResponse::Json(Accepted(3)));
    m_server.AnswerPath("/api/workunit/uploadData", ScriptedResponse::Json(Accepted(3)));

    ASSERT_TRUE(Upload());

    const std::vector<RecordedRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 3u);  // the last: the look at the cloud's changes since the patch's version
    const web::json::value patch = Body(requests[0]);
    EXPECT_EQ(IdsByTable(patch.at("recoveryList")), (IdMap{{"PipeSystemType", {"c-st-p"}}}));
    EXPECT_EQ(IdsByTable(patch.at("createList")).at("PipeSystemType"), Ids{"c-st-other"});
    EXPECT_EQ(requests[1].Path(), "/api/workunit/uploadData");
    const web::json::value update = Body(requests[1]);
    EXPECT_EQ(update.at("dataStatus").as_integer(), 1);
    EXPECT_EQ(update.at("dataIds"), web::json::value::parse(R"(["c-st-p"])"));
    EXPECT_EQ(MepTabulaUtil::Get().m_recoverSystemTypeRecordIds, std::vector<std::wstring>{L"not-logged"});
    EXPECT_TRUE(Log().empty());
}

TEST_F(PatchUploadTest, NothingToSendAnswersTrueWithoutARequest) {
    struct Case {
        const char* what;
        bool writeLog;
        std::wstring projectId;
    };
    for (const Case& c : {Case{"no log", false, L"proj-1"}, Case{"no working project", true, L""}}) {
        SCOPED_TRACE(c.what);
        ForgetLog();
        if (c.writeLog) WriteSettings(L"c-");
        Configure(m_server.WideBaseUrl(), c.projectId);
        const std::string logBytes = FileBytes(StatusPath());
        EXPECT_TRUE(Upload());
        EXPECT_EQ(FileBytes(StatusPath()), logBytes);
    }
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(PatchUploadTest, ASettingTheCloudHoldsNoTableForLeavesTheLogWithAWarningAndNothingIsSent) {
    // Materials of electrical discipline have no configuration-tree group.
    auto material = Material(L"m-e", L"Copper", MEPObjectType_Cable, MEPDiscipline_Electrical);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    ASSERT_EQ(Log().size(), 1u);

    EXPECT_TRUE(Upload());

    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(m_recorders.AnyContains(L"MTS m-e"));
}

TEST_F(PatchUploadTest, AReaderThatFailsOnALoggedRecordStopsTheUploadBeforeAnyRequest) {
    WriteSettings(L"c-");
    {
        // A system type record without its name cannot be read back.
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(DdtPath(), DataPath(), false));
        ASSERT_TRUE(tb.fetchEqualRec("SYS", std::wstring(L"c-st-d")));
        ASSERT_TRUE(tb.removeAttribute(1601));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    const std::string logBytes = FileBytes(StatusPath());

    EXPECT_FALSE(Upload());

    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_EQ(FileBytes(StatusPath()), logBytes);
    EXPECT_TRUE(m_recorders.AnyContains(L"SYS c-st-d"));
}

TEST_F(PatchUploadTest, TheTimeStampIsWrittenOnlyForAnAcceptedPatchThatAskedForIt) {
    WriteSettings(L"c-");
    m_server.AnswerPath("/api/UpLoad/proj-1", ScriptedResponse::Json(Accepted(2)));
    ASSERT_TRUE(Upload(false));
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()), L"");

    WriteSettings(L"d-");
    ASSERT_TRUE(Upload(true));
    EXPECT_NE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()), L"");
}

}  // namespace
}  // namespace duvo::test
