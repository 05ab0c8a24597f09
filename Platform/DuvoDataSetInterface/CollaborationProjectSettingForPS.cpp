/*
 * Keeps at most one settings object for the process, under two locks: g_instanceMutex guards its
 * creation and removal, and m_mutex guards its contents. Getters return copies made under the
 * lock, so a later change does not reach a value already handed out.
 */
#include "CollaborationProjectSettingForPS.h"

namespace duvo {
namespace {
std::mutex g_instanceMutex;
std::unique_ptr<CollaborationProjectSettingForPS>& instanceSlot() {
    static std::unique_ptr<CollaborationProjectSettingForPS> slot;
    return slot;
}
}  // namespace

// The pointer stays owned here and is valid until Unconfigure destroys the object.
CollaborationProjectSettingForPS* CollaborationProjectSettingForPS::Instance() {
    std::lock_guard lock(g_instanceMutex);
    return instanceSlot().get();
}

void CollaborationProjectSettingForPS::Configure(const Config& config) {
    std::lock_guard lock(g_instanceMutex);
    // An existing object is updated in place, which keeps pointers from Instance valid and the
    // recorded ids intact. Locks are taken in the order global, then object.
    if (instanceSlot()) {
        std::lock_guard inner(instanceSlot()->m_mutex);
        instanceSlot()->m_config = config;
        return;
    }
    instanceSlot().reset(new CollaborationProjectSettingForPS(config));
}

void CollaborationProjectSettingForPS::Unconfigure() {
    std::lock_guard lock(g_instanceMutex);
    // The recorded ids go with the object.
    instanceSlot().reset();
}

std::wstring CollaborationProjectSettingForPS::GetHttpServer() const {
    std::lock_guard lock(m_mutex);
    return m_config.httpServer;
}

int CollaborationProjectSettingForPS::GetRequestTimeOut() const {
    std::lock_guard lock(m_mutex);
    return m_config.requestTimeOutSeconds;
}

std::wstring CollaborationProjectSettingForPS::GetWorkingProjectId() const {
    std::lock_guard lock(m_mutex);
    return m_config.workingProjectId;
}

std::wstring CollaborationProjectSettingForPS::GetWorkingDatasetId() const {
    std::lock_guard lock(m_mutex);
    return m_config.workingDatasetId;
}

void CollaborationProjectSettingForPS::AddRecoverSystemTypeRecordId(const std::wstring& id) {
    std::lock_guard lock(m_mutex);
    // Ids keep their order of arrival, duplicates included.
    m_recoverSystemTypeRecordIds.push_back(id);
}

void CollaborationProjectSettingForPS::ClearRecoverSystemTypeRecordIds() {
    std::lock_guard lock(m_mutex);
    m_recoverSystemTypeRecordIds.clear();
}

std::vector<std::wstring> CollaborationProjectSettingForPS::GetRecoverSystemTypeRecordIds() const {
    std::lock_guard lock(m_mutex);
    return m_recoverSystemTypeRecordIds;
}

}  // namespace duvo
