/*
 * Counts the commit points passed and ends the process at the chosen one; the environment is
 * parsed first, since that sets the target.
 */
#include "TabulaKillPoints.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tabkit {
namespace {

std::atomic<long long> g_points{0};
long long g_killAt = -1;

void reportPoints() {
    std::fprintf(stderr, "tabkit commit points: %lld\n", g_points.load());
}

}  // namespace

bool commitPointsWatched() {
    const char* text = std::getenv("TABKIT_KILL_AT_COMMIT");
    if (!text || !*text) return false;
    char* end = nullptr;
    const long long at = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || at < 0) return false;
    g_killAt = at;
    if (at == 0) std::atexit(reportPoints);
    return true;
}

void passCommitPointSlow() {
    // The count is 1 at the first point, so target 0 never matches.
    if (++g_points == g_killAt) ::kill(::getpid(), SIGKILL);
}

}  // namespace tabkit
