// The merge against the real local cloud service: the change data it hands out
// after another client's edits merges into a file with waiting local changes.
#include <gtest/gtest.h>

#include "ChangeStatusLog.h"
#include "CloudServiceFixture.h"
#include "DataSetFilePath.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "tesk/IProgressReporter.h"

namespace {

using namespace duvo;

// Two clients' changes to the same pipe system types are set against each other, first through the
// merge call alone and then through a dataset that also uploads the result. Both tests start from
// PrepareClash, which leaves the data file and its change log with a waiting edit and a waiting
// creation while the cloud moves on, and returns the version the file was downloaded at. That
// version and the current cloud version go into the merge, and Name and LogStatus then open the
// file and the log afresh to read the outcome.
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
    // Gives an empty string when the file does not open or the id is absent, so matching a real
    // name also proves that the record exists.
    std::wstring Name(const std::wstring& id) const {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(DataPath(), Ddt(), false, false);
        std::wstring name;
        if (tb && tb->fetchEqualRec("SYS", id)) tb->getWsz(1601, name);
        return name;
    }
    // The file as a download at the returned version leaves it, with a waiting
    // edit of A and a new Shared; then another client edits A and creates its own Shared.
    int PrepareClash() {
        InitialiseProject();
        EXPECT_EQ(
            CreateList("PipeSystemType", {test::SystemTypeRow("st-a", "A"), test::SystemTypeRow("st-b", "B")}).Code(),
            "10000");
        // Read before the other client's edits below, so it marks how far the file has caught up.
        // The fresh project stands at 1 and the creation makes 2; the two later calls bring the
        // cloud to 4.
        const int downloaded = CloudVersion();
        Apply(ChangeDataSince(0).at("add"));
        EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), Ddt(), downloaded));
        {
            TabulaSession tb = MepTabulaUtil::OpenTabulaSession(DataPath(), Ddt(), true, false);
            EXPECT_TRUE(tb && tb->fetchEqualRec("SYS", L"st-a") && tb->setWsz(1601, L"A here") && tb->saveRec());
            EXPECT_TRUE(tb.Close());
        }
        // The edit above went straight to the record, so its log entry is written separately. The
        // first number after the id is 2 for this edit and 1 for the creation below.
        EXPECT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(DataPath(), Ddt(), "SYS", L"st-a", 2, 1, 2));
        web::json::value created = web::json::value::object();
        created["PipeSystemType"][0] = test::SystemTypeRow("st-n", "Shared");
        Apply(created);
        EXPECT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(DataPath(), Ddt(), "SYS", L"st-n", 1, 1, 2));
        // One clash is over an id, as both sides edit st-a; the other is over a name, as st-n in
        // the file and st-c in the cloud are both called Shared.
        EXPECT_EQ(EditList("PipeSystemType", {test::SystemTypeRow("st-a", "A cloud")}).Code(), "10000");
        EXPECT_EQ(CreateList("PipeSystemType", {test::SystemTypeRow("st-c", "Shared")}).Code(), "10000");
        return downloaded;
    }
    std::optional<short> LogStatus(const std::wstring& id) const {
        TabulaSession tb = MepTabulaUtil::OpenTabulaSession(LocalChangeStatusPath(DataPath()), Ddt(), false, false);
        short status = 0;
        if (tb && tb->fetchEqualRec("SYS", id) && tb->getShort(1109, status)) return status;
        return std::nullopt;
    }
};

TEST_F(CloudServiceMergeTest, ALocalEditLosesToTheCloudAndAClashingCreationIsRenamed) {
    const int downloaded = PrepareClash();
    QuietReporter reporter;
    bool localChangesRemain = false;
    ASSERT_TRUE(MepTabulaUtil::MergeCloudAndLocalDataset(L"proj-1", &reporter, CloudVersion(), downloaded, DataPath(),
                                                         Ddt(), m_temp.WFile("combined.db"), m_temp.WFile("files"),
                                                         localChangesRemain));
    EXPECT_TRUE(localChangesRemain);
    EXPECT_EQ(Name(L"st-a"), L"A cloud");
    // The losing edit also leaves the log, so nothing is left to upload for st-a. The entry of
    // st-n stays, which is why local changes still remain.
    EXPECT_EQ(LogStatus(L"st-a"), std::nullopt);
    EXPECT_EQ(Name(L"st-c"), L"Shared");
    EXPECT_EQ(Name(L"st-n"), L"Shared(1)");
    EXPECT_EQ(LogStatus(L"st-n"), 1);
    EXPECT_EQ(Name(L"st-b"), L"B");
}

TEST_F(CloudServiceMergeTest, TheDatasetMergesUploadsAndStoresTheVersionItMerged) {
    const int downloaded = PrepareClash();
    const int merged = CloudVersion();
    tesk::OwnerPtr<IDuvoDataset> dataset = IDuvoDataSetFactory::Get()->CreateDataset(
        DataPath(), m_temp.WFile("components.db"), m_temp.WFile("combined.db"), m_temp.WFile("files"));
    ASSERT_TRUE(dataset);
    QuietReporter reporter;
    int cloudVersion = merged;
    int localVersion = downloaded;
    // Both versions are passed as variables because the call updates them: localVersion goes in as
    // 2 and comes out as 4, the version merged, not the 5 that the upload then makes.
    ASSERT_TRUE(dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion));
    EXPECT_EQ(cloudVersion, merged);
    EXPECT_EQ(localVersion, merged);
    EXPECT_EQ(LogStatus(L"st-n"), std::nullopt);

    // The cloud took the renamed creation; nothing else came in between, so the
    // file holds the version the upload made and its own patch never comes back.
    EXPECT_EQ(CloudVersion(), merged + 1);
    // Asking from the merged version leaves out everything the other client did, so only this
    // file's own upload can show up here.
    const web::json::value changes = ChangeDataSince(merged);
    EXPECT_EQ(test::IdsOf(changes, "add", "PipeSystemType"), (std::vector<std::string>{"st-n"}));
    EXPECT_EQ(changes.at("add").at("PipeSystemType").at(0).at("systemType").as_string(), "Shared(1)");
    std::wstring projectId;
    std::wstring lastUpdate;
    EXPECT_EQ(dataset->CompareCloudVersion(projectId, cloudVersion, localVersion, lastUpdate), CompareVersion_InStep);
    EXPECT_EQ(localVersion, merged + 1);
}

}  // namespace
