// A command-line host: loads the add-in the way the application does, takes the
// published factory from the interface library, creates a dataset on the settings
// file named on the command line and runs one command on it through the host
// interfaces only. `SampleHost --help` lists the commands.
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostRun.h"
#include "HostText.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    duvo::host::HostOptions options;
    std::string error;
    if (!duvo::host::ParseCommandLine(args, options, error)) {
        std::fprintf(stderr, "SampleHost: %s\n", error.c_str());
        duvo::host::PrintUsage(stderr);
        return duvo::host::kExitUsage;
    }
    if (options.help) {
        duvo::host::PrintUsage(stdout);
        return duvo::host::kExitOk;
    }
    return duvo::host::RunHost(options);
}
