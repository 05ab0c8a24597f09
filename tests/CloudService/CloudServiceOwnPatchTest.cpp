// A dataset's own patch against the real local cloud service: it must never come
// back as another client's change and win over what the user did since.
#include <gtest/gtest.h>

#include <filesystem>

#include "ChangeStatusLog.h"
#include "CloudServiceFixture.h"
#include "DataSetFilePath.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingSystemType.h"
#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "RecoverDataInfo.h"
#include "tesk/IProgressReporter.h"

namespace {

using namespace duvo;
namespace fs = std::filesystem;

class QuietReporter : public tesk::IProgressReporter {
public:
    void ReportProgress(double) override {}
};

class CloudServiceOwnPatchTest : public test::CloudServiceTest {
protected:
    void SetUp() override {
        test::CloudServiceTest::SetUp();
        InitialiseProject();
        m_dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_temp.WFile("components.db"),
                                                              m_temp.WFile("combined.db"), m_temp.WFile("files"));
        ASSERT_TRUE(m_dataset);
        ASSERT_EQ(Due(), CompareVersion_DownloadDue);
        ASSERT_TRUE(RunDue());
    }

    std::wstring DataPath() const { return m_temp.WFile("plan.zset"); }
    static const std::wstring& Ddt() { return DataSetFilePath::DUVODDTFilePath; }

    void Write(const std::wstring& id, std::wstring name) const {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = IDuvoDataSetFactory::Get()->CreateSystemType();
        std::wstring recordId = id;
        systemType->SetId(recordId);
        systemType->SetName(name);
        systemType->SetMEPType(MEPObjectType_Pipe);
        systemType->SetDisciplineId(MEPDiscipline_Plumbing);
        ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), Ddt(), systemType.get()));
    }
    void Remove(const std::wstring& id) const {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType;
        ASSERT_TRUE(MepTabulaUtil::ReadSystemType(DataPath(), Ddt(), L"", id, systemType));
        ASSERT_TRUE(MepTabulaUtil::DeleteSystemTypeList(DataPath(), Ddt(), {systemType.get()}));
    }
    // The name the file holds, or empty without the setting.
    std::wstring Name(const std::wstring& id) const {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType;
        return MepTabulaUtil::ReadSystemType(DataPath(), Ddt(), L"", id, systemType) ? systemType->GetName() : L"";
    }
    // The name the cloud holds, or empty without the row.
    std::string HeldName(const std::string& id) const {
        const web::json::value add = ChangeDataSince(0).at("add");
        if (!add.has_field("PipeSystemType")) return "";
        for (const web::json::value& row : add.at("PipeSystemType").as_array()) {
            if (row.at("ID").as_string() == id) return row.at("systemType").as_string();
        }
        return "";
    }
    int LocalVersion() const {
        bool changes = false;
        return MepTabulaUtil::GetLocalVersion(DataPath(), Ddt(), changes);
    }
    bool LogEmpty() const {
        bool changes = false;
        MepTabulaUtil::GetLocalVersion(DataPath(), Ddt(), changes);
        return !changes;
    }

    CompareVersionResult Due() {
        std::wstring lastUpdate;
        return m_dataset->CompareCloudVersion(m_projectId, m_cloudVersion, m_localVersion, lastUpdate);
    }
    bool RunDue() {
        QuietReporter reporter;
        RecoverDataInfo recovery;
        switch (Due()) {
            case CompareVersion_DownloadDue:
                return m_dataset->SyncDataFromCloud(false, &reporter, &recovery);
            case CompareVersion_UploadDue:
                return m_dataset->SendModifiedDataToCloud(false, &reporter);
            case CompareVersion_MergeDue:
                return m_dataset->MergeDataAndSendModifiedData(m_projectId, &reporter, m_cloudVersion, m_localVersion);
            default:
                return false;
        }
    }

    tesk::OwnerPtr<IDuvoDataset> m_dataset;
    std::wstring m_projectId;
    int m_cloudVersion = 0;
    int m_localVersion = 0;
};

TEST_F(CloudServiceOwnPatchTest, WithNothingInBetweenTheFileHoldsTheVersionItsUploadMade) {
    Write(L"st-x", L"X");
    ASSERT_EQ(Due(), CompareVersion_UploadDue);
    ASSERT_TRUE(RunDue());
    EXPECT_EQ(LocalVersion(), CloudVersion());
    EXPECT_EQ(Due(), CompareVersion_InStep);

    // The next edit is one more upload, not a merge that would give it up to the last one.
    Write(L"st-x", L"X later");
    ASSERT_EQ(Due(), CompareVersion_UploadDue);
    ASSERT_TRUE(RunDue());
    EXPECT_EQ(HeldName("st-x"), "X later");
    EXPECT_EQ(Name(L"st-x"), L"X later");
}

TEST_F(CloudServiceOwnPatchTest, AnotherClientsPatchInBetweenKeepsTheVersionAndIsDownloaded) {
    const int before = LocalVersion();
    Write(L"st-x", L"X");
    ASSERT_EQ(CreateList("PipeSystemType", {test::SystemTypeRow("st-other", "Other")}).Code(), "10000");
    ASSERT_TRUE(m_dataset->SendModifiedDataToCloud(false, nullptr));
    EXPECT_EQ(LocalVersion(), before);
    ASSERT_EQ(Due(), CompareVersion_DownloadDue);
    ASSERT_TRUE(RunDue());
    EXPECT_EQ(Name(L"st-other"), L"Other");
    EXPECT_EQ(Name(L"st-x"), L"X");
    EXPECT_EQ(Due(), CompareVersion_InStep);
}

// Another client's patch came in before this file's own: the upload cannot take
// the version its patch made, so the next merge meets its own creations again,
// older than the edit and the removal the user made since.
TEST_F(CloudServiceOwnPatchTest, OwnCreationsComingBackLoseToTheLocalEditAndRemovalMadeSince) {
    const int before = LocalVersion();
    Write(L"st-x", L"X");
    Write(L"st-y", L"Y");
    ASSERT_EQ(CreateList("PipeSystemType", {test::SystemTypeRow("st-other", "Other")}).Code(), "10000");
    ASSERT_TRUE(m_dataset->SendModifiedDataToCloud(false, nullptr));
    ASSERT_EQ(LocalVersion(), before);
    ASSERT_TRUE(LogEmpty());

    Write(L"st-x", L"X later");
    Remove(L"st-y");
    ASSERT_EQ(Due(), CompareVersion_MergeDue);
    ASSERT_TRUE(RunDue());
    EXPECT_EQ(Name(L"st-x"), L"X later");
    EXPECT_EQ(Name(L"st-y"), L"");
    EXPECT_EQ(Name(L"st-other"), L"Other");
    EXPECT_EQ(HeldName("st-x"), "X later");
    EXPECT_EQ(HeldName("st-y"), "");
    EXPECT_TRUE(LogEmpty());
    EXPECT_EQ(Due(), CompareVersion_InStep);
}

// A creation still noted when it comes back (the host died after the service took
// the patch, before the log was pruned) becomes an edit: the cloud holds the id.
TEST_F(CloudServiceOwnPatchTest, AStillNotedCreationComingBackIsSentAsAnEdit) {
    const int before = LocalVersion();
    Write(L"st-x", L"X");
    const fs::path log = LocalChangeStatusPath(DataPath());
    fs::copy_file(log, m_temp.File("log-before-upload"));
    ASSERT_TRUE(m_dataset->SendModifiedDataToCloud(false, nullptr));
    fs::copy_file(m_temp.File("log-before-upload"), log, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), Ddt(), before));

    Write(L"st-x", L"X later");
    ASSERT_EQ(Due(), CompareVersion_MergeDue);
    ASSERT_TRUE(RunDue());
    EXPECT_EQ(Name(L"st-x"), L"X later");
    EXPECT_EQ(HeldName("st-x"), "X later");
    EXPECT_TRUE(LogEmpty());
    EXPECT_EQ(Due(), CompareVersion_InStep);
}

}  // namespace
