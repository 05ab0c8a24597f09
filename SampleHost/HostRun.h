#pragma once
#include "CommandLine.h"

namespace duvo::host {

// Checks the settings file, loads the add-in, creates the dataset and runs the
// command; answers the exit code.
int RunHost(const HostOptions& options);

}  // namespace duvo::host
