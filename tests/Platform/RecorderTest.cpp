/*
 * Checks the test doubles themselves: what code reports as warnings, log lines and notifications
 * can be read back from a RecordingScope and cleared, and the static session and environment
 * settings return what was set.
 */
#include <gtest/gtest.h>

#include "DuvoUserSessionUtils.h"
#include "Recorders.h"

TEST(Recorders, WarningsLogLinesAndNotificationsAreReadableAndClearable) {
    // Has to exist before the three reports below, which reach it without being passed to them.
    duvo::test::RecordingScope rec;
    TESK_DEBUG_WARN(L"duvo::Fn", L"m_sizeData为空！", L"duvo", L"2026-12-27");
    tesk::LogManager::CreateOrGetForWrite(L"", L"", false)->DumpLine(L"发送失败!", false, false);
    tesk::NotificationUtils::PostNotification(2, L"获取云端配置版本失败！");

    auto warnings = rec.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The recorded file is the bare name, without its directory.
    EXPECT_EQ(warnings[0].file, L"RecorderTest.cpp");
    EXPECT_GT(warnings[0].line, 0);
    EXPECT_EQ(warnings[0].function, L"duvo::Fn");
    EXPECT_EQ(warnings[0].message, L"m_sizeData为空！");
    EXPECT_EQ(rec.LogLines(), std::vector<std::wstring>{L"发送失败!"});
    ASSERT_EQ(rec.Notifications().size(), 1u);
    EXPECT_EQ(rec.Notifications()[0].type, 2);

    rec.Clear();
    EXPECT_TRUE(rec.Warnings().empty());
    EXPECT_TRUE(rec.LogLines().empty());
    EXPECT_TRUE(rec.Notifications().empty());
}

TEST(HostSession, SignedInUserAndEnvironmentAreSettable) {
    duvo::DuvoUserSessionUtils::SetSignedInUser(L"u-1", L"secret");
    duvo::DuvoZalConfigUtil::SetCurrentEnv(L"production");
    EXPECT_EQ(duvo::DuvoUserSessionUtils::GetUserId(), L"u-1");
    EXPECT_EQ(duvo::DuvoUserSessionUtils::GetUserToken(), L"secret");
    EXPECT_EQ(duvo::DuvoZalConfigUtil::GetCurrentEnv(), L"production");
    // These settings are static and outlive the test, so they are emptied for whatever runs next
    // in the process.
    duvo::DuvoUserSessionUtils::SetSignedInUser(L"", L"");
    duvo::DuvoZalConfigUtil::SetCurrentEnv(L"");
}
