#pragma once
// Developer debug warnings. In normal use they go to stderr; a test can switch
// on recording and read what was raised.
#include <string>
#include <vector>

namespace tesk {

struct DebugWarning {
    std::wstring file;
    int line = 0;
    std::wstring function;
    std::wstring message;
    std::wstring author;
    std::wstring date;
};

class DebugMessageMgr {
public:
    static DebugMessageMgr& GetDebugMessageMgr();

    void ShowDebugWarn(const std::wstring& file, int line, const std::wstring& function, const std::wstring& message,
                       const std::wstring& author, const std::wstring& date);

    // Recording: while on, warnings are kept instead of printed.
    void SetRecording(bool on);
    std::vector<DebugWarning> Recorded() const;
    void ClearRecorded();

private:
    DebugMessageMgr() = default;
};

}  // namespace tesk

// The source file a warning names. A unit whose code is spread over several files
// may name one file for all of them by defining TESK_WARN_SOURCE_FILE.
#ifdef TESK_WARN_SOURCE_FILE
#define TESK_WARN_SOURCE_NAME ::std::wstring(TESK_WARN_SOURCE_FILE)
#else
#define TESK_WARN_SOURCE_NAME ::tesk::SourceFileName(__FILE__)
#endif

// Raises a debug warning stamped with the calling source file and line.
#define TESK_DEBUG_WARN(function, message, author, date)                                                            \
    ::tesk::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(TESK_WARN_SOURCE_NAME, __LINE__, function, message, \
                                                                author, date)

namespace tesk {
// The bare file name of a source path, as a wide text.
std::wstring SourceFileName(const char* path);
}  // namespace tesk
