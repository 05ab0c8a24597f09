/*
 * Finds a shipped data file from an address inside a loaded library, by asking the dynamic loader
 * which file holds that address and building two candidate paths from its folder.
 */
#include "tesk/DataFileLocator.h"

#include <dlfcn.h>

#include <system_error>

#ifndef TESK_DATADIR_FROM_LIBDIR
#define TESK_DATADIR_FROM_LIBDIR "../share"
#endif

namespace tesk {

std::filesystem::path DataFileLocator::LibraryFolderOf(const void* anchor) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    // The loader may report a relative name, which is resolved here against the current directory.
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

std::filesystem::path DataFileLocator::Locate(const void* anchor, const std::string& name) {
    const std::filesystem::path folder = LibraryFolderOf(anchor);
    if (folder.empty()) return {};
    const std::filesystem::path beside = (folder / "data" / name).lexically_normal();
    // With the default "../share", folder /opt/x/lib and name a.json give /opt/x/share/a.json once
    // the ".." is folded away.
    const std::filesystem::path installed = (folder / TESK_DATADIR_FROM_LIBDIR / name).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec)) return installed;
    return beside;
}

}  // namespace tesk
