// The service's answer to the patch upload, damaged: the upload reads it or
// fails, never throws, and a failed upload leaves the change-status log whole.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <filesystem>
#include <string>

#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "LoopbackHttpServer.h"
#include "Recorders.h"
#include "TempDir.h"
// After the test framework: the REST library defines a macro U.
#include "CollaborationProjectSettingForPS.h"
#include "DataSetFilePath.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "MepTabulaUtil.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

TEST(PatchAnswerFuzz, DamagedAnswersToThePatch) {
    TempDir dir;
    RecordingScope recorders;
    ASSERT_TRUE(FillSettingsFile(dir.WFile("base.zset")));
    DuvoUserSessionUtils::SetSignedInUser(L"fuzz-user", L"fuzz-token");
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
    LoopbackHttpServer server;
    CollaborationProjectSettingForPS::Configure({server.WideBaseUrl(), 5, L"proj-fuzz", L"ds-1"});
    const std::string accepted = R"({"code":"10000","data":{"version":7}})";
    const fs::path work = dir.File("work.zset");
    const fs::path log = dir.File("work_Status.zset");

    FuzzRun run("patch-answers", 2.0);
    while (run.Next(30)) {
        SCOPED_TRACE(run.Where());
        fs::remove(work);
        fs::remove(log);
        fs::copy_file(dir.File("base.zset"), work);
        fs::copy_file(dir.File("base_Status.zset"), log);
        const RecordDump logBefore = DumpRecords(log.string());
        std::string answer = accepted;
        if (run.OneIn(2)) {
            web::json::value envelope = web::json::value::parse(accepted);
            MutateJson(envelope, run);
            answer = envelope.serialize();
        } else {
            answer = MutateText(answer, run);
        }
        // Every request of the upload gets the damaged answer.
        server.AnswerPath("/api/UpLoad/proj-fuzz", ScriptedResponse::Json(answer));
        bool sent = false;
        ASSERT_NO_THROW(sent = MepTabulaUtil::Get().SendModifiedDataToCloud(false, nullptr, work.wstring(),
                                                                            DataSetFilePath::DUVODDTFilePath, L""));
        if (!sent) {
            EXPECT_EQ(ChangedRecords(logBefore, DumpRecords(log.string())), "")
                << "a refused patch changed the log: " << answer;
        }
        server.ClearRequests();
        recorders.Clear();
    }
    CollaborationProjectSettingForPS::Unconfigure();
}

}  // namespace
}  // namespace duvo::test
