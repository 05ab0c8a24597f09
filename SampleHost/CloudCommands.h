#pragma once
// compare, download, upload, merge and sync: the dataset's cloud operations, run the
// way a host runs them, with their progress on stderr and their notifications printed.
#include "CommandLine.h"
#include "HostMessages.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// Hands the collaboration settings and the signed-in user to the host libraries the
// add-in reads them from.
void ConfigureCollaboration(const CloudOptions& options);

int RunCompare(IDuvoDataset& dataset, HostMessages& messages);
int RunDownload(IDuvoDataset& dataset, HostMessages& messages);
int RunUpload(IDuvoDataset& dataset, HostMessages& messages);
int RunMerge(IDuvoDataset& dataset, HostMessages& messages);
int RunSync(IDuvoDataset& dataset, HostMessages& messages);

}  // namespace duvo::host
