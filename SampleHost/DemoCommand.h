#pragma once
// demo: two copies of one project, A and B, worked on apart and brought back in step
// through the local cloud service, with the same dataset operations as the cloud
// commands. A fills its copy and uploads it, B downloads it; both rename one material
// (a conflict) and add a material of one name (a name clash); A uploads, B merges and
// uploads, A downloads. Then both copies' settings are printed side by side.
#include <filesystem>

#include "HostMessages.h"
#include "IDuvoDataSetFactory.h"

namespace duvo::host {

// The demo's folder must exist and hold none of what the demo makes; false after
// saying why on stderr.
bool DemoFolderFits(const std::filesystem::path& folder);

// 0 only when both copies end with the same settings and in step with the cloud,
// no local change left in either.
int RunDemo(IDuvoDataSetFactory& factory, const std::filesystem::path& folder, HostMessages& messages);

}  // namespace duvo::host
