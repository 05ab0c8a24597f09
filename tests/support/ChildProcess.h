#pragma once
// Runs a program as a child process, the way a person or a script runs it, and
// collects its exit code and both output streams.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace duvo::test {

struct ChildRun {
    int exitCode = -1;  // -1 when it could not be started or did not exit normally
    std::string out;
    std::string err;
};

struct ChildEnvironment {
    std::map<std::string, std::string> set;  // added or replaced
    std::vector<std::string> unset;          // removed from the test's environment
};

// started, when given, learns the child's process id as soon as it runs.
ChildRun RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const ChildEnvironment& environment = {}, const std::function<void(pid_t)>& started = {});

// The sample host of this build.
std::filesystem::path BuiltSampleHost();

}  // namespace duvo::test
