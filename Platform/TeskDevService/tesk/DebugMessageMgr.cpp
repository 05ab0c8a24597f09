/*
 * Sends developer warnings to stderr, or into a list in memory while recording is on. The switch
 * and the list live in one process-wide state behind one mutex, so the manager object holds no
 * data of its own. Switching recording off keeps the gathered warnings until they are cleared.
 */
#include "tesk/DebugMessageMgr.h"

#include <cstdio>
#include <mutex>

#include "tesk/StringUtil.h"

namespace tesk {
namespace {
struct State {
    std::mutex mutex;
    bool recording = false;
    std::vector<DebugWarning> recorded;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

DebugMessageMgr& DebugMessageMgr::GetDebugMessageMgr() {
    static DebugMessageMgr mgr;
    return mgr;
}

void DebugMessageMgr::ShowDebugWarn(const std::wstring& file, int line, const std::wstring& function,
                                    const std::wstring& message, const std::wstring& author, const std::wstring& date) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.recording) {
        s.recorded.push_back({file, line, function, message, author, date});
        return;
    }
    // Printing happens with the lock still held, so lines from several threads come out one after
    // another.
    std::fprintf(stderr, "[debug] %s:%d %s: %s (%s %s)\n", StringUtil::ToUtf8(file).c_str(), line,
                 StringUtil::ToUtf8(function).c_str(), StringUtil::ToUtf8(message).c_str(),
                 StringUtil::ToUtf8(author).c_str(), StringUtil::ToUtf8(date).c_str());
}

void DebugMessageMgr::SetRecording(bool on) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = on;
}

std::vector<DebugWarning> DebugMessageMgr::Recorded() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.recorded;
}

void DebugMessageMgr::ClearRecorded() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recorded.clear();
}

std::wstring SourceFileName(const char* path) {
    std::string p = path ? path : "";
    auto slash = p.find_last_of("/\\");
    return StringUtil::FromUtf8(slash == std::string::npos ? p : p.substr(slash + 1));
}

}  // namespace tesk
