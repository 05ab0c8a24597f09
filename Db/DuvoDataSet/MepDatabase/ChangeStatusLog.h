#pragma once
// The change-status log: a record file beside the settings file with one record
// per locally created, edited or removed setting (same class code and id).
#include <string>

namespace duvo {

namespace ChangeStatusRecord {
inline constexpr short StatusField = 1109;      // short: LocalChangeStatus
inline constexpr short MepTypeField = 1104;     // short: DuvoProjectSettingMEPObjectType
inline constexpr short DisciplineField = 1181;  // short: MEPDisciplineId
}  // namespace ChangeStatusRecord

enum LocalChangeStatus : int {
    LocalChangeStatus_Created = 1,
    LocalChangeStatus_Edited = 2,
    LocalChangeStatus_Removed = 3
};

// A file beside a settings file named after it: the suffix inserted before the
// last "." of the file name (settings.db + "_temp" -> settings_temp.db), or
// appended when the file name has no ".". Dots in folder names never count.
std::wstring SettingsFilePathWithSuffix(const std::wstring& dataPath, const std::wstring& suffix);

// The log beside a settings file: settings.db -> settings_Status.db.
std::wstring LocalChangeStatusPath(const std::wstring& dataPath);

// The patch an upload has sent and not yet pruned the log after, beside the
// settings file: settings.db -> settings_Patch.db.json.
std::wstring PatchInFlightPath(const std::wstring& dataPath);

}  // namespace duvo
