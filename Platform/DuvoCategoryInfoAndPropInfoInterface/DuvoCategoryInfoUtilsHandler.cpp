#include "DuvoCategoryInfoUtilsHandler.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "DuvoCategoryInfoUtils.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// The folder of this shared library, so the data is found wherever the host is installed.
std::filesystem::path LibraryFolder() {
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

}  // namespace

DuvoCategoryInfoUtilsHandler::DuvoCategoryInfoUtilsHandler() = default;
DuvoCategoryInfoUtilsHandler::~DuvoCategoryInfoUtilsHandler() = default;

DuvoCategoryInfoUtilsHandler& DuvoCategoryInfoUtilsHandler::Get() {
    static DuvoCategoryInfoUtilsHandler handler;
    return handler;
}

IDuvoCategoryInfoUtils* DuvoCategoryInfoUtilsHandler::GetUtils() {
    std::lock_guard lock(m_mutex);
    if (!m_loaded) {
        m_utils = LoadCategoryInfoUtils(DefaultDataPath());
        m_loaded = true;
    }
    return m_utils.get();
}

bool DuvoCategoryInfoUtilsHandler::Load(const std::wstring& path) {
    DuvoCategoryInfoUtilsHandler& handler = Get();
    std::unique_ptr<IDuvoCategoryInfoUtils> utils = LoadCategoryInfoUtils(path);
    std::lock_guard lock(handler.m_mutex);
    handler.m_utils = std::move(utils);
    handler.m_loaded = true;
    return handler.m_utils != nullptr;
}

void DuvoCategoryInfoUtilsHandler::Reset() {
    DuvoCategoryInfoUtilsHandler& handler = Get();
    std::lock_guard lock(handler.m_mutex);
    handler.m_utils.reset();
    handler.m_loaded = false;
}

std::wstring DuvoCategoryInfoUtilsHandler::DefaultDataPath() {
    const char* fromEnv = std::getenv("DUVO_CATEGORY_DATA");
    if (fromEnv && *fromEnv) return tesk::StringUtil::FromUtf8(fromEnv);
    std::filesystem::path folder = LibraryFolder();
    if (folder.empty()) return {};
    return tesk::StringUtil::FromUtf8((folder / "data" / "categories.txt").string());
}

}  // namespace duvo
