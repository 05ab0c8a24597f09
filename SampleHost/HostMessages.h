#pragma once
// The platform's notifications, debug warnings and log lines while the host runs.
// Notifications are what tell a person why an operation failed, so the host takes
// them from the platform's recorder and prints them itself; debug warnings and log
// lines are for developers and show only with --verbose.
#include <string>
#include <vector>

#include "tesk/NotificationUtils.h"

namespace duvo::host {

class HostMessages {
public:
    explicit HostMessages(bool verbose);
    ~HostMessages();
    HostMessages(const HostMessages&) = delete;
    HostMessages& operator=(const HostMessages&) = delete;

    // The notifications posted since the last call.
    std::vector<tesk::Notification> Take();

    // Prints what an operation posted and answers the exit code: success notes on
    // stdout; on failure one line "OPERATION failed: ..." with the failure notes on stderr.
    int Conclude(const char* operation, bool succeeded);

private:
    bool m_verbose;
};

}  // namespace duvo::host
