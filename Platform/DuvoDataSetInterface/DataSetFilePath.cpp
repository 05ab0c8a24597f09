#include "DataSetFilePath.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Any address inside this library tells dladdr which file it was loaded from.
const char kAnchorOfThisLibrary = 0;

std::wstring ResolveDefinitionFilePath() {
    if (const char* fromEnv = std::getenv("DUVO_DDT_PATH"); fromEnv && *fromEnv) {
        return tesk::StringUtil::FromUtf8(fromEnv);
    }
    Dl_info info{};
    if (dladdr(&kAnchorOfThisLibrary, &info) != 0 && info.dli_fname) {
        std::error_code ec;
        std::filesystem::path library = std::filesystem::absolute(info.dli_fname, ec);
        if (ec) library = info.dli_fname;
        const std::filesystem::path file = (library.parent_path() / "data" / "MepDataSet.ddt").lexically_normal();
        return tesk::StringUtil::FromUtf8(file.string());
    }
    // Without a library path the file is looked for relative to the working folder.
    return L"data/MepDataSet.ddt";
}

}  // namespace

const std::wstring DataSetFilePath::DUVODDTFilePath = ResolveDefinitionFilePath();

}  // namespace duvo
