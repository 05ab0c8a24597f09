// A service killed while it holds a patch: the host's files are as before the
// round, and the next round, against the service restarted on its state, completes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "EndToEndFixture.h"
#include "ISystemTypeData.h"
#include "ProjectSample.h"
#include "SettingsView.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

bool WaitFor(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ServiceKillTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        StartService({"--patch-gate", Gate().string()});
    }
    fs::path Gate() const { return m_dir.File("patch-gate"); }
    fs::path HeldMark() const { return m_dir.File("patch-gate.held"); }

    // Runs the host's due step until the service holds its patch, kills the service
    // there and answers what the step answered.
    bool KillAtThePatch(HostSide& side, CompareVersionResult due) {
        std::ofstream(Gate()).put('1');
        std::future<bool> round = std::async(std::launch::async, [&] { return RunDueStep(side, due); });
        EXPECT_TRUE(WaitFor(HeldMark())) << "the patch never reached the service";
        Service().Kill();
        fs::remove(Gate());
        fs::remove(HeldMark());
        return round.get();
    }
};

TEST_F(ServiceKillTest, AKillWhileAPatchIsHeldLosesNothingAndTheNextRoundCompletes) {
    OpenProject(m_a);
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_DownloadDue));
    const SettingsView viewOfB = ReadSettingsView(*m_b);
    WriteLoggedSettings(Factory(), *m_a);
    const int versionBefore = CloudVersion();
    const SettingsView viewBefore = ReadSettingsView(*m_a);
    const std::vector<std::string> logBefore = ChangeLogEntries(m_a);
    ASSERT_FALSE(logBefore.empty());

    EXPECT_FALSE(KillAtThePatch(m_a, CompareVersion_UploadDue));

    // Nothing was taken: the log still holds every change and the settings are as they were.
    EXPECT_EQ(ChangeLogEntries(m_a), logBefore);
    EXPECT_EQ(ReadSettingsView(*m_a), viewBefore);
    EXPECT_EQ(ReadSettingsView(*m_b), viewOfB);

    StartService();
    EXPECT_EQ(CloudVersion(), versionBefore);
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    EXPECT_TRUE(ChangeLogEntries(m_a).empty());
    EXPECT_EQ(HeldIds(), SampleCloudIds(false));
    EXPECT_EQ(ReadSettingsView(*m_a), viewBefore);
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_DownloadDue));
    EXPECT_EQ(Differences(viewBefore, "A", ReadSettingsView(*m_b), "B"), std::vector<std::string>{});
}

TEST_F(ServiceKillTest, AKillWhileAMergedPatchIsHeldKeepsTheMergeAndTheNextRoundUploadsWhatRemains) {
    ShareSample();
    WriteSystemType(m_a, TableId_HVACDuctSystemType, kDuctSystemTypeId, kDuctSystemTypeId, L"送风系统 A");
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    WriteSystemType(m_b, TableId_HVACDuctSystemType, kDuctSystemTypeId, kDuctSystemTypeId, L"送风系统 B");
    WriteSystemType(m_b, TableId_PlumbingPipeSystemType, kPlumbingSystemTypeId, L"e2e-st-b-reclaimed", L"中水系统");

    EXPECT_FALSE(KillAtThePatch(m_b, CompareVersion_MergeDue));

    // The merge is in B's file, and what it did not get to upload is still in the log.
    EXPECT_EQ(SystemTypeName(m_b, TableId_HVACDuctSystemType, kDuctSystemTypeId), L"送风系统 A");
    EXPECT_EQ(ChangeLogEntries(m_b), std::vector<std::string>{"SYS e2e-st-b-reclaimed"});

    StartService();
    // The file holds the version it merged, stored before the patch: the next round uploads what remains.
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_UploadDue));
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_DownloadDue));
    EXPECT_EQ(SystemTypeName(m_a, TableId_PlumbingPipeSystemType, L"e2e-st-b-reclaimed"), L"中水系统");
    ExpectInStep();
}

}  // namespace
}  // namespace duvo::test
