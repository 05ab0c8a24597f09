/*
 * Writes log lines to a file or stderr, or keeps them in memory while recording is on; the switch
 * and the list are process-wide and guarded by one mutex.
 */
#include "tesk/LogManager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "tesk/StringUtil.h"

namespace tesk {
namespace {
struct State {
    std::mutex mutex;
    bool recording = false;
    std::vector<std::wstring> recorded;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

LogManager* LogManager::CreateOrGetForWrite(const std::wstring&, const std::wstring&, bool) {
    // The same static object is returned whatever the arguments, so callers must not delete it.
    static LogManager log;
    return &log;
}

void LogManager::DumpLine(const std::wstring& text, bool withTime, bool) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.recording) {
        // Recorded lines carry no time, even when withTime is set.
        s.recorded.push_back(text);
        return;
    }
    std::string line = StringUtil::ToUtf8(withTime ? StringUtil::CurrentTimeText() + L" " + text : text);
    // The variable is read again for each line, and an empty value counts as unset.
    if (const char* file = std::getenv("DUVO_LOG_FILE"); file && *file) {
        // Opened for append and closed per line, so earlier content stays.
        std::ofstream out(file, std::ios::app);
        out << line << '\n';
        return;
    }
    std::fprintf(stderr, "[log] %s\n", line.c_str());
}

void LogManager::SetRecording(bool on) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = on;
}

std::vector<std::wstring> LogManager::Recorded() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.recorded;
}

void LogManager::ClearRecorded() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.recorded.clear();
}

}  // namespace tesk
