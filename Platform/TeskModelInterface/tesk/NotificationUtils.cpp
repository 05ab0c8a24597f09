/*
 * Prints user notifications to stderr, or keeps them in memory while recording is on, with one
 * mutex guarding the process-wide switch and list.
 */
#include "tesk/NotificationUtils.h"

#include <cstdio>
#include <mutex>

#include "tesk/StringUtil.h"

namespace tesk {
namespace {
struct State {
    std::mutex mutex;
    bool recording = false;
    std::vector<Notification> recorded;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void NotificationUtils::PostNotification(int type, const std::wstring& text, const std::vector<std::wstring>& details) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.recording) {
        s.recorded.push_back({type, text, details});
        return;
    }
    // Only type and text are printed; the details are seen in recordings alone.
    std::fprintf(stderr, "[notification %d] %s\n", type, StringUtil::ToUtf8(text).c_str());
}

void NotificationUtils::SetRecording(bool on) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = on;
}

std::vector<Notification> NotificationUtils::Recorded() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The copy is made under the lock, so callers can read it while other threads post.
    return s.recorded;
}

void NotificationUtils::ClearRecorded() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recorded.clear();
}

}  // namespace tesk
