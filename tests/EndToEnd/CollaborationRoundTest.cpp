// Whole rounds between two hosts of one project through the local cloud service:
// what one host writes, the service holds, and the other host reads the same.
#include <string>
#include <vector>

#include "DuvoComponentSqlUtil.h"
#include "EndToEndFixture.h"
#include "ProjectSample.h"
#include "SettingsView.h"

namespace duvo::test {
namespace {

class CollaborationRoundTest : public EndToEndTest {
protected:
    // Host A opens the project, writes the sample and uploads it as a host does.
    void UploadSample() {
        StartService();
        OpenProject(m_a);
        WriteLoggedSettings(Factory(), *m_a);
        TakeCloudVersion(m_a);
        ASSERT_FALSE(ChangeLogEntries(m_a).empty());
        ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
        WriteImmediateSettings(Factory(), *m_a);
    }
};

TEST_F(CollaborationRoundTest, SettingsOfEveryKindWrittenByAHostAreHeldByTheService) {
    UploadSample();
    EXPECT_TRUE(ChangeLogEntries(m_a).empty());
    EXPECT_EQ(HeldIds(), SampleCloudIds(true));
    // The file keeps the version it holds the changes of: its own upload comes back down.
    EXPECT_EQ(Compare(m_a), CompareVersion_DownloadDue);
    const SettingsView view = ReadSettingsView(*m_a);
    EXPECT_EQ(IdsOf(view, TableId_PlumbingPipeSystemType), std::vector<std::string>{"e2e-st-plumbing"});
    // Every table the sample writes into holds its settings: none was lost on the way in.
    std::vector<int> tables;
    for (const auto& [table, lines] : view) tables.push_back(table);
    EXPECT_EQ(tables, (std::vector<int>{0,  1,  2,  3,  7,  10, 11, 12, 13, 15, 17, 20,
                                        21, 23, 24, 25, 26, 27, 28, 32, 33, 34, 35}));
}

}  // namespace
}  // namespace duvo::test
