#pragma once
// Private to the Tabkit sources: the kill points of the crash tests. With
// TABKIT_KILL_AT_COMMIT=N in the environment the process kills itself with
// SIGKILL at the Nth point, counting two for each commit of a transaction that
// wrote: just before it and just after it, and one for each whole-file copy
// taken, each original locked for its copy-back and each original rewritten.
// With N = 0 the points are only
// counted, and their number goes to stderr at exit as "tabkit commit points: C".
// Without the variable nothing is counted.

namespace tabkit {

void passCommitPointSlow();
bool commitPointsWatched();

inline void passCommitPoint() {
    static const bool watched = commitPointsWatched();
    if (watched) passCommitPointSlow();
}

}  // namespace tabkit
