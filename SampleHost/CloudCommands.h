#pragma once
// compare, download, upload, merge and sync: the dataset's cloud operations, run the
// way a host runs them, with their progress on stderr and their notifications printed.
#include <string>

#include "CommandLine.h"
#include "DuvoDataSetEnums.h"
#include "HostMessages.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// Hands the collaboration settings and the signed-in user to the host libraries the
// add-in reads them from.
void ConfigureCollaboration(const CloudOptions& options);

// Each answers the exit code. `copy` names the project copy in progress labels and
// failure lines when the demo runs two of them.
int RunCompare(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy = {});
int RunDownload(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy = {});
int RunUpload(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy = {});
int RunMerge(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy = {});
int RunSync(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy = {});
// Gives a cloud project that was never initialised the service's default template.
int RunInitialise(IDuvoDataset& dataset, HostMessages& messages, const std::wstring& projectId);

// The step a comparison makes due, as the host names it: "download", "upload",
// "merge", "nothing, in step", or why none can be decided.
const char* DueStep(CompareVersionResult result);

// Prints the versions and the step that is due, and answers the comparison.
CompareVersionResult ShowComparison(IDuvoDataset& dataset);

}  // namespace duvo::host
