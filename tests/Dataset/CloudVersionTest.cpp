// Which cloud step the dataset reports as due, against a real settings file and a
// loopback cloud service.
#include <gtest/gtest.h>

#include <filesystem>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoProject.h"
#include "DuvoUserSessionUtils.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace duvo::test {
namespace {

// Signs a user in, points the collaboration settings at the loopback server and creates a dataset
// on paths in the test folder. The settings file itself is not created here, because some tests
// need it to be missing; the others call MakeSettingsFile first.
class CloudVersionTest : public RecordTest {
protected:
    void SetUp() override {
        DuvoUserSessionUtils::SetSignedInUser(L"user-1", L"token-1");
        CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, L"proj-1", L"ds-1"});
        m_dataset = DuvoDataset::Create(DataPath(), m_dir.WFile("component.db"), m_dir.WFile("combined.db"),
                                        m_dir.WFile("binary"));
    }
    void TearDown() override { CollaborationProjectSettingForPS::Unconfigure(); }

    // An empty settings file, as a new project has.
    void MakeSettingsFile() {
        auto tb = MepTabulaUtil::NewTabula();
        // A failed ASSERT in a helper leaves only the helper, so the test itself would go on
        // without a file.
        ASSERT_TRUE(tb && MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), tb.get(), true, true));
        // Closed straight away, since the tests then open the same file through other calls and
        // delete it between cases.
        tb->closeDatabase();
    }

    // The text is placed in the answer without quotes, so "7" arrives as the number 7. The code
    // stays "10000" even for "-1": an uninitialised cloud is a regular answer, not a failed
    // request.
    void CloudAnswersVersion(const std::string& data) {
        m_server.AnswerPath("/api/GetVersion/proj-1",
                            ScriptedResponse::Json("{\"code\":\"10000\",\"data\":" + data + "}"));
    }

    // Declared before the dataset and therefore destroyed after it, so the server outlives its
    // client.
    LoopbackHttpServer m_server;
    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

TEST_F(CloudVersionTest, DecidesTheDueStepFromCloudVersionLocalVersionAndLocalChanges) {
    struct Case {
        const char* cloudData;  // "data" of the version answer
        int localVersion;       // 0: no header version stored
        bool localChanges;
        CompareVersionResult expected;
        bool timeTextFilled;
    };
    // With cloud 6 and local 5, a download is due, or a merge if there are local changes. With 5
    // and 5, nothing is due, or an upload. A cloud version behind the local one stays undecided
    // either way. Without a stored local version a download is due even when there are changes,
    // and -1 is decided before the local version counts: its row with version 3 has a stored time,
    // yet the text stays empty.
    const Case cases[] = {
        {"7", 0, false, CompareVersion_DownloadDue, false},
        {"7", 0, true, CompareVersion_DownloadDue, false},
        // Every project right after its first upload: cloud version 1, none stored here.
        {"1", 0, false, CompareVersion_DownloadDue, false},
        {"1", 0, true, CompareVersion_DownloadDue, false},
        {"-1", 3, false, CompareVersion_CloudNotInitialised, false},
        {"-1", 0, true, CompareVersion_CloudNotInitialised, false},
        {"0", 3, false, CompareVersion_Undecided, true},  // a version of 0 is a failure (-2)
        {"5", 5, false, CompareVersion_InStep, true},
        {"5", 5, true, CompareVersion_UploadDue, true},
        {"6", 5, false, CompareVersion_DownloadDue, true},
        {"6", 5, true, CompareVersion_MergeDue, true},
        {"4", 5, false, CompareVersion_Undecided, true},
        {"4", 5, true, CompareVersion_Undecided, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cloudData) + " vs " + std::to_string(c.localVersion) +
                     (c.localChanges ? " with changes" : ""));
        // Each case starts from fresh files, otherwise the version, time and changes of the
        // previous row would carry over. The dataset object stays the same, so it has to read the
        // file anew on each comparison.
        std::filesystem::remove(m_dir.File("settings.zset"));
        std::filesystem::remove(StatusPath());
        MakeSettingsFile();
        if (c.localVersion > 0) {
            ASSERT_TRUE(m_dataset->SetLocalVersion(c.localVersion));
            ASSERT_FALSE(m_dataset->SetLastUpdateTimePoint().empty());
        }
        if (c.localChanges) {
            ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(DataPath(), DdtPath(), "MTS", L"m-1", 1, 1, 2));
        }
        CloudAnswersVersion(c.cloudData);

        // Starts as "stale" so that a row expecting an empty text shows that the call cleared it.
        std::wstring projectId, timeText = L"stale";
        int cloud = 99, local = 99;
        EXPECT_EQ(m_dataset->CompareCloudVersion(projectId, cloud, local, timeText), c.expected);
        EXPECT_EQ(projectId, L"proj-1");
        EXPECT_EQ(timeText.empty(), !c.timeTextFilled);
    }
}

TEST_F(CloudVersionTest, NoWorkingProjectOrNoSettingsAskNothing) {
    // Replaces the settings made in SetUp: the server is still known, but no project is being
    // worked on.
    CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, L"", L""});
    std::wstring projectId = L"old", timeText = L"old";
    int cloud = 11, local = 12;
    // Without a project the id and the time text are cleared, while both numbers keep what the
    // caller passed in, here 11 and 12.
    EXPECT_EQ(m_dataset->CompareCloudVersion(projectId, cloud, local, timeText), CompareVersion_InStep);
    EXPECT_EQ(projectId, L"");
    EXPECT_EQ(cloud, 11);
    EXPECT_EQ(local, 12);
    EXPECT_EQ(timeText, L"");

    CollaborationProjectSettingForPS::Unconfigure();
    // Missing settings are told apart from a missing project: the result is undecided instead of
    // in step, and a warning is logged.
    EXPECT_EQ(m_dataset->CompareCloudVersion(projectId, cloud, local, timeText), CompareVersion_Undecided);
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"pSettings为空"});
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CloudVersionTest, CloudVersionFailuresAreNotifiedAndCoded) {
    CloudAnswersVersion("8");
    EXPECT_EQ(m_dataset->GetCloudVersion(L"proj-1"), 8);
    EXPECT_TRUE(m_recorders.Notifications().empty());

    CloudAnswersVersion("-1");
    EXPECT_EQ(m_dataset->GetCloudVersion(L"proj-1"), -1);
    m_server.AnswerPath("/api/GetVersion/proj-1", ScriptedResponse::Json("{}", 500));
    // An HTTP error gives -2, which keeps it distinct from the -1 the cloud itself answers. Each
    // of the two failures has its own message, and the successful 8 before them has none.
    EXPECT_EQ(m_dataset->GetCloudVersion(L"proj-1"), -2);

    const auto notes = m_recorders.Notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].type, 2);
    EXPECT_EQ(notes[0].text, L"获取云端配置版本失败,云端配置未做初始化！");
    EXPECT_EQ(notes[1].type, 2);
    EXPECT_EQ(notes[1].text, L"获取云端配置版本失败！");
}

TEST_F(CloudVersionTest, HeaderOperationsGoToTheDatasetFile) {
    EXPECT_FALSE(m_dataset->SetLocalVersion(9));  // no settings file yet: nothing is created
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.zset")));
    MakeSettingsFile();
    EXPECT_EQ(m_dataset->GetLastUpdateTimePointString(), L"");
    ASSERT_TRUE(m_dataset->SetLocalVersion(9));
    const std::wstring stamped = m_dataset->SetLastUpdateTimePoint();
    EXPECT_FALSE(stamped.empty());
    EXPECT_EQ(m_dataset->GetLastUpdateTimePointString(), stamped);
    // Starts as true, so false afterwards shows that the call wrote it and that storing a version
    // does not count as a local change.
    bool changes = true;
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(DataPath(), DdtPath(), changes), 9);
    EXPECT_FALSE(changes);
}

}  // namespace
}  // namespace duvo::test
