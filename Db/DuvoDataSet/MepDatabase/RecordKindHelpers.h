#pragma once
// Steps that every <Kind>Records.cpp file takes alike: debug warnings, opening a
// session, positioning a record, reading a create time and deleting the records
// of logged kinds. Only the record store's own sources include this header.
#include <cstdint>
#include <string>
#include <vector>

#include "ChangeStatusLog.h"
#include "MepTabulaUtil.h"

namespace duvo {

inline constexpr wchar_t kRecordWarnDate[] = L"2024-05-20";

// A debug warning of the record store; its source file is the store's.
void WarnRecordStore(const wchar_t* function, const std::wstring& message, const wchar_t* date = kRecordWarnDate);

// A new guarded session on the settings file, or an empty one (after a warning
// when the library gives no tabula). Writes stay only after its Close().
TabulaSession OpenRecordSession(const wchar_t* function, const std::wstring& dataPath, const std::wstring& ddtPath,
                                bool forUpdate, bool create, const wchar_t* date = kRecordWarnDate);

// Makes the record current: fetched when it exists, else created. created tells
// which, and means nothing when false is returned.
bool PositionRecord(CTabula* tb, const char* classCode, const std::wstring& id, bool& created);
bool PositionRecord(CTabula* tb, const char* classCode, const std::wstring& id);

// Create times are 64-bit integers kept in a double. Truncates toward zero;
// NaN or a value outside the 64-bit range gives false and leaves out alone.
bool CreateTimeFromDouble(double stored, std::int64_t& out);
// The create time of the current record; false when absent or unrepresentable.
bool ReadRecordCreateTime(const CTabula* tb, short fieldId, std::int64_t& out);

// The record readers of the size module and serie codecs; without comeBack they
// leave the session wherever the parts took it, for callers that move it back to
// their own record afterwards anyway.
bool ReadSizeModuleRecord(CTabula* tb, tesk::OwnerPtr<IProjectSettingSizeModule>& target, bool comeBack);
// The size module's id, name, discipline, type and, of a cable module, its
// cable-spec type name (its key in a system type) from the current "PSI" record;
// false when the record has no id.
bool ReadSizeModuleIdentity(const CTabula* tb, IProjectSettingSizeModule& sizeModule);
bool ReadSerieRecord(CTabula* tb, const std::wstring& componentDbPath,
                     tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie, bool comeBack);
// The serie's id and name from the current "SMS" record; false when it has no
// name, which is what makes every serie reader leave a record out.
bool ReadSerieIdentity(CTabula* tb, IProjectSettingMEPMaterialSerie& serie);

// What a delete needs to know of one kind.
struct RecordDeleteKind {
    const char* classCode;
    const wchar_t* function;
    const wchar_t* nullEntryMessage;
    const wchar_t* deleteFailedMessage;  // null: a failed delete is not warned
};
using LoggedDeleteKind = RecordDeleteKind;

// The log note takes the type and discipline of the caller's object.
struct LoggedTypeOfObject {
    template <class Setting>
    bool operator()(CTabula*, const Setting& setting, const std::wstring&, int& mepType, int& discipline) const {
        mepType = setting.GetMEPType();
        discipline = setting.GetDisciplineId();
        return true;
    }
};

// Deletes the existing records of the settings in the caller's session.
// beforeDelete(tb, setting, id) runs for an existing record and false skips it;
// afterDelete(setting, id) runs for each record that was deleted. A null entry
// is warned and skipped. False when a delete failed.
template <class Setting, class BeforeDelete, class AfterDelete>
bool DeleteRecordsInSession(CTabula* tb, const RecordDeleteKind& kind, const std::vector<const Setting*>& settings,
                            BeforeDelete beforeDelete, AfterDelete afterDelete) {
    bool deleted = true;
    for (const Setting* setting : settings) {
        if (!setting) {
            WarnRecordStore(kind.function, kind.nullEntryMessage);
            continue;
        }
        const std::wstring id = setting->GetId();
        if (!tb->existRec(kind.classCode, id)) continue;
        if (!beforeDelete(tb, *setting, id)) continue;
        if (!tb->deleteRec(kind.classCode, id)) {
            if (kind.deleteFailedMessage) WarnRecordStore(kind.function, kind.deleteFailedMessage);
            deleted = false;
            continue;
        }
        afterDelete(*setting, id);
    }
    return deleted;
}

// Deletes the existing records of the settings in one update session and notes
// each removal in the change-status log. describe(tb, setting, id, mepType,
// discipline) runs for an existing record before it is deleted; false skips it.
// A null entry is warned and skipped. False when a delete or the commit fails.
template <class Setting, class Describe = LoggedTypeOfObject>
bool DeleteLoggedRecords(const LoggedDeleteKind& kind, const std::wstring& dataPath, const std::wstring& ddtPath,
                         const std::vector<const Setting*>& settings, Describe describe = {}) {
    TabulaSession tb = OpenRecordSession(kind.function, dataPath, ddtPath, true, false);
    if (!tb) return false;

    int mepType = 0;
    int discipline = 0;
    const bool deleted = DeleteRecordsInSession(
        tb.get(), kind, settings,
        [&](CTabula* session, const Setting& setting, const std::wstring& id) {
            mepType = 0;
            discipline = 0;
            return describe(session, setting, id, mepType, discipline);
        },
        [&](const Setting&, const std::wstring& id) {
            MepTabulaUtil::WriteLocalChangeStatus(dataPath, ddtPath, kind.classCode, id, LocalChangeStatus_Removed,
                                                  mepType, discipline);
        });
    // A failed commit removed nothing.
    const bool committed = tb.Close();
    return deleted && committed;
}

}  // namespace duvo
