// The tree that cmake --install lays out runs on its own: the installed host finds
// the installed add-in, libraries and data by their relative places, with none of
// the environment overrides and nothing of the build tree.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "CloudServiceProcess.h"
#include "TempDir.h"

namespace duvo::test {
namespace {

TEST(InstalledTree, TheInstalledHostRunsOnItsOwnAndAgainstTheInstalledService) {
    TempDir prefix;
    const ChildRun installed =
        RunChild(DUVO_CMAKE_COMMAND, {"--install", DUVO_BINARY_DIR, "--prefix", prefix.Path().string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    const std::filesystem::path bin = prefix.Path() / DUVO_INSTALL_BINDIR;
    const std::filesystem::path lib = prefix.Path() / DUVO_INSTALL_LIBDIR;
    const std::filesystem::path data = prefix.Path() / DUVO_INSTALL_DATADIR;
    for (const std::filesystem::path& file :
         {bin / "SampleHost", lib / "libMepDataSet.so", lib / "libDuvoDataSetInterface.so", lib / "libTabkit.so",
          lib / "libDuvoCategoryInfoAndPropInfoInterface.so", data / "MepDataSet.ddt", data / "categories.txt"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
#ifdef DUVO_INSTALLS_CLOUD_SERVICE
    EXPECT_TRUE(std::filesystem::is_regular_file(bin / "DuvoCloudService"));
#endif

    TempDir project;
    const std::string settings = project.File("settings.zset").string();
    ChildEnvironment environment;
    environment.unset = {"DUVO_DDT_PATH", "DUVO_CATEGORY_DATA", "LD_LIBRARY_PATH"};
    const ChildRun filled = RunChild(bin / "SampleHost", {settings, "fill"}, environment);
    ASSERT_EQ(filled.exitCode, 0) << filled.out << filled.err;
    const ChildRun listed = RunChild(bin / "SampleHost", {settings, "list"}, environment);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("settings listed: 36\n"), std::string::npos) << listed.out;

    // The report names what it loaded: the installed add-in and definition file.
    const ChildRun report = RunChild(bin / "SampleHost", {settings}, environment);
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_NE(report.out.find("add-in: " + (lib / "libMepDataSet.so").lexically_normal().string() + "\n"),
              std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("definition file: " + (data / "MepDataSet.ddt").lexically_normal().string() + "\n"),
              std::string::npos)
        << report.out;

#ifdef DUVO_INSTALLS_CLOUD_SERVICE
    // The installed host against the installed service: a project's first round.
    CloudServiceProcess service((bin / "DuvoCloudService").string(), {"--user", "u1:t1"});
    ASSERT_TRUE(service.Start());
    environment.set = {{"DUVO_SERVER", service.BaseUrl()},
                       {"DUVO_PROJECT_ID", "installed"},
                       {"DUVO_USER_ID", "u1"},
                       {"DUVO_TOKEN", "t1"}};
    struct Round {
        const char* command;
        const char* outHas;
    };
    for (const Round& round : {Round{"init", "initialised"}, Round{"upload", "修改专业配置成功！"},
                               Round{"sync", "due: download\n"}, Round{"compare", "due: nothing, in step\n"}}) {
        SCOPED_TRACE(round.command);
        const ChildRun run = RunChild(bin / "SampleHost", {settings, round.command}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(round.outHas), std::string::npos) << run.out;
    }
    EXPECT_EQ(service.Stop(), 0);

    // The installed demo finds the installed service beside itself.
    TempDir demoFolder;
    environment.set.clear();
    const ChildRun demo = RunChild(bin / "SampleHost", {demoFolder.Path().string(), "demo"}, environment);
    EXPECT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    EXPECT_NE(demo.out.find((bin / "DuvoCloudService").lexically_normal().string() + " listening on"),
              std::string::npos)
        << demo.out;
#endif
}

}  // namespace
}  // namespace duvo::test
