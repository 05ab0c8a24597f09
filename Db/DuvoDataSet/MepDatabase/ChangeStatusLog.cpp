#include "ChangeStatusLog.h"

#include "MepTabulaSyncOwnPatch.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"

namespace duvo {
namespace {

bool setStatusFields(CTabula* tb, int status, int mepType, int disciplineId) {
    return tb->setShort(ChangeStatusRecord::StatusField, static_cast<short>(status)) &&
           tb->setShort(ChangeStatusRecord::MepTypeField, static_cast<short>(mepType)) &&
           tb->setShort(ChangeStatusRecord::DisciplineField, static_cast<short>(disciplineId)) && tb->saveRec();
}

// Applies a new status to the existing record the session stands on.
bool applyTransition(CTabula* tb, const std::wstring& dataPath, const std::string& classCode,
                     const std::wstring& objectId, int status, int mepType, int disciplineId) {
    short old = 0;
    tb->getShort(ChangeStatusRecord::StatusField, old);
    // Entries without a positive status are someone else's bookkeeping.
    if (old <= 0) return true;
    switch (status) {
        case LocalChangeStatus_Created:
            // Written again after an edit or a removal the cloud has not had yet: the
            // cloud holds the setting, and takes it back as an edit, never as a creation.
            // A removal noted over the creation of a patch in flight is the exception:
            // that creation may never have reached the cloud.
            if (old == LocalChangeStatus_Edited ||
                (old == LocalChangeStatus_Removed && !PatchInFlightCreates(dataPath, classCode, objectId))) {
                return setStatusFields(tb, LocalChangeStatus_Edited, mepType, disciplineId);
            }
            return setStatusFields(tb, LocalChangeStatus_Created, mepType, disciplineId);
        case LocalChangeStatus_Removed:
            // Created and removed before any upload: the cloud never saw it, unless an
            // upload that died after sending the creation brought it there.
            if (old == LocalChangeStatus_Created && !PatchInFlightCreates(dataPath, classCode, objectId)) {
                return tb->deleteRec(classCode.c_str(), objectId);
            }
            if (old == LocalChangeStatus_Created || old == LocalChangeStatus_Edited) {
                return setStatusFields(tb, LocalChangeStatus_Removed, mepType, disciplineId);
            }
            return true;
        default:
            // An edit keeps a creation a creation and a removal a removal.
            return true;
    }
}

}  // namespace

std::wstring SettingsFilePathWithSuffix(const std::wstring& dataPath, const std::wstring& suffix) {
    const std::size_t separator = dataPath.find_last_of(L"/\\");
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    const std::size_t dot = dataPath.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart) return dataPath + suffix;
    return dataPath.substr(0, dot) + suffix + dataPath.substr(dot);
}

std::wstring LocalChangeStatusPath(const std::wstring& dataPath) {
    return SettingsFilePathWithSuffix(dataPath, L"_Status");
}

std::wstring PatchInFlightPath(const std::wstring& dataPath) {
    return SettingsFilePathWithSuffix(dataPath, L"_Patch") + L".json";
}

bool MepTabulaUtil::WriteLocalChangeStatus(std::wstring dataPath, std::wstring ddtPath, const std::string& classCode,
                                           std::wstring objectId, int status, int mepType, int disciplineId) {
    if (status < LocalChangeStatus_Created || status > LocalChangeStatus_Removed) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::WriteLocalChangeStatus", L"status无效: " + std::to_wstring(status), L"duvo",
                        L"2024-05-20");
        return false;
    }
    if (dataPath.empty()) return false;
    const std::wstring logPath = LocalChangeStatusPath(dataPath);
    // An existing log opens without create; only when that fails is the file
    // looked for, so a note inside the caller's open log costs no file check.
    bool noConnection = false;
    TabulaSession tb = OpenTabulaSession(logPath, ddtPath, true, false, &noConnection);
    bool logExisted = true;
    if (!tb && !noConnection) {
        const tesk::FileInfo log(logPath);
        logExisted = log.Exists();
        // There, but it cannot be opened or locked: the note fails as before. An
        // empty file is a log whose first note was cut off before its commit:
        // create lays the log out in it, or every later note would fail.
        if (logExisted && log.Size() > 0) return false;
        tb = OpenTabulaSession(logPath, ddtPath, true, true, &noConnection);
    }
    if (noConnection) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::WriteLocalChangeStatus", L"tb为空", L"duvo", L"2024-05-20");
        return false;
    }
    if (!tb) return false;

    // The library looks the id up before it creates, so trying the creation first
    // finds a new record with one look-up instead of two.
    bool done = false;
    if (tb->createRec(classCode.c_str(), objectId)) {
        done = setStatusFields(tb.get(), status, mepType, disciplineId);
    } else if (tb->fetchEqualRec(classCode.c_str(), objectId)) {
        done = applyTransition(tb.get(), dataPath, classCode, objectId, status, mepType, disciplineId);
    }
    // A note that failed half way (a record without its status would count as
    // a change) leaves the log as it was.
    if (!done) {
        tb.Abandon();
        // A log made for this note alone is left empty; an empty log would still
        // count as one that may hold changes.
        if (!logExisted) tesk::FileSystem::RemoveFile(logPath);
        return false;
    }
    return tb.Close();
}

}  // namespace duvo
