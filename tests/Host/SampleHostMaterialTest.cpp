// The sample host's material commands, run as the user would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

using duvo::test::ChildRun;

// Each call is a new host process, so whatever one command leaves for the next has to pass through
// the settings files on disk.
ChildRun RunHost(const std::vector<std::string>& args) {
    return duvo::test::RunChild(duvo::test::BuiltSampleHost(), args);
}

TEST(SampleHostMaterials, AddListAndDeleteThroughTheHostInterfaces) {
    duvo::test::TempDir dir;
    const std::string settings = dir.File("settings.zset").string();

    // Nothing has created the settings file yet: the first add has to do it.
    const ChildRun added = RunHost({settings, "material", "add", "铜管", "hvac", "pipe"});
    ASSERT_EQ(added.exitCode, 0) << added.out;
    const std::string marker = "added material ";
    const std::size_t at = added.out.find(marker);
    ASSERT_NE(at, std::string::npos) << added.out;
    const std::size_t start = at + marker.size();
    // The id is the text between the marker and the end of that line. It is chosen by the host, so
    // the later list and delete steps can only learn it from this output.
    const std::string id = added.out.substr(start, added.out.find('\n', start) - start);
    ASSERT_FALSE(id.empty());
    // Discipline and kind can also be given as numbers: 2 and 1 here must come back as plumbing
    // and pipe in the list below.
    ASSERT_EQ(RunHost({settings, "material", "add", "PVC", "2", "1"}).exitCode, 0);

    const ChildRun listed = RunHost({settings, "material", "list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find("materials: 2"), std::string::npos) << listed.out;
    // Matches the whole tab-separated row, so the id printed by add must stand beside the right
    // name. The PVC row is matched without its id, which was not read.
    EXPECT_NE(listed.out.find(id + "\thvac\tpipe\t铜管\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\tplumbing\tpipe\tPVC\n"), std::string::npos) << listed.out;

    EXPECT_EQ(RunHost({settings, "material", "delete", id}).exitCode, 0);
    const ChildRun after = RunHost({settings, "material", "list"});
    EXPECT_NE(after.out.find("materials: 1"), std::string::npos) << after.out;
    // A count of 1 alone would also fit if the wrong material had been deleted.
    EXPECT_EQ(after.out.find(id), std::string::npos) << after.out;

    // The table report still counts what each table holds.
    const ChildRun report = RunHost({settings});
    EXPECT_EQ(report.exitCode, 0);
    // The spaces are part of the match: a change to the report's column width fails here.
    EXPECT_NE(report.out.find("table 28: materials            1"), std::string::npos) << report.out;
}

// A file that can't be opened gives an empty string, not an error, so callers must check for empty
// before they compare.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One good add first creates both files; each bad command must then leave them byte for byte as
// they were.
TEST(SampleHostMaterials, BadCommandsFailWithoutTouchingTheFile) {
    duvo::test::TempDir dir;
    const std::string settings = dir.File("settings.zset").string();
    ASSERT_EQ(RunHost({settings, "material", "add", "PVC", "plumbing", "pipe"}).exitCode, 0);
    const std::string settingsBefore = Bytes(dir.File("settings.zset"));
    const std::string logBefore = Bytes(dir.File("settings_Status.zset"));
    // Without these checks two missing files would compare as equal and the test would prove
    // nothing.
    ASSERT_FALSE(settingsBefore.empty());
    ASSERT_FALSE(logBefore.empty());
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit 2 is for commands rejected for their words: a wrong pair, an unknown discipline, a
    // missing argument, an unknown subcommand. The delete is well formed and fails only on looking
    // up the id, hence 1.
    const Case cases[] = {
        {{settings, "material", "add", "Cu", "electrical", "cable"}, 2},  // no material table of that pair
        {{settings, "material", "add", "Cu", "wet", "pipe"}, 2},
        {{settings, "material", "add", "Cu", "hvac"}, 2},
        {{settings, "material", "rename", "x"}, 2},
        {{settings, "material", "delete", "no-such-id"}, 1},
    };
    for (const Case& c : cases) {
        // Reads the fourth word unchecked, so a new case needs at least four.
        SCOPED_TRACE(c.args[3]);
        EXPECT_EQ(RunHost(c.args).exitCode, c.exitCode);
        EXPECT_EQ(Bytes(dir.File("settings.zset")), settingsBefore);
        EXPECT_EQ(Bytes(dir.File("settings_Status.zset")), logBefore);
    }
}

}  // namespace
