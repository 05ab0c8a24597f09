// Whole operations against a bad network or a bad service answer at each of
// their requests: the operation answers false in bounded time, the settings file
// and its change-status log are unchanged, and the next run against a healthy
// service completes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CloudServiceProcess.h"
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "LoopbackHttpServer.h"
#include "Recorders.h"
#include "ServiceProxy.h"
#include "TempDir.h"
// After the test framework: the REST library defines a macro U.
#include "CollaborationProjectSettingForPS.h"
#include "DataSetFilePath.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/IProgressReporter.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kTimeOutSeconds = 1;

struct Fault {
    const char* name;
    // nullopt: the connection is refused.
    std::optional<ScriptedResponse> answer;
    // A body the one request procedure reads the same way at every request: put
    // at the first request of each operation only.
    bool shapeOnly = false;
};

std::vector<Fault> Faults() {
    const std::string accepted = R"({"code":"10000","data":null})";
    return {
        {"refused connection", std::nullopt},
        {"dropped before the answer", ScriptedResponse::Dropped()},
        {"dropped in the middle of the answer", ScriptedResponse::Json(accepted).CutAfter(9)},
        {"answer later than the time-out", ScriptedResponse::Json(accepted).Delayed(2500ms)},
        {"500 with an HTML page", ScriptedResponse::Text("text/html", "<html><body>Internal error</body></html>", 500)},
        {"code as a number", ScriptedResponse::Json(R"({"code":10000,"data":null})")},
        {"an array for the envelope", ScriptedResponse::Json(R"(["code","10000"])"), true},
        {"no code at all", ScriptedResponse::Json(R"({"data":"10000"})"), true},
        {"text that is no JSON", ScriptedResponse::Text("application/json", "10000"), true},
    };
}

class NetworkFaults : public ::testing::Test {
protected:
    void SetUp() override {
        DuvoUserSessionUtils::SetSignedInUser(L"net-user", L"net-token");
        DuvoVersionUtils::SetProductVersion(L"2.4.0");
        m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::vector<std::string>{});
        ASSERT_TRUE(m_service->Start());
        {
            // A port nobody listens on any more.
            LoopbackHttpServer gone;
            m_refusedUrl = gone.WideBaseUrl();
        }
        ASSERT_TRUE(FillSettingsFile(m_dir.WFile("base.zset")));
        m_recorders.Clear();
    }
    void TearDown() override {
        CollaborationProjectSettingForPS::Unconfigure();
        if (m_service) m_service->Stop();
    }

    static void Point(const std::wstring& server, const std::wstring& project) {
        CollaborationProjectSettingForPS::Configure({server, kTimeOutSeconds, project, L"ds-1"});
    }

    fs::path Fresh(const std::string& name) const {
        const fs::path path = m_dir.File(name);
        fs::remove(path);
        fs::remove(m_dir.File(fs::path(name).stem().string() + "_Status.zset"));
        fs::copy_file(m_dir.File("base.zset"), path);
        fs::copy_file(m_dir.File("base_Status.zset"), m_dir.File(fs::path(name).stem().string() + "_Status.zset"));
        return path;
    }

    static RecordDump Both(const fs::path& settings) {
        RecordDump both = DumpRecords(settings.string());
        const fs::path log =
            settings.parent_path() / (settings.stem().string() + "_Status" + settings.extension().string());
        for (auto& [key, fields] : DumpRecords(log.string())) both[{"log " + key.first, key.second}] = fields;
        return both;
    }

    TempDir m_dir;
    RecordingScope m_recorders;
    std::optional<CloudServiceProcess> m_service;
    std::wstring m_refusedUrl;
};

class SilentProgress : public tesk::IProgressReporter {
public:
    void ReportProgress(double) override {}
};

struct Operation {
    const char* name;
    // The request that keeps the REST library's 30 s time-out (the patch upload),
    // too long to wait out here; the others wait the host's.
    int patchRequest;
    std::function<bool(const fs::path& settings)> run;
    // The request the operation goes on without when it fails (the download's
    // work-unit data, the upload's look at its own patch), -1 for none.
    int optionalRequest = -1;
    // The last request before the operation commits its work locally (the merge's
    // copy-back); a fault at a later one leaves that work in place, with the log
    // keeping what still has to go up.
    int lastBeforeCommit = 1 << 30;
};

std::vector<Operation> Operations() {
    return {
        // The upload's second request looks whether the cloud holds nothing but its
        // patch since its version: without an answer the version just stays.
        {"upload", 1,
         [](const fs::path& settings) {
             return MepTabulaUtil::Get().SendModifiedDataToCloud(false, nullptr, settings.wstring(),
                                                                 DataSetFilePath::DUVODDTFilePath, L"");
         },
         2},
        {"download", 0,
         [](const fs::path& settings) {
             return MepTabulaUtil::SyncDataFromCloud(false, nullptr, settings.wstring(),
                                                     DataSetFilePath::DUVODDTFilePath, L"",
                                                     settings.wstring() + L".files", nullptr);
         },
         3},
        {"merge", 4,
         [](const fs::path& settings) {
             // As the host runs it: the versions first, then the merge and its upload.
             const std::wstring project = CollaborationProjectSettingForPS::Instance()->GetWorkingProjectId();
             tesk::OwnerPtr<IDuvoDataset> dataset = IDuvoDataSetFactory::Get()->CreateDataset(
                 settings.wstring(), L"", L"", settings.wstring() + L".files");
             bool changes = false;
             int localVersion =
                 MepTabulaUtil::GetLocalVersion(settings.wstring(), DataSetFilePath::DUVODDTFilePath, changes);
             int cloudVersion = MepTabulaUtil::GetCloudVersion(project);
             if (cloudVersion < 1) return false;
             SilentProgress progress;
             return dataset->MergeDataAndSendModifiedData(project, &progress, cloudVersion, localVersion);
         },
         -1, 2},
    };
}

TEST_F(NetworkFaults, AtEachRequestEveryOperationFailsCleanlyAndTheNextRunCompletes) {
    ServiceProxy proxy(m_service->BaseUrl());
    int round = 0;
    // A project per run, holding what the filled file uploaded, so that a download brings it all;
    // for the upload only the template, or the cloud would hold the patch already.
    int firstVersion = 0;
    const auto newProject = [&](const Operation& operation) {
        const std::wstring project = L"proj-net-" + std::to_wstring(++round);
        Point(m_service->WideBaseUrl(), project);
        EXPECT_TRUE(DuvoProjectSettingHttpUtility::GetInstance()->ApplyDefaultProjectSettingTemplate(project));
        firstVersion = MepTabulaUtil::GetCloudVersion(project);
        if (std::string(operation.name) != "upload") {
            EXPECT_TRUE(Operations()[0].run(Fresh("source.zset")));
        }
        return project;
    };
    // The download starts from a file that never saw the cloud; the upload from the
    // filled log; the merge from the filled log on a file at the project's first version.
    const auto freshFile = [&](const Operation& operation) {
        const fs::path work = Fresh("work.zset");
        const std::string name = operation.name;
        if (name == "download") fs::remove(m_dir.File("work_Status.zset"));
        if (name == "merge") {
            EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, firstVersion));
        }
        return work;
    };
    for (const Operation& operation : Operations()) {
        // How many requests the operation makes.
        const std::wstring counted = newProject(operation);
        Point(proxy.WideBaseUrl(), counted);
        proxy.Reset();
        ASSERT_TRUE(operation.run(freshFile(operation))) << operation.name;
        const int requests = proxy.Requests();
        ASSERT_GT(requests, 0);
        for (int at = 0; at <= requests; ++at) {
            for (const Fault& fault : Faults()) {
                // A refused connection refuses every request: once is enough.
                if (!fault.answer && at > 0) continue;
                if (fault.answer && at == 0) continue;
                if (fault.shapeOnly && at > 1) continue;
                if (fault.answer && fault.answer->delay.count() > 0 && at == operation.patchRequest) continue;
                SCOPED_TRACE(std::string(operation.name) + " request " + std::to_string(at) + ": " + fault.name);
                const std::wstring project = newProject(operation);
                const fs::path work = freshFile(operation);
                const RecordDump before = Both(work);
                proxy.Reset();
                if (fault.answer) proxy.FaultAt(at, *fault.answer);
                Point(fault.answer ? proxy.WideBaseUrl() : m_refusedUrl, project);
                const auto start = std::chrono::steady_clock::now();
                bool done = true;
                ASSERT_NO_THROW(done = operation.run(work));
                const auto took = std::chrono::steady_clock::now() - start;
                if (at == operation.optionalRequest) {
                    EXPECT_TRUE(done) << "the operation goes on without this request";
                    continue;
                }
                EXPECT_FALSE(done);
                // Bounded: the time-out and a generous margin for a loaded machine.
                EXPECT_LT(took, std::chrono::seconds(kTimeOutSeconds) + 20s);
                if (at <= operation.lastBeforeCommit) {
                    EXPECT_EQ(ChangedRecords(before, Both(work)), "") << "the failed operation changed the files";
                }

                Point(m_service->WideBaseUrl(), project);
                EXPECT_TRUE(operation.run(work)) << "the next run against a healthy service";
                m_recorders.Clear();
            }
        }
    }
}

// The service took the patch but its answer never came back: the upload finds
// its patch in the cloud, forgets what it sent, and, as nothing else came in
// between, takes the version the patch made; with another client's patch in
// between, the version stays so that the next download brings that one.
TEST_F(NetworkFaults, APatchWhoseAnswerWasLostIsFoundInTheCloud) {
    ServiceProxy proxy(m_service->BaseUrl());
    for (const bool otherInBetween : {false, true}) {
        SCOPED_TRACE(otherInBetween ? "another client's patch in between" : "nothing in between");
        const std::wstring project = otherInBetween ? L"proj-lost-other" : L"proj-lost";
        Point(m_service->WideBaseUrl(), project);
        ASSERT_TRUE(DuvoProjectSettingHttpUtility::GetInstance()->ApplyDefaultProjectSettingTemplate(project));
        const int first = MepTabulaUtil::GetCloudVersion(project);
        const fs::path work = Fresh(otherInBetween ? "other.zset" : "lost.zset");
        ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        if (otherInBetween) {
            // Another dataset's circuit template goes to the cloud at once.
            tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> circuit =
                IDuvoDataSetFactory::Get()->CreateCircuitTemplate();
            std::wstring id = L"ct-other";
            circuit->SetId(id);
            ASSERT_TRUE(MepTabulaUtil::WriteCircuitTemplateList(m_dir.WFile("other-dataset.zset"),
                                                                DataSetFilePath::DUVODDTFilePath, {circuit.get()}));
        }
        const int before = MepTabulaUtil::GetCloudVersion(project);
        proxy.Reset();
        proxy.FaultAt(1, ScriptedResponse::Dropped(), true);
        Point(proxy.WideBaseUrl(), project);
        EXPECT_TRUE(Operations()[0].run(work));
        EXPECT_EQ(MepTabulaUtil::GetCloudVersion(project), before + 1) << "the service took the patch once";
        bool changes = true;
        const int local = MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes);
        EXPECT_FALSE(changes) << "the log still holds what the cloud took";
        EXPECT_EQ(local, otherInBetween ? first : before + 1);
    }
}

}  // namespace
}  // namespace duvo::test
