// The sample host's command line as a person meets it: the real host binary run as a
// child process, its exit code, its first line on stderr and what it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

namespace duvo::test {
namespace {

// Placeholders in a case's arguments and environment.
constexpr char kNewFile[] = "{new}";        // a settings file that does not exist yet
constexpr char kFilledFile[] = "{filled}";  // a settings file with a small project's settings
// A settings file below a folder that no case creates; the test ends by checking that the host
// didn't create it either.
constexpr char kMissingFolder[] = "{missing-folder}";
constexpr char kVersionServer[] = "{version-server}";  // answers version 7 for "p", -1 for "fresh"
constexpr char kFailingServer[] = "{failing-server}";  // answers every request with 404

// One run of the host. `errFirstLine` is matched as the start of the first stderr line, `outHas`
// anywhere in stdout, so a case can leave out text that changes from run to run, such as a
// temporary path.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;
    int exitCode;
    std::string errFirstLine;  // empty: stderr is not looked at
    std::string outHas;        // empty: stdout is not looked at
};

// Without a line break, find gives npos and substr returns the whole text, so empty stderr gives
// an empty line.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The folder and both servers are set up once and shared by all cases of the table, so a file that
// one case leaves behind is seen by the cases after it.
class SampleHostCommandLine : public ::testing::Test {
protected:
    // The filled file is made by the host's own fill command rather than by test code. A failed
    // ASSERT here keeps the test body from running, so the cases don't report errors that only
    // come from a missing file.
    void SetUp() override {
        // The project id is the last part of the path, so `--project p` gets version 7 and
        // `--project fresh` gets -1, which the host reports as a cloud that was not initialised.
        m_versionServer.AnswerPath("/api/GetVersion/p", ScriptedResponse::Json(R"({"code":"10000","data":7})"));
        m_versionServer.AnswerPath("/api/GetVersion/fresh", ScriptedResponse::Json(R"({"code":"10000","data":-1})"));
        const ChildRun filled = RunChild(BuiltSampleHost(), {FilledPath(), "fill"});
        ASSERT_EQ(filled.exitCode, 0) << filled.err;
    }

    std::string FilledPath() const { return m_dir.File("filled.zset").string(); }

    // Replaces a placeholder only when it is the entire text; one inside a longer argument, as in
    // `--server={version-server}`, would reach the host unchanged. The table needs placeholders
    // because the temporary paths and the servers' addresses are known only once the fixture
    // exists.
    std::string Expand(const std::string& text) const {
        if (text == kNewFile) return m_dir.File("new.zset").string();
        if (text == kFilledFile) return FilledPath();
        if (text == kMissingFolder) return m_dir.File("no-such-folder/settings.zset").string();
        if (text == kVersionServer) return m_versionServer.BaseUrl();
        if (text == kFailingServer) return m_failingServer.BaseUrl();
        return text;
    }

    // Runs one case in a process of its own, with the placeholders replaced in both the arguments
    // and the environment values.
    ChildRun Run(const Case& c) const {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(Expand(arg));
        // The cloud settings come from the case alone, never from the machine running the tests.
        ChildEnvironment environment;
        // A variable the host reads for its cloud settings has to be listed here. Left out, a
        // value on the developer's machine could, for example, supply the project that the "no
        // project" case expects to be missing.
        environment.unset = {"DUVO_SERVER", "DUVO_PROJECT_ID", "DUVO_DATASET_ID", "DUVO_USER_ID",
                             "DUVO_TOKEN",  "DUVO_TIMEOUT",    "DUVO_ENV"};
        // A case may set a variable that is also in the unset list, such as DUVO_SERVER, and
        // counts on the set value reaching the host. Only values are expanded, not names.
        for (const auto& [name, value] : c.environment) environment.set[name] = Expand(value);
        return RunChild(BuiltSampleHost(), args, environment);
    }

    TempDir m_dir;
    LoopbackHttpServer m_versionServer;
    // SetUp scripts no answer for this server, which is what makes its requests fail.
    LoopbackHttpServer m_failingServer;
};

TEST_F(SampleHostCommandLine, ExitCodesAndMessages) {
    const std::string usage = "usage: SampleHost SETTINGS_FILE";
    // Exit 0 is success, 2 a command line the host rejects, 1 an operation that was understood but
    // failed. The order matters: the "file missing" case needs the {new} file to be absent still,
    // so the rejected command lines before it must not create it.
    const Case cases[] = {
        // Help goes to stdout and succeeds, wherever it stands.
        {"--help", {"--help"}, {}, 0, "", usage},
        {"-h", {"-h"}, {}, 0, "", usage},
        {"help after a command", {kFilledFile, "list", "-h"}, {}, 0, "", usage},
        // A bad command line: one line saying what is wrong, then the usage, exit 2.
        {"nothing", {}, {}, 2, "SampleHost: missing the settings file", ""},
        {"unknown command", {kFilledFile, "frobnicate"}, {}, 2, "SampleHost: unknown command \"frobnicate\"", ""},
        {"unknown option", {kFilledFile, "list", "--bogus"}, {}, 2, "SampleHost: unknown option --bogus", ""},
        {"extra argument", {kFilledFile, "list", "extra"}, {}, 2, "SampleHost: list takes 0 arguments, 1 given", ""},
        {"material without subcommand",
         {kFilledFile, "material"},
         {},
         2,
         "SampleHost: material needs a subcommand (add, list or delete)",
         ""},
        {"unknown discipline",
         {kNewFile, "material", "add", "Cu", "wet", "pipe"},
         {},
         2,
         "SampleHost: unknown discipline \"wet\"",
         ""},
        {"option without value",
         {kFilledFile, "list", "--component-db"},
         {},
         2,
         "SampleHost: --component-db needs a value",
         ""},
        {"flag with a value",
         {kFilledFile, "list", "--verbose=yes"},
         {},
         2,
         "SampleHost: --verbose takes no value",
         ""},
        {"cloud option on a local command",
         {kFilledFile, "list", "--server", kVersionServer},
         {},
         2,
         "SampleHost: --server applies only to the cloud commands (compare, download, upload, merge, sync)",
         ""},
        {"no service address",
         {kNewFile, "compare", "--project", "p"},
         {},
         2,
         "SampleHost: compare needs the service address: --server URL or DUVO_SERVER",
         ""},
        {"no project",
         {kNewFile, "sync", "--server", kVersionServer},
         {},
         2,
         "SampleHost: sync needs the project id: --project ID or DUVO_PROJECT_ID",
         ""},
        {"bad service address",
         {kNewFile, "compare", "--server", "ftp://example", "--project", "p"},
         {},
         2,
         "SampleHost: bad service address \"ftp://example\": give http://HOST[:PORT] or https://HOST[:PORT]",
         ""},
        {"bad address from the environment",
         {kNewFile, "compare"},
         {{"DUVO_SERVER", "localhost"}, {"DUVO_PROJECT_ID", "p"}},
         2,
         "SampleHost: bad service address \"localhost\": give http://HOST[:PORT] or https://HOST[:PORT] (from "
         "DUVO_SERVER)",
         ""},
        {"bad time-out",
         {kNewFile, "compare", "--server", kVersionServer, "--project", "p", "--timeout=soon"},
         {},
         2,
         "SampleHost: bad time-out \"soon\": give whole seconds from 1 to 3600",
         ""},
        // The settings file itself: exit 1, a clear line, never an empty answer.
        {"folder missing",
         {kMissingFolder, "list"},
         {},
         1,
         "SampleHost: the folder of the settings file does not exist: ",
         ""},
        {"folder missing for a new material",
         {kMissingFolder, "material", "add", "Cu", "hvac", "pipe"},
         {},
         1,
         "SampleHost: the folder of the settings file does not exist: ",
         ""},
        {"file missing", {kNewFile, "list"}, {}, 1, "SampleHost: no settings file ", ""},
        {"fill over a file", {kFilledFile, "fill"}, {}, 1, "SampleHost: ", ""},
        // Cloud commands against a service.
        {"compare", {kNewFile, "compare", "--server", kVersionServer, "--project", "p"}, {}, 0, "", "due: download\n"},
        {"compare from the environment",
         {kNewFile, "compare"},
         {{"DUVO_SERVER", kVersionServer}, {"DUVO_PROJECT_ID", "p"}},
         0,
         "",
         "cloud version: 7\n"},
        {"compare, service fails",
         {kFilledFile, "compare", "--server", kFailingServer, "--project", "p"},
         {},
         1,
         "SampleHost: compare failed: 获取云端配置版本失败！",
         "due: none, no step can be decided\n"},
        {"sync, cloud not initialised",
         {kFilledFile, "sync", "--server", kVersionServer, "--project", "fresh"},
         {},
         1,
         "SampleHost: compare failed: 获取云端配置版本失败,云端配置未做初始化！",
         ""},
        {"merge, service fails",
         {kFilledFile, "merge", "--server", kFailingServer, "--project", "p"},
         {},
         1,
         "SampleHost: compare failed: 获取云端配置版本失败！",
         ""},
        {"download, service fails",
         {kNewFile, "download", "--server", kFailingServer, "--project", "p", "--timeout", "5"},
         {},
         1,
         "",
         ""},
        {"upload, service fails", {kFilledFile, "upload", "--server", kFailingServer, "--project", "p"}, {}, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = Run(c);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (!c.errFirstLine.empty()) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            // "SampleHost: no settings file " therefore matches whatever path follows it.
            EXPECT_EQ(FirstLine(run.err).rfind(c.errFirstLine, 0), 0u) << run.err;
        }
        if (!c.outHas.empty()) {
            EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        }
        // The usage follows exactly the bad command lines.
        const bool usageOnStderr = run.err.find("\nusage: SampleHost") != std::string::npos;
        // The line break in the searched text means the usage must come after another line, so a
        // usage printed without its error message doesn't count. Exits 0 and 1 must not show it on
        // stderr at all.
        EXPECT_EQ(usageOnStderr, c.exitCode == 2) << run.err;
        // A failed operation says which one failed.
        if (c.exitCode == 1 && c.args.size() > 1 && c.args[1] != "list" && c.args[1] != "fill" &&
            c.args[1] != "material") {
            // The size check guards args[1] for cases such as `--help` alone. list, fill and
            // material are left out because their exit 1 cases are about the settings file, while
            // the cloud commands must name the operation, as in "compare failed: ".
            EXPECT_NE(run.err.find(" failed: "), std::string::npos) << run.err;
        }
    }
    // Both a reading command (list) and a writing one (material add) were pointed below this
    // folder; neither may create it as a side effect.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("no-such-folder")));
}

}  // namespace
}  // namespace duvo::test
