#pragma once
// Captures debug warnings, log lines and notifications for the life of a test.
#include <string>
#include <vector>

#include "tesk/DebugMessageMgr.h"
#include "tesk/LogManager.h"
#include "tesk/NotificationUtils.h"

namespace duvo::test {

class RecordingScope {
public:
    RecordingScope();
    ~RecordingScope();
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

    std::vector<tesk::DebugWarning> Warnings() const;
    std::vector<std::wstring> WarningMessages() const;
    std::vector<std::wstring> LogLines() const;
    std::vector<tesk::Notification> Notifications() const;
    void Clear();
    // True when any recorded warning, log line or notification contains the text.
    bool AnyContains(const std::wstring& text) const;
};

}  // namespace duvo::test
