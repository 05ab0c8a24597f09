#include "DataSetFilePath.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tesk/DataFileLocator.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Any address inside this library tells dladdr which file it was loaded from.
const char kAnchorOfThisLibrary = 0;

std::wstring ResolveDefinitionFilePath() {
    if (const char* fromEnv = std::getenv("DUVO_DDT_PATH"); fromEnv && *fromEnv) {
        return tesk::StringUtil::FromUtf8(fromEnv);
    }
    const std::filesystem::path file = tesk::DataFileLocator::Locate(&kAnchorOfThisLibrary, "MepDataSet.ddt");
    if (!file.empty()) return tesk::StringUtil::FromUtf8(file.string());
    // Without a library path the file is looked for relative to the working folder.
    return L"data/MepDataSet.ddt";
}

}  // namespace

const std::wstring DataSetFilePath::DUVODDTFilePath = ResolveDefinitionFilePath();

}  // namespace duvo
