#pragma once
// Private to the upload: a patch of this file found in the cloud's change data,
// so that it is never taken for another client's changes.
#include <cpprest/json.h>

#include <string>

namespace duvo {

class DuvoProjectSettingHttpUtility;

// After an accepted patch: when the cloud's changes since the version the patch
// was made on are the patch's own rows and nothing else, the file's version moves
// to the one the patch made.
void CheckpointOwnPatch(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                        const std::wstring& dataPath, const std::wstring& ddtPath, int baseVersion, int newVersion,
                        const web::json::value& patch);

// After a patch without a usable answer: true when the cloud holds every row of
// it, with heldVersion the version to take as the patch's own when nothing else
// came in between, or baseVersion when something did.
bool FindPatchHeld(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId, int baseVersion,
                   const web::json::value& patch, int& heldVersion);

}  // namespace duvo
