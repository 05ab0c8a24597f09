#pragma once
// Data files that a platform library ships: data/ beside the library in a build
// tree, the installed data folder (share/<project>) in an installed tree.
#include <filesystem>
#include <string>

namespace tesk {

class DataFileLocator {
public:
    // The folder of the shared library that holds `anchor` (an address inside it);
    // empty when the loader cannot tell.
    static std::filesystem::path LibraryFolderOf(const void* anchor);
    // The data file `name` for the library that holds `anchor`: data/<name> beside it
    // when that exists, else the installed data folder's file when that exists, else
    // data/<name> beside it. Empty when the library folder is unknown.
    static std::filesystem::path Locate(const void* anchor, const std::string& name);
};

}  // namespace tesk
