#pragma once
// The local cloud service as a child process: the launcher the sample host's demo uses.
#include "ServiceProcess.h"

namespace duvo::test {

using CloudServiceProcess = cloud::ServiceProcess;

}  // namespace duvo::test
