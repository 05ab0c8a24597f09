#pragma once
// User notifications: type 0 success, 2 failure. Printed to stderr in normal use;
// a test can switch on recording and read them.
#include <string>
#include <vector>

namespace tesk {

struct Notification {
    int type = 0;
    std::wstring text;
    std::vector<std::wstring> details;
};

class NotificationUtils {
public:
    static void PostNotification(int type, const std::wstring& text, const std::vector<std::wstring>& details = {});

    static void SetRecording(bool on);
    static std::vector<Notification> Recorded();
    static void ClearRecorded();
};

}  // namespace tesk
