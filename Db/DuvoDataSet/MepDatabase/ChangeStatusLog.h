#pragma once
// The change-status log: a record file beside the settings file with one record
// per locally created, edited or removed setting (same class code and id).
#include <string>

#include "Tabula.h"
#include "tesk/OwnerPtr.h"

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

// The log beside a settings file: "_Status" inserted before the last "." of the
// file name (settings.db -> settings_Status.db), or appended when the file name
// has no ".". Dots in folder names never count.
std::wstring LocalChangeStatusPath(const std::wstring& dataPath);

// The notes of one writer in the log beside its settings file, through one
// session: the log is opened (made when missing) at the first note and committed
// by Close(), or at destruction. A writer that notes nothing leaves the log alone.
class ChangeStatusNotes {
public:
    ChangeStatusNotes(std::wstring dataPath, std::wstring ddtPath);
    ChangeStatusNotes(const ChangeStatusNotes&) = delete;
    ChangeStatusNotes& operator=(const ChangeStatusNotes&) = delete;
    ~ChangeStatusNotes();

    // False when the status is not 1-3, the log cannot be opened, or a record
    // operation on the log fails.
    bool Note(const std::string& classCode, const std::wstring& objectId, int status, int mepType, int disciplineId);
    // False when the commit failed (then none of the notes was stored).
    bool Close();

private:
    bool Open();

    std::wstring m_dataPath;
    std::wstring m_ddtPath;
    tesk::OwnerPtr<CTabula> m_log;
};

}  // namespace duvo
