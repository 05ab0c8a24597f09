/*
 * Starts a program with posix_spawn, waits for it without a time limit and returns its exit code
 * and output. RunChild first builds the arguments and environment as strings, then hands the child
 * arrays of pointers into them. Both output streams go to files in a temporary directory, which
 * are read only after the child has ended. The caller's callback runs between the start and the
 * wait.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TempDir.h"

extern char** environ;

namespace duvo::test {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Inherited entries whose name is set or unset are dropped first, then the set ones are appended.
// A replaced name thus appears once, and a name in both lists ends up set.
std::vector<std::string> ChildEnvironmentLines(const ChildEnvironment& environment) {
    std::vector<std::string> lines;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        const std::string name = line.substr(0, line.find('='));
        bool dropped = environment.set.count(name) > 0;
        for (const std::string& unset : environment.unset) dropped = dropped || unset == name;
        if (!dropped) lines.push_back(line);
    }
    for (const auto& [name, value] : environment.set) lines.push_back(name + "=" + value);
    return lines;
}

}  // namespace

ChildRun RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const ChildEnvironment& environment, const std::function<void(pid_t)>& started) {
    // Files, not pipes, take the output, so a chatty child never blocks on a full pipe.
    TempDir outputs;
    const std::string outFile = outputs.File("out").string();
    const std::string errFile = outputs.File("err").string();

    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers refer to the strings in argvText, which must not change until the spawn
    // returns. The closing null marks the end of the array, as it does for envp.
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = ChildEnvironmentLines(environment);
    std::vector<char*> envp;
    for (std::string& line : envText) envp.push_back(line.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argvText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ChildRun run;
    // posix_spawn returns the error number itself, hence strerror(spawned) and not errno. The exit
    // code keeps its -1.
    if (spawned != 0) {
        run.err = std::string("cannot start ") + argvText[0] + ": " + std::strerror(spawned);
        return run;
    }
    // The child has not been waited for yet, so its process id stays valid here even if it has
    // already ended.
    if (started) started(pid);
    int status = 0;
    // A signal delivered to the test process can interrupt the wait, which then has to be
    // repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWhole(outFile);
    run.err = ReadWhole(errFile);
    if (WIFSIGNALED(status)) run.err += "[terminated by signal " + std::to_string(WTERMSIG(status)) + "]\n";
    return run;
}

std::filesystem::path BuiltSampleHost() {
    return std::filesystem::path(DUVO_TEST_BINARY_DIR) / "bin" / "SampleHost";
}

}  // namespace duvo::test
