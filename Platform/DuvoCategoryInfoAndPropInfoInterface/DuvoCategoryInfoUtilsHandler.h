#pragma once
// Process-wide access to the category utilities, loaded from the category data file.
#include <memory>
#include <mutex>
#include <string>

#include "IDuvoCategoryInfoUtils.h"

namespace duvo {

class DuvoCategoryInfoUtilsHandler {
public:
    static DuvoCategoryInfoUtilsHandler& Get();

    // Reads the data on first use. Null when the file cannot be read or holds no
    // discipline. The pointer stays valid until the next Load or Reset.
    IDuvoCategoryInfoUtils* GetUtils();

    // Takes the data from this file from now on; false (and no utilities) when it
    // cannot be read or holds no discipline.
    static bool Load(const std::wstring& path);
    // Forgets the data; the next GetUtils reads the default file again.
    static void Reset();
    // DUVO_CATEGORY_DATA when set, else data/categories.txt beside this library
    // (or, installed, in the project's data folder).
    static std::wstring DefaultDataPath();

    DuvoCategoryInfoUtilsHandler(const DuvoCategoryInfoUtilsHandler&) = delete;
    DuvoCategoryInfoUtilsHandler& operator=(const DuvoCategoryInfoUtilsHandler&) = delete;

private:
    DuvoCategoryInfoUtilsHandler();
    ~DuvoCategoryInfoUtilsHandler();

    std::mutex m_mutex;
    bool m_loaded = false;
    std::unique_ptr<IDuvoCategoryInfoUtils> m_utils;
};

}  // namespace duvo
