// The dataset's merge-and-upload loop against a loopback service: it ends
// within its bound while the cloud keeps moving, and stores only a version
// whose changes the file holds.
#include <gtest/gtest.h>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "MepTabulaUtil.h"
#include "MergeTestSupport.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;

// Drives the dataset's merge-and-upload call against a scripted server and checks what it returns,
// which version it stores, and what the log and the requests show afterwards. SetUp leaves a file
// at version 3 with one downloaded record. A test then adds local changes, scripts the cloud's
// changes and version answers, and passes in the versions it starts from. Requests are counted by
// path to tell whether an upload was tried.
class DatasetMergeTest : public test::MergeTest {
protected:
    void SetUp() override {
        // The checks look records up under SYS, so the first kind has to be the one stored there.
        kind = test::MergeKinds().front();
        m_dataset = IDuvoDataSetFactory::Get()->CreateDataset(LocalPath(), m_dir.WFile("Component.db"),
                                                              m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
        ASSERT_TRUE(m_dataset);
        Downloaded(kind, L"x", L"X");
        ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(LocalPath(), DdtPath(), 3));
    }

    int StoredVersion() const {
        bool hasLocalChanges = false;
        return MepTabulaUtil::GetLocalVersion(LocalPath(), DdtPath(), hasLocalChanges);
    }
    std::size_t RequestsTo(const std::string& prefix) const {
        std::size_t count = 0;
        // Finding the prefix at position 0 means the path starts with it, whatever project or
        // version follows.
        for (const test::RecordedRequest& request : m_server.Requests())
            if (request.Path().rfind(prefix, 0) == 0) ++count;
        return count;
    }

    test::MergeKind kind;
    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

TEST_F(DatasetMergeTest, TheLoopEndsWithinItsBoundWhileTheCloudKeepsMoving) {
    CreatedLocally(kind, L"local", L"L");
    for (int from = 3; from < 20; ++from)
        AnswerChanges(from, KindTable(kind, {kind.row(L"cloud", L"C")}), web::json::value::object());
    // Each answer is above the version just merged: 4 is merged and 5 is seen, 5 is merged and 6
    // is seen. Twelve answers outlast the five rounds allowed, so the loop's own bound ends it and
    // not the script.
    AnswerVersions({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

    test::RecordingReporter reporter;
    int cloudVersion = 4;
    int localVersion = 3;
    EXPECT_FALSE(m_dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion));
    // A few rounds, each asking the version once, then the loop gives up.
    EXPECT_GE(RequestsTo("/api/GetVersion"), 2u);
    EXPECT_LE(RequestsTo("/api/GetVersion"), 5u);
    EXPECT_EQ(RequestsTo("/api/UpLoad"), 0u);
    // The local creation is still waiting with status 1, and the version stays at 3 so the same
    // changes can be fetched again.
    EXPECT_EQ(StoredVersion(), 3);
    EXPECT_EQ(LogStatus("SYS", L"local"), 1);
}

TEST_F(DatasetMergeTest, WhenNoLocalChangeIsLeftTheMergedVersionIsStoredWithoutUpload) {
    EditedLocally(kind, L"x", L"X here");
    // The record is in both add and del, which is how an edit in the cloud arrives. It meets a
    // local edit of the same record; the cloud's name wins and the local note goes, so nothing is
    // left to upload.
    AnswerChanges(3, KindTable(kind, {kind.row(L"x", L"X cloud")}), KindTable(kind, {kind.row(L"x", L"")}));
    AnswerVersions({4});

    test::RecordingReporter reporter;
    int cloudVersion = 4;
    int localVersion = 3;
    EXPECT_TRUE(m_dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion));
    EXPECT_EQ(cloudVersion, 4);
    EXPECT_EQ(localVersion, 4);
    EXPECT_EQ(StoredVersion(), 4);
    EXPECT_EQ(Name("SYS", L"x"), L"X cloud");
    EXPECT_EQ(RequestsTo("/api/UpLoad"), 0u);
}

TEST_F(DatasetMergeTest, AfterMergeAndUploadTheVersionTheMergeAppliedIsStored) {
    // Stored before the upload, which is made on it: a refused upload leaves the
    // merged file at the merged version, its notes waiting for the next upload.
    struct Case {
        const char* label;
        const char* uploadAnswer;
        bool done;
    };
    for (const Case& c : {Case{"taken", R"({"code":"10000","data":{"version":5}})", true},
                          Case{"refused", R"({"code":"10004","data":null})", false}}) {
        SCOPED_TRACE(c.label);
        // The case before left the shared file at version 4.
        ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(LocalPath(), DdtPath(), 3));
        const std::wstring id = L"local-" + tesk::StringUtil::FromUtf8(c.label);
        CreatedLocally(kind, id, id);
        AnswerChanges(3, KindTable(kind, {kind.row(L"cloud", L"C")}), web::json::value::object());
        AnswerVersions({4});
        m_server.AnswerPath("/api/UpLoad/proj-1", test::ScriptedResponse::Json(c.uploadAnswer));
        m_server.ClearRequests();

        test::RecordingReporter reporter;
        int cloudVersion = 4;
        int localVersion = 3;
        EXPECT_EQ(m_dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion), c.done);
        EXPECT_EQ(RequestsTo("/api/UpLoad"), 1u);
        // Another client's patch may lie between 4 and the version after the upload.
        EXPECT_EQ(RequestsTo("/api/GetVersion"), 1u);
        EXPECT_EQ(StoredVersion(), 4);
        EXPECT_EQ(LogStatus("SYS", id), c.done ? std::nullopt : std::optional<short>(1));
        EXPECT_EQ(localVersion, 4);
        // The recorded lines are not cleared between the cases, so the taken case has to run
        // first: after a refused one its failure line would still be found.
        EXPECT_EQ(m_recorders.AnyContains(L"bSucc 失败"), !c.done);
    }
}

TEST_F(DatasetMergeTest, AVersionThatCannotBeHadIsNeverStored) {
    // One answer is accepted but holds version 0, the other holds a plausible 4 under a failing
    // code; neither may be stored.
    for (const char* answer : {R"({"code":"10000","data":0})", R"({"code":"50000","data":4})"}) {
        SCOPED_TRACE(answer);
        const std::wstring id = tesk::StringUtil::FromUtf8(answer);
        Downloaded(kind, id, L"X");
        EditedLocally(kind, id, L"X here");
        // Stays in the log after the cloud's edit wins over the local one, so there is still
        // something to upload.
        CreatedLocally(kind, id + L"-kept", L"K");
        AnswerChanges(3, KindTable(kind, {kind.row(id, L"X cloud")}), KindTable(kind, {kind.row(id, L"")}));
        m_server.Enqueue(test::ScriptedResponse::Json(answer));
        test::RecordingReporter reporter;
        int cloudVersion = 4;
        int localVersion = 3;
        EXPECT_FALSE(m_dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion));
        EXPECT_EQ(StoredVersion(), 3);
    }
}

TEST_F(DatasetMergeTest, WithNothingLeftToMergeTheRoundEndsWithTheDownload) {
    // A change noted and taken back leaves an empty log.
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), "SYS", L"gone", 1, 1, 2));
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), "SYS", L"gone", 3, 1, 2));
    AnswerChanges(3, KindTable(kind, {kind.row(L"cloud", L"C")}), web::json::value::object());
    AnswerVersions({5});

    test::RecordingReporter reporter;
    int cloudVersion = 5;
    int localVersion = 3;
    EXPECT_TRUE(m_dataset->MergeDataAndSendModifiedData(L"proj-1", &reporter, cloudVersion, localVersion));
    EXPECT_EQ(StoredVersion(), 5);
    EXPECT_EQ(cloudVersion, 5);
    EXPECT_EQ(localVersion, 5);
    EXPECT_EQ(Name("SYS", L"cloud"), L"C");
    // With an empty log the merge is left out, which must not be logged as a failed merge.
    EXPECT_FALSE(m_recorders.AnyContains(L"mergeSucc 失败"));
}

TEST_F(DatasetMergeTest, WithoutAReporterNothingHappens) {
    int cloudVersion = 4;
    int localVersion = 3;
    EXPECT_FALSE(m_dataset->MergeDataAndSendModifiedData(L"proj-1", nullptr, cloudVersion, localVersion));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recorders.AnyContains(L"pProgressReporter为空"));
}

}  // namespace
