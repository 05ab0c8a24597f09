#include "ChangeStatusLog.h"

#include <utility>

#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"

namespace duvo {
namespace {

bool setStatusFields(CTabula* tb, int status, int mepType, int disciplineId) {
    return tb->setShort(ChangeStatusRecord::StatusField, static_cast<short>(status)) &&
           tb->setShort(ChangeStatusRecord::MepTypeField, static_cast<short>(mepType)) &&
           tb->setShort(ChangeStatusRecord::DisciplineField, static_cast<short>(disciplineId)) && tb->saveRec();
}

// Applies a new status to the existing record the session stands on.
bool applyTransition(CTabula* tb, const std::string& classCode, const std::wstring& objectId, int status, int mepType,
                     int disciplineId) {
    short old = 0;
    tb->getShort(ChangeStatusRecord::StatusField, old);
    // Entries without a positive status are someone else's bookkeeping.
    if (old <= 0) return true;
    switch (status) {
        case LocalChangeStatus_Created:
            return setStatusFields(tb, LocalChangeStatus_Created, mepType, disciplineId);
        case LocalChangeStatus_Removed:
            // Created and removed before any upload: the cloud never saw it.
            if (old == LocalChangeStatus_Created) return tb->deleteRec(classCode.c_str(), objectId);
            if (old == LocalChangeStatus_Edited) {
                return setStatusFields(tb, LocalChangeStatus_Removed, mepType, disciplineId);
            }
            return true;
        default:
            // An edit keeps a creation a creation and a removal a removal.
            return true;
    }
}

}  // namespace

std::wstring LocalChangeStatusPath(const std::wstring& dataPath) {
    const std::size_t separator = dataPath.find_last_of(L"/\\");
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    const std::size_t dot = dataPath.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart) return dataPath + L"_Status";
    return dataPath.substr(0, dot) + L"_Status" + dataPath.substr(dot);
}

ChangeStatusNotes::ChangeStatusNotes(std::wstring dataPath, std::wstring ddtPath)
    : m_dataPath(std::move(dataPath)), m_ddtPath(std::move(ddtPath)) {}

ChangeStatusNotes::~ChangeStatusNotes() {
    Close();
}

bool ChangeStatusNotes::Open() {
    if (m_log) return true;
    if (m_dataPath.empty()) return false;
    tesk::OwnerPtr<CTabula> tb = MepTabulaUtil::NewTabula();
    if (!tb) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::WriteLocalChangeStatus", L"tb为空", L"duvo", L"2024-05-20");
        return false;
    }
    if (!MepTabulaUtil::OpenTabulaSession(LocalChangeStatusPath(m_dataPath), m_ddtPath, tb.get(), true, true)) {
        return false;
    }
    m_log = std::move(tb);
    return true;
}

bool ChangeStatusNotes::Note(const std::string& classCode, const std::wstring& objectId, int status, int mepType,
                             int disciplineId) {
    if (status < LocalChangeStatus_Created || status > LocalChangeStatus_Removed) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::WriteLocalChangeStatus", L"status无效: " + std::to_wstring(status), L"duvo",
                        L"2024-05-20");
        return false;
    }
    if (!Open()) return false;
    CTabula* tb = m_log.get();
    if (tb->createRec(classCode.c_str(), objectId)) return setStatusFields(tb, status, mepType, disciplineId);
    return tb->fetchEqualRec(classCode.c_str(), objectId) &&
           applyTransition(tb, classCode, objectId, status, mepType, disciplineId);
}

bool ChangeStatusNotes::Close() {
    if (!m_log) return true;
    // The commit happens at close; a failed one stored nothing.
    const bool closed = m_log->closeDatabase();
    m_log.reset();
    return closed;
}

bool MepTabulaUtil::WriteLocalChangeStatus(std::wstring dataPath, std::wstring ddtPath, const std::string& classCode,
                                           std::wstring objectId, int status, int mepType, int disciplineId) {
    ChangeStatusNotes notes(std::move(dataPath), std::move(ddtPath));
    const bool done = notes.Note(classCode, objectId, status, mepType, disciplineId);
    return notes.Close() && done;
}

}  // namespace duvo
