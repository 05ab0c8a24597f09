// The merge of cloud and local changes on temporary copies, against a
// loopback service answering scripted change data: the cloud wins every
// conflict, clashing local names get numbered names, and any failure leaves
// the settings file and its log byte for byte as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "MergeTestSupport.h"
#include "TabkitTestUtil.h"
#include "tesk/FileUtility.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;
using duvo::test::MergeKind;
using duvo::test::RecordingReporter;

// Runs real merges on files in a temporary folder and judges them by what is left: object names,
// log entries, file bytes and leftover copies. A typical test prepares local objects with their
// log entries, scripts the answer with AnswerChanges, calls Merge and then reads the files. The
// progress numbers do double duty: they are checked as a sequence, and RecordingReporter::At uses
// them to run code at a chosen point inside a merge. That is how another writer or reader gets in
// between copy and copy-back. Loops over kinds or cases keep using the same files, so ids and
// starting states are chosen with earlier rounds in mind.
web::json::value Object() {
    return web::json::value::object();
}

// Without ConfigTree changes a run reports 14 values and jumps from 35 to 65; with them, nine more
// steps from 38 to 62 fill the gap. The tests below hook into 35 and 65, so a change of these
// numbers must be carried over there.
std::vector<double> ProgressOfAFullRun(bool withConfigTree) {
    std::vector<double> progress = {1, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35};
    if (withConfigTree) progress.insert(progress.end(), {38, 41, 44, 47, 50, 53, 56, 59, 62});
    progress.insert(progress.end(), {65, 80});
    return progress;
}

class MergeCopiesTest : public test::MergeTest {
protected:
    // A merge works on two copies, one of the settings file and one of its log, with paths derived
    // from the settings path. Both must be gone whether the merge succeeded or failed.
    bool NoCopyLeft() const {
        const TemporaryZsetFiles files = TemporaryZsetFiles::For(LocalPath());
        return !std::filesystem::exists(tesk::ToFsPath(files.tempPath)) &&
               !std::filesystem::exists(tesk::ToFsPath(files.statusTempPath));
    }
};

// Six objects cover the combinations: a edited on both sides, b edited here but removed in the
// cloud, c the reverse, d removed on both, e and f changed here alone. The cloud sends an edit as
// a del row and an add row with the same id, so a and c stand in both tables, while b and d stand
// just in del.
TEST_F(MergeCopiesTest, TheCloudWinsEveryConflictForEveryKind) {
    for (const MergeKind& kind : test::MergeKinds()) {
        SCOPED_TRACE(kind.label);
        // Objects of earlier kinds stay in the files, so the label keeps the ids of each kind
        // apart.
        const std::wstring k = tesk::StringUtil::FromUtf8(kind.label) + L"-";
        for (const wchar_t* id : {L"a", L"b", L"c", L"d", L"f"}) Downloaded(kind, k + id, k + id);
        EditedLocally(kind, k + L"a", L"a edited here");
        EditedLocally(kind, k + L"b", L"b edited here");
        RemovedLocally(kind, k + L"c");
        RemovedLocally(kind, k + L"d");
        CreatedLocally(kind, k + L"e", L"e created here");
        EditedLocally(kind, k + L"f", L"f edited here");
        // The cloud edited a and c, removed b and d.
        AnswerChanges(
            3, KindTable(kind, {kind.row(k + L"a", L"a from the cloud"), kind.row(k + L"c", L"c from the cloud")}),
            KindTable(kind, {kind.row(k + L"a", L""), kind.row(k + L"b", L""), kind.row(k + L"c", L""),
                             kind.row(k + L"d", L"")}));

        RecordingReporter reporter;
        // Starts at the opposite of the expected value, so the check below shows that Merge has
        // set it.
        bool localChangesRemain = false;
        ASSERT_TRUE(Merge(reporter, 3, localChangesRemain));
        EXPECT_TRUE(localChangesRemain);
        // The ConfigTree steps are expected just for kinds that have a group.
        EXPECT_EQ(reporter.reported, ProgressOfAFullRun(!kind.group.empty()));
        EXPECT_TRUE(NoCopyLeft());

        // No log entry means the local change is given up and will not be uploaded. For c this
        // also undoes the local removal: the object is back under the cloud's name.
        EXPECT_EQ(LogStatus(kind.classCode, k + L"a"), std::nullopt);
        EXPECT_EQ(Name(kind.classCode, k + L"a"), L"a from the cloud");
        EXPECT_EQ(LogStatus(kind.classCode, k + L"b"), std::nullopt);
        EXPECT_FALSE(Exists(LocalPath(), kind.classCode, k + L"b"));
        EXPECT_EQ(LogStatus(kind.classCode, k + L"c"), std::nullopt);
        EXPECT_EQ(Name(kind.classCode, k + L"c"), L"c from the cloud");
        EXPECT_EQ(LogStatus(kind.classCode, k + L"d"), std::nullopt);
        EXPECT_FALSE(Exists(LocalPath(), kind.classCode, k + L"d"));
        // Changes the cloud did not touch stay to be uploaded.
        EXPECT_EQ(LogStatus(kind.classCode, k + L"e"), 1);
        EXPECT_EQ(Name(kind.classCode, k + L"e"), L"e created here");
        EXPECT_EQ(LogStatus(kind.classCode, k + L"f"), 2);
        EXPECT_EQ(Name(kind.classCode, k + L"f"), L"f edited here");
    }
}

// Names are compared exactly and between different ids. A is taken by cloud-a, so created becomes
// A(1). B is taken by cloud-b and B(1) by a downloaded object, so edited becomes B(2). The names c
// and C do not clash, and an id the cloud sends back does not clash with itself.
TEST_F(MergeCopiesTest, LocalObjectsWhoseNamesClashWithCloudObjectsGetTheFirstFreeNumberedName) {
    for (const MergeKind& kind : test::MergeKinds()) {
        SCOPED_TRACE(kind.label);
        const std::wstring k = tesk::StringUtil::FromUtf8(kind.label) + L"-";
        CreatedLocally(kind, k + L"created", L"A");
        Downloaded(kind, k + L"edited", L"old name");
        EditedLocally(kind, k + L"edited", L"B");
        // This object has no local change, yet its name counts as taken and it must not be renamed
        // itself.
        Downloaded(kind, k + L"taken", L"B(1)");
        CreatedLocally(kind, k + L"case", L"c");
        // Created here, already sent once: the cloud's row is the same object.
        CreatedLocally(kind, k + L"same", L"S");
        AnswerChanges(3,
                      KindTable(kind, {kind.row(k + L"cloud-a", L"A"), kind.row(k + L"cloud-b", L"B"),
                                       kind.row(k + L"cloud-c", L"C"), kind.row(k + L"same", L"S")}),
                      Object());

        RecordingReporter reporter;
        bool localChangesRemain = false;
        ASSERT_TRUE(Merge(reporter, 3, localChangesRemain));
        // The files still hold the A and A(1) of earlier kinds, and the result is A(1) again: a
        // name is taken only within its own kind.
        EXPECT_EQ(Name(kind.classCode, k + L"created"), L"A(1)");
        EXPECT_EQ(Name(kind.classCode, k + L"edited"), L"B(2)");
        EXPECT_EQ(Name(kind.classCode, k + L"taken"), L"B(1)");
        EXPECT_EQ(Name(kind.classCode, k + L"case"), L"c");
        EXPECT_EQ(Name(kind.classCode, k + L"same"), L"S");
        EXPECT_EQ(Name(kind.classCode, k + L"cloud-a"), L"A");
        EXPECT_EQ(Name(kind.classCode, k + L"cloud-b"), L"B");
        // The renamed objects are still to be uploaded, under their new names.
        EXPECT_EQ(LogStatus(kind.classCode, k + L"created"), 1);
        EXPECT_EQ(LogStatus(kind.classCode, k + L"edited"), 2);
    }
}

// The broken row makes the merge fail after it has begun to work, so changes already made to the
// copies must be thrown away with them.
TEST_F(MergeCopiesTest, AFailureInAnyTableLeavesBothOriginalsByteIdentical) {
    for (const MergeKind& kind : test::MergeKinds()) {
        SCOPED_TRACE(kind.label);
        const std::wstring k = tesk::StringUtil::FromUtf8(kind.label) + L"-";
        Downloaded(kind, k + L"edited", L"edited");
        EditedLocally(kind, k + L"edited", L"edited here");
        // The cloud gives the edited object the name X too, so a merge that went through would
        // have to rename this one to X(1).
        CreatedLocally(kind, k + L"created", L"X");
        // Read after the local changes above, so that any difference later comes from the merge
        // alone.
        const std::string data = Bytes(LocalPath());
        const std::string log = Bytes(StatusPath());
        // A conflict and a clash that would change both files, and one row that cannot be applied.
        AnswerChanges(3, KindTable(kind, {kind.row(k + L"edited", L"X"), kind.brokenRow(k + L"broken")}),
                      KindTable(kind, {kind.row(k + L"edited", L"")}));

        RecordingReporter reporter;
        bool localChangesRemain = false;
        EXPECT_FALSE(Merge(reporter, 3, localChangesRemain));
        EXPECT_EQ(Bytes(LocalPath()), data);
        EXPECT_EQ(Bytes(StatusPath()), log);
        EXPECT_TRUE(NoCopyLeft());
        EXPECT_TRUE(m_recorders.AnyContains(L":下载失败"));
        // 80 is the last value of a full run, so a failed one must stop short of it. Calling
        // back() also relies on at least one step having been reported.
        EXPECT_LT(reporter.reported.back(), 80);
    }
}

TEST_F(MergeCopiesTest, ChangeDataOfTheWrongShapeFailsTheMergeBeforeAnyCopy) {
    const MergeKind kind = test::MergeKinds().front();
    // A logged change has to exist, because with an empty log a false result could also mean that
    // there was nothing local to merge.
    CreatedLocally(kind, L"created", L"X");
    const std::string data = Bytes(LocalPath());
    const std::string log = Bytes(StatusPath());
    // In turn: del is missing, add is missing, add is an array, the whole answer is an array, the
    // answer is null. Both keys are required and must hold objects, even when there is nothing to
    // report.
    for (const char* changes : {R"({"add":{}})", R"({"del":{}})", R"({"add":[],"del":{}})", R"([])", "null"}) {
        SCOPED_TRACE(changes);
        // Otherwise the message of an earlier round would satisfy the check below.
        m_recorders.Clear();
        AnswerChanges(3, changes);
        RecordingReporter reporter;
        bool localChangesRemain = false;
        EXPECT_FALSE(Merge(reporter, 3, localChangesRemain));
        // The flag reports the logged change even though the merge failed, which lets a caller
        // tell this from a log with nothing in it.
        EXPECT_TRUE(localChangesRemain);
        EXPECT_TRUE(m_recorders.AnyContains(L"获取云端数据失败！"));
        EXPECT_EQ(Bytes(LocalPath()), data);
        EXPECT_EQ(Bytes(StatusPath()), log);
        EXPECT_TRUE(NoCopyLeft());
    }
}

// The return value alone is ambiguous, so it has to be read together with the flag. False with no
// local changes remaining means there was nothing local to merge; when the cloud has no changes
// either, the merge counts as done and returns true.
TEST_F(MergeCopiesTest, NothingToMergeIsToldApartFromAFailure) {
    const MergeKind kind = test::MergeKinds().front();
    Downloaded(kind, L"downloaded", L"D");
    struct Case {
        const char* label;
        bool withLog;
        bool cloudChanges;
        bool merged;
    };
    for (const Case& c : {Case{"no log", false, true, false}, Case{"log without entries", true, true, false},
                          Case{"no cloud change, no local change", true, false, true}}) {
        SCOPED_TRACE(c.label);
        // Each round decides for itself whether a log exists; remove does not complain when the
        // file is already missing.
        std::filesystem::remove(tesk::ToFsPath(StatusPath()));
        if (c.withLog) {
            // An entry noted and taken back leaves an empty log.
            ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), "SYS", L"n", 1, 1, 2));
            // Status 3 for an id noted with status 1 cancels that entry: something created and
            // removed here never concerns the cloud.
            ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), "SYS", L"n", 3, 1, 2));
        }
        AnswerChanges(3, c.cloudChanges ? KindTable(kind, {kind.row(L"new", L"N")}) : Object(), Object());
        const std::string data = Bytes(LocalPath());
        RecordingReporter reporter;
        bool localChangesRemain = true;
        EXPECT_EQ(Merge(reporter, 3, localChangesRemain), c.merged);
        EXPECT_FALSE(localChangesRemain);
        // Where the cloud does have a new row, it is not written by this call either.
        EXPECT_EQ(Bytes(LocalPath()), data);
        EXPECT_TRUE(NoCopyLeft());
    }
}

TEST_F(MergeCopiesTest, WithoutAReporterNothingIsAskedOrTouched) {
    bool localChangesRemain = true;
    // Called directly, since the reporter itself has to be null. The check comes before the first
    // request, and the flag keeps the caller's value.
    EXPECT_FALSE(MepTabulaUtil::MergeCloudAndLocalDataset(L"proj-1", nullptr, 4, 3, LocalPath(), DdtPath(), L"", L"",
                                                          localChangesRemain));
    EXPECT_TRUE(localChangesRemain);
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recorders.AnyContains(L"pProgressReporter 为空"));
}

// The edit of x is the sole log entry, and the cloud's edit of x beats it. The flag must turn
// false, and GetLocalVersion must agree when it reads the log afterwards.
TEST_F(MergeCopiesTest, WhenEveryLocalChangeLosesTheLogIsLeftEmpty) {
    const MergeKind kind = test::MergeKinds().front();
    Downloaded(kind, L"x", L"X");
    EditedLocally(kind, L"x", L"X here");
    AnswerChanges(3, KindTable(kind, {kind.row(L"x", L"X cloud")}), KindTable(kind, {kind.row(L"x", L"")}));
    RecordingReporter reporter;
    bool localChangesRemain = true;
    ASSERT_TRUE(Merge(reporter, 3, localChangesRemain));
    EXPECT_FALSE(localChangesRemain);
    EXPECT_EQ(Name("SYS", L"x"), L"X cloud");
    bool hasLocalChanges = true;
    MepTabulaUtil::GetLocalVersion(LocalPath(), DdtPath(), hasLocalChanges);
    EXPECT_FALSE(hasLocalChanges);
}

// Gives a template row a value of the right JSON type for its keys: 13 texts are empty and four
// numbers are 1. Only the ID matters to the test, which looks the record up by it.
web::json::value CircuitTemplateRow(const std::string& id) {
    web::json::value row = web::json::value::object();
    row["ID"] = web::json::value::string(id);
    for (const char* key : {"SystemTypeId", "SwitchComponentId1", "SwitchComponentId2", "SwitchComponentId3",
                            "SwitchComponentType1", "SwitchComponentType2", "SwitchComponentType3",
                            "ProtectionMaterial", "WireType", "WireSpec", "WireCountStr", "ConduitType", "LayingMode"})
        row[key] = web::json::value::string("");
    for (const char* key : {"SystemClassification", "Phase", "ConduitSizeDN", "IsApply"})
        row[key] = web::json::value::number(1);
    return row;
}

// One answer carries a conflict, a template record inside the settings file and a binary file
// outside it. The outside file cannot be taken back by dropping a copy, so it may appear only once
// the copy-back has succeeded.
TEST_F(MergeCopiesTest, OtherContentIsMergedWithoutConfigTreeChangesAndWrittenOutsideOnlyAfterTheCopyBack) {
    const MergeKind kind = test::MergeKinds().front();
    const std::filesystem::path folder = m_dir.File("files");
    // The refused round has to come first: after a successful one, crt-1 and plan.bin would
    // already exist and their absence could not be checked.
    for (bool copyBackRefused : {true, false}) {
        SCOPED_TRACE(copyBackRefused ? "copy-back refused" : "copy-back made");
        Downloaded(kind, L"x", L"X");
        EditedLocally(kind, L"x", L"X here");
        web::json::value add = KindTable(kind, {kind.row(L"x", L"X cloud")});
        add["CircuitTemplate"][0] = CircuitTemplateRow("crt-1");
        add["BinaryTable"][0]["fileName"] = web::json::value::string("plan.bin");
        // The length is that of the finished file, whose content abc is checked below, and not
        // that of the four-character data text.
        add["BinaryTable"][0]["length"] = web::json::value::number(3);
        add["BinaryTable"][0]["data"] = web::json::value::string("YWJj");
        AnswerChanges(3, add, KindTable(kind, {kind.row(L"x", L"")}));

        RecordingReporter reporter;
        if (copyBackRefused) {
            // Another writer of the settings file between copy and copy-back.
            reporter.At(65, [&] {
                // The new record changes the original after it was copied. Copying back would wipe
                // it out, so the merge must notice the change and refuse.
                ASSERT_TRUE(
                    InSession(LocalPath(), [](CTabula& tb) { ASSERT_TRUE(tb.createRec("SYS", L"meanwhile")); }));
            });
        }
        bool localChangesRemain = true;
        EXPECT_EQ(Merge(reporter, 3, localChangesRemain), !copyBackRefused);
        // The record and the outside file go together: both are there after a copy-back, and
        // neither is after a refusal.
        EXPECT_EQ(Exists(LocalPath(), "CRT", L"crt-1"), !copyBackRefused);
        EXPECT_EQ(std::filesystem::exists(folder / "plan.bin"), !copyBackRefused);
        if (!copyBackRefused) {
            EXPECT_EQ(Bytes(tesk::StringUtil::FromUtf8((folder / "plan.bin").string())), "abc");
        }
        // Nothing staged is left behind either way.
        std::size_t files = 0;
        // After a refusal the folder may not exist at all, and directory_iterator would throw on a
        // missing one.
        if (std::filesystem::exists(folder))
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
        // The one file allowed after a successful merge is plan.bin itself.
        EXPECT_EQ(files, copyBackRefused ? 0u : 1u);
        EXPECT_TRUE(NoCopyLeft());
    }
}

// Another process writing while the merge runs: it is waited for or the merge
// gives up, and its write is never lost.
class MergeWithAnotherWriterTest : public MergeCopiesTest {
protected:
    // Prepares a conflict on x, so that a merge that went through would change both the settings
    // file and the log. Unchanged files afterwards therefore prove that it gave up.
    void SetUp() override {
        kind = test::MergeKinds().front();
        Downloaded(kind, L"x", L"X");
        EditedLocally(kind, L"x", L"X here");
        AnswerChanges(3, KindTable(kind, {kind.row(L"x", L"X cloud")}), KindTable(kind, {kind.row(L"x", L"")}));
    }
    // The timeout is static and outlives the fixture, so a test that shortens it must not affect
    // the ones after it.
    void TearDown() override { CTabula::setLockTimeout(5000); }

    // Puts the DDT path right after the command: hold, log, read, 1500 becomes hold, DDT path,
    // log, read, 1500. The list must not be empty, since the first element is taken unchecked.
    std::vector<std::string> HelperArgs(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {args[0], tabkit_test::narrow(DdtPath())};
        all.insert(all.end(), args.begin() + 1, args.end());
        return all;
    }

    MergeKind kind;
};

// The other process writes to the log and not to the settings file, yet neither original may be
// replaced: the two are copied back together or not at all.
TEST_F(MergeWithAnotherWriterTest, AWriteBetweenCopyAndCopyBackIsKeptAndTheMergeGivesUp) {
    struct Case {
        const char* label;
        double at;
        const char* holdMs;
    };
    // At 35 the write is done long before the copy-back; at 65 the copy-back waits for it.
    for (const Case& c : {Case{"done before", 35, "0"}, Case{"still writing", 65, "400"}}) {
        SCOPED_TRACE(c.label);
        const std::string data = Bytes(LocalPath());
        // The first round's entry stays in the log, so each round needs an id of its own to prove
        // that its write survived.
        const std::wstring noted = tesk::StringUtil::FromUtf8(std::string("other-") + c.label);
        // Declared outside the callback so that the process is still at hand after Merge has
        // returned.
        std::unique_ptr<tabkit_test::Helper> writer;
        RecordingReporter reporter;
        reporter.At(c.at, [&] {
            writer = std::make_unique<tabkit_test::Helper>(
                HelperArgs({"write", tabkit_test::narrow(StatusPath()), tabkit_test::narrow(noted), c.holdMs, "SYS"}));
            // Reading this line blocks until the other process has written, which pins the write
            // to this step of the merge. ASSERT_EQ leaves only the lambda, so the test checks
            // writer again afterwards.
            ASSERT_EQ(writer->line(), "WRITTEN");
        });
        bool localChangesRemain = false;
        EXPECT_FALSE(Merge(reporter, 3, localChangesRemain));
        ASSERT_TRUE(writer);
        // Waits for the other process to end before the files are compared.
        EXPECT_EQ(writer->wait(), 0);
        EXPECT_EQ(Bytes(LocalPath()), data);
        EXPECT_TRUE(Exists(StatusPath(), "SYS", noted));
        // The local edit is still logged, so it is not lost and a later merge can take it up
        // again.
        EXPECT_EQ(LogStatus("SYS", L"x"), 2);
        EXPECT_TRUE(m_recorders.AnyContains(L"覆盖文件失败"));
        EXPECT_TRUE(NoCopyLeft());
    }
}

TEST_F(MergeWithAnotherWriterTest, ACopyBackThatCannotLockTheLogLeavesBothOriginalsByteIdentical) {
    const std::string data = Bytes(LocalPath());
    const std::string log = Bytes(StatusPath());
    // Well below the 1500 for which the helper holds its lock, so the copy-back runs out of
    // patience while the log is still locked.
    CTabula::setLockTimeout(300);
    std::unique_ptr<tabkit_test::Helper> reader;
    RecordingReporter reporter;
    reporter.At(65, [&] {
        // A read lock is enough to stop the copy-back, and as it writes nothing, the log can be
        // compared byte for byte, which the test with a writer cannot do.
        reader = std::make_unique<tabkit_test::Helper>(
            HelperArgs({"hold", tabkit_test::narrow(StatusPath()), "read", "1500"}));
        ASSERT_EQ(reader->line(), "LOCKED");
    });
    bool localChangesRemain = false;
    EXPECT_FALSE(Merge(reporter, 3, localChangesRemain));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->wait(), 0);
    // The settings file was not locked by anyone, but it must not be replaced when its log cannot
    // be.
    EXPECT_EQ(Bytes(LocalPath()), data);
    EXPECT_EQ(Bytes(StatusPath()), log);
    EXPECT_TRUE(NoCopyLeft());
}

}  // namespace
