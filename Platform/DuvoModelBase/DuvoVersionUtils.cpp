/*
 * Keeps one process-wide version text behind a mutex; it reads 1.0.0 until set.
 */
#include "DuvoVersionUtils.h"

#include <mutex>

namespace duvo {
namespace {
std::mutex g_mutex;
std::wstring& version() {
    static std::wstring v = L"1.0.0";
    return v;
}
}  // namespace

std::wstring DuvoVersionUtils::GetProductVersion() {
    std::lock_guard lock(g_mutex);
    // The returned copy is made before the lock is released.
    return version();
}

void DuvoVersionUtils::SetProductVersion(const std::wstring& v) {
    std::lock_guard lock(g_mutex);
    version() = v;
}

}  // namespace duvo
