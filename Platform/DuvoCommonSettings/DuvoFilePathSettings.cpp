/*
 * Keeps one process-wide path, empty until it is first set; a mutex guards it, and readers get a
 * copy made under the lock.
 */
#include "DuvoFilePathSettings.h"

#include <mutex>

namespace duvo {
namespace {
std::mutex g_mutex;
std::wstring& current() {
    static std::wstring path;
    return path;
}
}  // namespace

std::wstring DuvoFilePathSettings::GetCurrentDatasetFilePath() {
    std::lock_guard lock(g_mutex);
    return current();
}

void DuvoFilePathSettings::SetCurrentDatasetFilePath(const std::wstring& path) {
    std::lock_guard lock(g_mutex);
    current() = path;
}

}  // namespace duvo
