#pragma once
// Log lines. Lines go to the log file named by DUVO_LOG_FILE (stderr when unset);
// a test can switch on recording and read them.
#include <string>
#include <vector>

namespace tesk {

class LogManager {
public:
    // The name and folder select a log; empty texts give the process's default log.
    static LogManager* CreateOrGetForWrite(const std::wstring& name, const std::wstring& folder, bool overwrite);

    void DumpLine(const std::wstring& text, bool withTime, bool flush);

    static void SetRecording(bool on);
    static std::vector<std::wstring> Recorded();
    static void ClearRecorded();

private:
    LogManager() = default;
};

}  // namespace tesk
