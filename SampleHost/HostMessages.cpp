/*
 * Records the platform's messages while a HostMessages object lives and prints the notifications
 * as the host's own output. An operation posts notes as it runs; Conclude then takes them, prints
 * them and turns the outcome into an exit code. Taking empties the recorder, so a note is not
 * handed out twice.
 */
#include "HostMessages.h"

#include <cstdio>

#include "HostText.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/LogManager.h"

namespace duvo::host {
namespace {
constexpr int kFailureNotification = 2;
}

HostMessages::HostMessages(bool verbose) : m_verbose(verbose) {
    tesk::NotificationUtils::SetRecording(true);
    if (!m_verbose) {
        tesk::DebugMessageMgr::GetDebugMessageMgr().SetRecording(true);
        tesk::LogManager::SetRecording(true);
    }
}

HostMessages::~HostMessages() {
    // Whatever was posted after the last operation still reaches the person.
    for (const tesk::Notification& note : Take()) {
        std::fprintf(note.type == kFailureNotification ? stderr : stdout, "%s\n", Narrow(note.text).c_str());
    }
    tesk::NotificationUtils::SetRecording(false);
    // Undoes just what the constructor turned on; with verbose set, these two recorders were left
    // alone.
    if (!m_verbose) {
        tesk::DebugMessageMgr::GetDebugMessageMgr().SetRecording(false);
        tesk::DebugMessageMgr::GetDebugMessageMgr().ClearRecorded();
        tesk::LogManager::SetRecording(false);
        tesk::LogManager::ClearRecorded();
    }
}

std::vector<tesk::Notification> HostMessages::Take() {
    std::vector<tesk::Notification> notes = tesk::NotificationUtils::Recorded();
    tesk::NotificationUtils::ClearRecorded();
    return notes;
}

int HostMessages::Conclude(const char* operation, bool succeeded) {
    const std::vector<tesk::Notification> notes = Take();
    std::string reasons;
    for (const tesk::Notification& note : notes) {
        // After a success even failure notes go to stdout, since the operation as a whole worked.
        if (succeeded || note.type != kFailureNotification) {
            std::printf("%s\n", Narrow(note.text).c_str());
        } else {
            // Two failure notes "a" and "b" become "a; b", keeping the failure on one line.
            reasons += (reasons.empty() ? "" : "; ") + Narrow(note.text);
        }
    }
    if (succeeded) return kExitOk;
    if (reasons.empty()) reasons = "the dataset gave no reason";
    // What the operation printed comes before the line that says it failed.
    std::fflush(stdout);
    std::fprintf(stderr, "SampleHost: %s failed: %s\n", operation, reasons.c_str());
    return kExitFailed;
}

}  // namespace duvo::host
