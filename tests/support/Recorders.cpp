/*
 * Turns recording on in three shared tesk facilities while a scope lives, and reads back what they
 * gathered. The scope holds no data itself, so overlapping scopes share one record, and the first
 * to end empties it and switches recording off for both.
 */
#include "Recorders.h"

namespace duvo::test {

RecordingScope::RecordingScope() {
    tesk::DebugMessageMgr::GetDebugMessageMgr().SetRecording(true);
    tesk::LogManager::SetRecording(true);
    tesk::NotificationUtils::SetRecording(true);
    // Entries left from earlier are dropped, so a test starts from an empty record.
    Clear();
}

RecordingScope::~RecordingScope() {
    Clear();
    tesk::DebugMessageMgr::GetDebugMessageMgr().SetRecording(false);
    tesk::LogManager::SetRecording(false);
    tesk::NotificationUtils::SetRecording(false);
}

std::vector<tesk::DebugWarning> RecordingScope::Warnings() const {
    return tesk::DebugMessageMgr::GetDebugMessageMgr().Recorded();
}

std::vector<std::wstring> RecordingScope::WarningMessages() const {
    std::vector<std::wstring> messages;
    for (const auto& w : Warnings()) messages.push_back(w.message);
    return messages;
}

std::vector<std::wstring> RecordingScope::LogLines() const {
    return tesk::LogManager::Recorded();
}

std::vector<tesk::Notification> RecordingScope::Notifications() const {
    return tesk::NotificationUtils::Recorded();
}

void RecordingScope::Clear() {
    tesk::DebugMessageMgr::GetDebugMessageMgr().ClearRecorded();
    tesk::LogManager::ClearRecorded();
    tesk::NotificationUtils::ClearRecorded();
}

// Also searches a warning's function name, which WarningMessages() leaves out. An empty text
// matches as soon as anything is recorded.
bool RecordingScope::AnyContains(const std::wstring& text) const {
    for (const auto& w : Warnings())
        if (w.message.find(text) != std::wstring::npos || w.function.find(text) != std::wstring::npos) return true;
    for (const auto& l : LogLines())
        if (l.find(text) != std::wstring::npos) return true;
    for (const auto& n : Notifications())
        if (n.text.find(text) != std::wstring::npos) return true;
    return false;
}

}  // namespace duvo::test
