/*
 * Keeps one shared instance of the category utilities, loaded on the first GetUtils or explicitly
 * by Load, and dropped by Reset. A mutex guards the pointer and the loaded flag. GetUtils gives
 * out a plain pointer, which a later Load or Reset makes invalid, so callers should not keep it
 * across those.
 */
#include "DuvoCategoryInfoUtilsHandler.h"

#include <cstdlib>
#include <filesystem>

#include "DuvoCategoryInfoUtils.h"
#include "tesk/DataFileLocator.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Any address inside this library tells the loader which file it came from, so the
// data is found wherever the host is installed.
const char kAnchorOfThisLibrary = 0;

}  // namespace

DuvoCategoryInfoUtilsHandler::DuvoCategoryInfoUtilsHandler() = default;
DuvoCategoryInfoUtilsHandler::~DuvoCategoryInfoUtilsHandler() = default;

DuvoCategoryInfoUtilsHandler& DuvoCategoryInfoUtilsHandler::Get() {
    static DuvoCategoryInfoUtilsHandler handler;
    return handler;
}

IDuvoCategoryInfoUtils* DuvoCategoryInfoUtilsHandler::GetUtils() {
    std::lock_guard lock(m_mutex);
    // The flag is tested, not the pointer: after a failed load GetUtils keeps returning null
    // without reading the file again, until Load or Reset is called.
    if (!m_loaded) {
        m_utils = LoadCategoryInfoUtils(DefaultDataPath());
        m_loaded = true;
    }
    return m_utils.get();
}

bool DuvoCategoryInfoUtilsHandler::Load(const std::wstring& path) {
    DuvoCategoryInfoUtilsHandler& handler = Get();
    // The file is read before the lock is taken, so GetUtils need not wait for it. A failed load
    // still replaces the previous utilities with null.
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
    // A variable that is set but empty counts as not set.
    if (fromEnv && *fromEnv) return tesk::StringUtil::FromUtf8(fromEnv);
    const std::filesystem::path file = tesk::DataFileLocator::Locate(&kAnchorOfThisLibrary, "categories.txt");
    // An empty path makes LoadCategoryInfoUtils warn and return null.
    return file.empty() ? std::wstring() : tesk::StringUtil::FromUtf8(file.string());
}

}  // namespace duvo
