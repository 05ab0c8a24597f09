// The tree that cmake --install lays out runs on its own: the installed host finds
// the installed add-in, libraries and data by their relative places, with none of
// the environment overrides and nothing of the build tree.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace duvo::test {
namespace {

TEST(InstalledTree, TheInstalledHostFillsAndListsASettingsFile) {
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
}

}  // namespace
}  // namespace duvo::test
