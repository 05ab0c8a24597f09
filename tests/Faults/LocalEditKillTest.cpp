// A local edit killed at a commit of the record database: the settings file and
// its change-status log still open, every edit reported done is in them, and
// repeating the edit that was cut off reaches the state of an undisturbed run.
#include "KillPointFixtures.h"

namespace duvo::test {
namespace {

TEST_F(LocalEditKills, EveryCommitOfEveryKindOfEdit) {
    FuzzRun run("kill-local-edits", 3.0);
    const std::uint64_t seed = run.Seed();
    // How many kill points an undisturbed run passes.
    const ChildRun counted = Edits(Fresh("counted.zset"), seed, 0, kEdits, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const long long points = CountedPoints(counted);
    // Some seeds draw edits that find nothing to change, so only "some" is certain.
    ASSERT_GT(points, 0) << "the edits write and note what they change\n" << counted.err;
    const FileState undisturbed = After(seed, kEdits);
    // Its log, kept: the next runs of After reuse the file.
    const fs::path undisturbedLog = m_dir.File("undisturbed_Status.zset");
    fs::copy_file(LogOf(m_dir.File("after.zset")), undisturbedLog, fs::copy_options::overwrite_existing);

    while (run.Next(3)) {
        const long long point = 1 + static_cast<long long>(run.Below(static_cast<std::size_t>(points)));
        SCOPED_TRACE(run.Where() + " kill point " + std::to_string(point));
        const fs::path work = Fresh("work.zset");
        const ChildRun killed = Edits(work, seed, 0, kEdits, std::to_string(point));
        ASSERT_EQ(killed.exitCode, -1) << "the helper was not killed: " << killed.out << killed.err;
        const int done = DoneCount(killed.out);

        // Every edit reported done is there; the one cut off is there whole or not at all,
        // in the settings file and in its log each.
        const FileState left = StateOf(work);
        const FileState& before = After(seed, done);
        const FileState& withCutOff = After(seed, std::min(done + 1, kEdits));
        EXPECT_TRUE(left.settings == before.settings || left.settings == withCutOff.settings)
            << "settings file after " << done << " edits matches neither state";
        EXPECT_TRUE(left.log == before.log || left.log == withCutOff.log)
            << "change-status log after " << done << " edits matches neither state";

        // Repeating the cut-off edit and going on ends where an undisturbed run ends.
        const ChildRun again = Edits(work, seed, done, kEdits, "");
        ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        const FileState ended = StateOf(work);
        EXPECT_EQ(ChangedRecords(undisturbed.settings, ended.settings), "") << "settings file after the repeated run";
        // A deletion cut off between the commit of its note and the commit of the file
        // is repeated on a log that has already dropped the created setting's note: the
        // repeat notes a removal. The upload sends it, and the service takes the removal
        // of an id it never held as done. Written again later, that setting is noted as
        // an edit where the undisturbed run notes a creation, since a removed setting
        // written again is taken for one the cloud holds. Anything else must match.
        RecordDump log = ended.log;
        RecordDump expected = undisturbed.log;
        for (auto it = log.begin(); it != log.end();) {
            const short status = StatusOf(LogOf(work), it->first);
            const bool extra = !expected.count(it->first);
            const bool removalRepeated = extra && status == 3 && !ended.settings.count(it->first);
            const bool writtenAgain = !extra && status == 2 && StatusOf(undisturbedLog, it->first) == 1;
            if (writtenAgain) expected.erase(it->first);
            it = removalRepeated || writtenAgain ? log.erase(it) : std::next(it);
        }
        EXPECT_EQ(ChangedRecords(expected, log), "") << "change-status log after the repeated run";
    }
}

// Two processes editing one settings file at once, each its own settings: every
// edit of both is in the file and in the log, as if they had run one after the other.
TEST_F(LocalEditKills, TwoProcessesEditingOneFileLoseNoWrite) {
    FuzzRun run("two-local-editors", 2.0);
    const std::uint64_t seed = run.Seed();
    const fs::path alone = Fresh("alone.zset");
    ASSERT_EQ(Edits(alone, seed, 0, kEdits, "", "a-").exitCode, 0);
    ASSERT_EQ(Edits(alone, seed + 1, 0, kEdits, "", "b-").exitCode, 0);
    const FileState oneAfterTheOther = StateOf(alone);
    while (run.Next(2)) {
        SCOPED_TRACE(run.Where());
        const fs::path shared = Fresh("shared.zset");
        ChildRun first;
        std::thread other([&] { first = Edits(shared, seed, 0, kEdits, "", "a-"); });
        const ChildRun second = Edits(shared, seed + 1, 0, kEdits, "", "b-");
        other.join();
        // An edit that waited past the lock time-out would answer false and stop its run.
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
        const FileState ended = StateOf(shared);
        EXPECT_EQ(ChangedRecords(oneAfterTheOther.settings, ended.settings), "") << "settings file";
        EXPECT_EQ(ChangedRecords(oneAfterTheOther.log, ended.log), "") << "change-status log";
    }
}

}  // namespace
}  // namespace duvo::test
