// A local edit killed at a commit of the record database: the settings file and
// its change-status log still open, every edit reported done is in them, and
// repeating the edit that was cut off reaches the state of an undisturbed run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DataSetFilePath.h"
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "MepTabulaUtil.h"
#include "Recorders.h"
#include "TempDir.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEdits = 20;

fs::path Helper() {
    return fs::path(DUVO_BINARY_DIR) / "bin" / "SettingsKillHelper";
}

fs::path LogOf(const fs::path& settings) {
    return settings.parent_path() / (settings.stem().string() + "_Status" + settings.extension().string());
}

// The edits a run reported done: one past the last.
int DoneCount(const std::string& out) {
    std::istringstream lines(out);
    std::string word;
    int index = -1;
    int done = 0;
    while (lines >> word >> index) {
        if (word == "done") done = index + 1;
    }
    return done;
}

struct FileState {
    RecordDump settings;
    RecordDump log;
    bool operator==(const FileState&) const = default;
};

class LocalEditKills : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FillSettingsFile(m_dir.WFile("base.zset")));
        m_recorders.Clear();
    }

    // A fresh copy of the filled file, without a log.
    fs::path Fresh(const std::string& name) const {
        const fs::path path = m_dir.File(name);
        fs::remove(path);
        fs::remove(LogOf(path));
        fs::copy_file(m_dir.File("base.zset"), path);
        return path;
    }

    ChildRun Edits(const fs::path& settings, std::uint64_t seed, int from, int to, const std::string& killAt) const {
        ChildEnvironment environment;
        if (killAt.empty()) {
            environment.unset.push_back("TABKIT_KILL_AT_COMMIT");
        } else {
            environment.set["TABKIT_KILL_AT_COMMIT"] = killAt;
        }
        return RunChild(Helper(),
                        {"edits", settings.string(), std::to_string(seed), std::to_string(from), std::to_string(to)},
                        environment);
    }

    // Both files opened through the record database first, which rolls back
    // what a killed commit left, then read record by record.
    FileState StateOf(const fs::path& settings) const {
        const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
        for (const fs::path& file : {settings, LogOf(settings)}) {
            if (!fs::exists(file)) continue;
            TabulaSession session = MepTabulaUtil::OpenTabulaSession(file.wstring(), ddt, false, false);
            EXPECT_TRUE(session) << file << " does not open";
            long count = 0;
            if (session) {
                EXPECT_TRUE(session->getNmbOfRecs(count));
            }
            session.Close();
        }
        return {DumpRecords(settings.string()),
                fs::exists(LogOf(settings)) ? DumpRecords(LogOf(settings).string()) : RecordDump{}};
    }

    // The state after the first `count` edits of an undisturbed run.
    const FileState& After(std::uint64_t seed, int count) {
        auto found = m_after.find(count);
        if (found != m_after.end()) return found->second;
        const fs::path path = Fresh("after.zset");
        const ChildRun run = Edits(path, seed, 0, count, "");
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return m_after[count] = StateOf(path);
    }

    TempDir m_dir;
    RecordingScope m_recorders;
    std::map<int, FileState> m_after;
};

TEST_F(LocalEditKills, EveryCommitOfEveryKindOfEdit) {
    FuzzRun run("kill-local-edits", 3.0);
    const std::uint64_t seed = run.Seed();
    // How many kill points an undisturbed run passes.
    const ChildRun counted = Edits(Fresh("counted.zset"), seed, 0, kEdits, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const std::string marker = "tabkit commit points: ";
    const std::size_t at = counted.err.rfind(marker);
    ASSERT_NE(at, std::string::npos) << counted.err;
    const long long points = std::stoll(counted.err.substr(at + marker.size()));
    ASSERT_GT(points, kEdits) << "the edits write and note what they change";
    const FileState undisturbed = After(seed, kEdits);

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
        EXPECT_TRUE(StateOf(work) == undisturbed) << "the repeated run ends elsewhere";
    }
}

}  // namespace
}  // namespace duvo::test
