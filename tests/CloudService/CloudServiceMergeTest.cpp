// The merge against the real local cloud service: the change data it hands out
// after another client's edits merges into a file with waiting local changes.
#include <gtest/gtest.h>

#include "ChangeStatusLog.h"
#include "CloudServiceFixture.h"
#include "DataSetFilePath.h"
#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "tesk/IProgressReporter.h"

namespace {

using namespace duvo;

class QuietReporter : public tesk::IProgressReporter {
public:
    void ReportProgress(double) override {}
};

class CloudServiceMergeTest : public test::CloudServiceTest {
protected:
    std::wstring DataPath() const { return m_temp.WFile("plan.zset"); }
    static const std::wstring& Ddt() { return DataSetFilePath::DUVODDTFilePath; }

    // Applies pipe system-type rows as a download would: no log entry.
    void Apply(const web::json::value& add) const {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(DataPath(), Ddt(), true, true);
        ASSERT_TRUE(tb);
        ASSERT_TRUE(DownloadOneTableData(add, web::json::value::object(), tb.get(), "SYS", L"PipeSystemType", 1, 2));
        ASSERT_TRUE(tb.Close());
    }
    std::wstring Name(const std::wstring& id) const {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(DataPath(), Ddt(), false, false);
        std::wstring name;
        if (tb && tb->fetchEqualRec("SYS", id)) tb->getWsz(1601, name);
        return name;
    }
    std::optional<short> LogStatus(const std::wstring& id) const {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(LocalChangeStatusPath(DataPath()), Ddt(), false, false);
        short status = 0;
        if (tb && tb->fetchEqualRec("SYS", id) && tb->getShort(1109, status)) return status;
        return std::nullopt;
    }
};

TEST_F(CloudServiceMergeTest, ALocalEditLosesToTheCloudAndAClashingCreationIsRenamed) {
    InitialiseProject();
    ASSERT_EQ(CreateList("PipeSystemType", {test::SystemTypeRow("st-a", "A"), test::SystemTypeRow("st-b", "B")}).Code(),
              "10000");
    const int downloaded = CloudVersion();
    Apply(ChangeDataSince(0).at("add"));
    ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), Ddt(), downloaded));

    // Waiting here: an edit of A and a new system type named Shared.
    {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(DataPath(), Ddt(), true, false);
        ASSERT_TRUE(tb && tb->fetchEqualRec("SYS", L"st-a") && tb->setWsz(1601, L"A here") && tb->saveRec());
        ASSERT_TRUE(tb.Close());
    }
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(DataPath(), Ddt(), "SYS", L"st-a", 2, 1, 2));
    web::json::value created = web::json::value::object();
    created["PipeSystemType"][0] = test::SystemTypeRow("st-n", "Shared");
    Apply(created);
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(DataPath(), Ddt(), "SYS", L"st-n", 1, 1, 2));

    // Meanwhile another client edits A and creates its own Shared.
    ASSERT_EQ(EditList("PipeSystemType", {test::SystemTypeRow("st-a", "A cloud")}).Code(), "10000");
    ASSERT_EQ(CreateList("PipeSystemType", {test::SystemTypeRow("st-c", "Shared")}).Code(), "10000");

    QuietReporter reporter;
    bool localChangesRemain = false;
    ASSERT_TRUE(MepTabulaUtil::MergeCloudAndLocalDataset(L"proj-1", &reporter, CloudVersion(), downloaded, DataPath(),
                                                         Ddt(), m_temp.WFile("combined.db"), m_temp.WFile("files"),
                                                         localChangesRemain));
    EXPECT_TRUE(localChangesRemain);
    EXPECT_EQ(Name(L"st-a"), L"A cloud");
    EXPECT_EQ(LogStatus(L"st-a"), std::nullopt);
    EXPECT_EQ(Name(L"st-c"), L"Shared");
    EXPECT_EQ(Name(L"st-n"), L"Shared(1)");
    EXPECT_EQ(LogStatus(L"st-n"), 1);
    EXPECT_EQ(Name(L"st-b"), L"B");
}

}  // namespace
