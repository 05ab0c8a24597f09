/*
 * Implements a material record with two ways of duplicating it: the copy constructor keeps the id,
 * while Clone yields a separate material under a new id. Clone works through the interface's
 * factory and setters, so a new field has to be added there by hand, whereas the default copy
 * operations pick it up by themselves.
 */
#include "DuvoProjectSettingMaterial.h"

#include <new>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {
// The non-throwing new turns a failed allocation of the object into an empty handle, so callers
// have to test the result.
tesk::OwnerPtr<IProjectSettingMaterial> ProjectSettingMaterial::Create() {
    return tesk::OwnerPtr<IProjectSettingMaterial>(new (std::nothrow) ProjectSettingMaterial());
}

ProjectSettingMaterial::ProjectSettingMaterial() : m_id(tesk::NewIdText()) {}

ProjectSettingMaterial::ProjectSettingMaterial(const ProjectSettingMaterial& other) = default;
ProjectSettingMaterial& ProjectSettingMaterial::operator=(const ProjectSettingMaterial& other) = default;
ProjectSettingMaterial::~ProjectSettingMaterial() = default;

tesk::OwnerPtr<IProjectSettingMaterial> ProjectSettingMaterial::Clone() const {
    // The copy comes from the published factory, so it is made by the loaded add-in,
    // and keeps the fresh id that its constructor gave it.
    tesk::OwnerPtr<IProjectSettingMaterial> copy = IProjectSettingMaterial::Create();
    if (!copy) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingMaterial::Clone", L"retMaterial为空", L"duvo", L"2026-12-27");
        return {};
    }
    // All fields but the id are carried over, the creation time included, so a clone is not dated
    // anew.
    copy->SetMEPType(m_mepType);
    copy->SetDisciplineId(m_disciplineId);
    // SetName takes a non-const reference, to which the member cannot bind in a const method,
    // hence the local copy.
    std::wstring name = m_name;
    copy->SetName(name);
    copy->SetCreateTime(m_createTime);
    return copy;
}

std::wstring ProjectSettingMaterial::GetId() const {
    return m_id;
}
void ProjectSettingMaterial::SetId(std::wstring& id) {
    m_id = id;
}
std::wstring ProjectSettingMaterial::GetName() const {
    return m_name;
}
void ProjectSettingMaterial::SetName(std::wstring& name) {
    m_name = name;
}
DuvoProjectSettingMEPObjectType ProjectSettingMaterial::GetMEPType() const {
    return m_mepType;
}
void ProjectSettingMaterial::SetMEPType(DuvoProjectSettingMEPObjectType type) {
    m_mepType = type;
}
MEPDisciplineId ProjectSettingMaterial::GetDisciplineId() const {
    return m_disciplineId;
}
void ProjectSettingMaterial::SetDisciplineId(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}
std::int64_t ProjectSettingMaterial::GetCreateTime() const {
    return m_createTime;
}
void ProjectSettingMaterial::SetCreateTime(std::int64_t createTime) {
    m_createTime = createTime;
}

}  // namespace duvo
