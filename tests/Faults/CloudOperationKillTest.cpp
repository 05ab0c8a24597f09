// Upload, download and merge killed at their commits, copy steps and requests:
// nothing is lost, and the next run ends where an undisturbed one ends.
#include "KillPointFixtures.h"

namespace duvo::test {
namespace {

// The upload killed at a commit of its prune or around its request: the log
// still holds what the cloud does not; the next upload sends it again, the
// service takes what it already holds as done, and both the log and the cloud
// end where an undisturbed upload ends.
TEST_F(CloudOperationKills, Upload) {
    FuzzRun run("kill-upload", 3.0);
    const std::uint64_t seed = run.Seed();
    while (run.Next(4)) {
        SCOPED_TRACE(run.Where());
        const std::string reference = NewProject("upload-ref-" + std::to_string(run.Round()));
        const fs::path calm = Edited("calm.zset", seed);
        const ChildRun calmRun = Run("upload", calm, reference);
        ASSERT_EQ(calmRun.exitCode, 0) << calmRun.out << calmRun.err;
        ASSERT_EQ(ChangedRecords({}, StateOf(calm).log), "") << "an upload that went through forgets the log\n"
                                                             << calmRun.out << calmRun.err;
        const std::map<std::string, std::string> calmHeld = Held(reference);
        ASSERT_FALSE(calmHeld.empty()) << "the undisturbed upload sent nothing";

        const std::string project = NewProject("upload-" + std::to_string(run.Round()));
        const fs::path work = Edited("work.zset", seed);
        const FileState before = StateOf(work);
        bool changes = false;
        const int version = MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes);
        const std::string killAt = ChooseKill(run, 1, 4);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("upload", work, project, killAt);
        if (killAt.empty()) {
            EXPECT_EQ(killed.exitCode, -1) << "the upload was not killed at its request: " << killed.out;
        }

        // Both files open, the settings and the header's version are untouched, and
        // every note is still in the log unless the cloud holds its change.
        const FileState left = StateOf(work);
        EXPECT_EQ(ChangedRecords(before.settings, left.settings), "") << "the upload changed settings";
        EXPECT_EQ(MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes), version);
        ExpectEveryNoteKeptOrSent(before, left, project);

        const ChildRun again = Run("upload", work, project);
        ASSERT_EQ(again.exitCode, 0) << killed.out << killed.err << again.out << again.err;
        const FileState ended = StateOf(work);
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
}

// The download killed at its commit or around any of its requests: the file is
// as before or as after the download, header included, never in between; the
// next download ends where an undisturbed one ends.
TEST_F(CloudOperationKills, Download) {
    FuzzRun run("kill-download", 3.0);
    const std::uint64_t seed = run.Seed();
    const std::string project = NewProject("download");
    ASSERT_EQ(Run("upload", Edited("source.zset", seed), project).exitCode, 0);
    // A file of another dataset that never saw the cloud: the download brings all of it.
    const fs::path calm = Fresh("calm.zset");
    const FileState before = StateOf(calm);
    const ChildRun counted = Run("download", calm, project, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const int requests = m_lastRequests;
    const FileState downloaded = StateOf(calm);
    ASSERT_NE(ChangedRecords(before.settings, downloaded.settings), "") << "the download brought nothing";
    const int points = static_cast<int>(CountedPoints(counted));
    ASSERT_GT(points, 0) << counted.err;
    ASSERT_GT(requests, 0);

    while (run.Next(4)) {
        SCOPED_TRACE(run.Where());
        const fs::path work = Fresh("work.zset");
        const std::string killAt = ChooseKill(run, requests, points);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("download", work, project, killAt);
        EXPECT_EQ(killed.exitCode, -1) << "the download was not killed: " << killed.out;
        // The header is written last, in a session of its own, so that content the
        // download could not finish is applied again: a kill just before it leaves
        // the new settings under the old version, and the next download re-applies them.
        const FileState left = StateOf(work);
        EXPECT_TRUE(WithoutHeader(left.settings) == WithoutHeader(before.settings) ||
                    WithoutHeader(left.settings) == WithoutHeader(downloaded.settings))
            << "the killed download left the settings in between";
        EXPECT_TRUE(left.log == before.log) << "the download changed the log";
        // A file already at the cloud's version answers false after its success notice.
        const ChildRun again = Run("download", work, project);
        if (left.settings != downloaded.settings) {
            ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        }
        const FileState ended = StateOf(work);
        EXPECT_EQ(ChangedRecords(downloaded.settings, ended.settings), "");
        EXPECT_EQ(ChangedRecords(downloaded.log, ended.log), "");
    }
}

// The merge killed at a commit, at a step of its copy or copy-back, or around
// any of its requests: both files open, every local edit is in the file's log
// or in the cloud, and the next merge ends where an undisturbed one ends, in
// the file and in the cloud.
TEST_F(CloudOperationKills, Merge) {
    FuzzRun run("kill-merge", 4.0);
    const std::uint64_t seed = run.Seed();
    const std::string reference = "merge-ref";
    const fs::path calm = MergeDue(reference, "calm.zset", seed);
    const ChildRun counted = Run("merge", calm, reference, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const int requests = m_lastRequests;
    // The merge stores the version it merged, below the one its upload made, so the
    // next round downloads the upload back: the state to compare is after that.
    // A file already at the cloud's version answers false to it.
    Run("download", calm, reference);
    const FileState merged = StateOf(calm);
    const std::vector<std::string> mergedRows = CloudRowsOf(calm);
    EXPECT_TRUE(merged.log.empty()) << ChangedRecords({}, merged.log);
    const std::map<std::string, std::string> calmHeld = Held(reference);
    const int points = static_cast<int>(CountedPoints(counted));
    ASSERT_GT(points, 0) << counted.err;
    ASSERT_GT(requests, 0);

    while (run.Next(3)) {
        SCOPED_TRACE(run.Where());
        const std::string project = "merge-" + std::to_string(run.Round());
        const fs::path work = MergeDue(project, "work.zset", seed);
        const FileState before = StateOf(work);
        const std::string killAt = ChooseKill(run, requests, points);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("merge", work, project, killAt);
        EXPECT_EQ(killed.exitCode, -1) << "the merge was not killed: " << killed.out;

        const FileState left = StateOf(work);
        ExpectEveryNoteKeptOrSent(before, left, project);

        const ChildRun again = Run("merge", work, project);
        ASSERT_EQ(again.exitCode, 0) << killed.out << killed.err << again.out << again.err;
        Run("download", work, project);
        const FileState ended = StateOf(work);
        // Compared as the cloud's rows: a row the merge took back from the cloud may be
        // laid out apart from the one written here, with the same settings in it.
        EXPECT_EQ(CloudRowsOf(work), mergedRows) << "settings file after the repeated merge";
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
}

}  // namespace
}  // namespace duvo::test
