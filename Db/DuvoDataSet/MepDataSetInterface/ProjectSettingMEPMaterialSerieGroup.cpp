/*
 * Implements a plain record that groups material series: an id, a name, a type, a discipline and a
 * creation time, with no link back to the series themselves. Creating one generates an id, and
 * Clone carries over everything except that id. A material serie owns its own copy of a group, so
 * two copies stand for the same group only when their ids are equal, and whoever clones a group
 * for that use has to restore the id.
 */
#include "ProjectSettingMEPMaterialSerieGroup.h"

#include <new>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> ProjectSettingMEPMaterialSerieGroup::Create() {
    // Yields an empty owner when memory runs out, which Clone reports as a warning.
    return tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>(new (std::nothrow)
                                                                    ProjectSettingMEPMaterialSerieGroup());
}

ProjectSettingMEPMaterialSerieGroup::ProjectSettingMEPMaterialSerieGroup() : m_id(tesk::NewIdText()) {}
ProjectSettingMEPMaterialSerieGroup::~ProjectSettingMEPMaterialSerieGroup() = default;

// Returns an empty owner on failure. The copy has a new id; ProjectSettingMEPMaterialSerie::Clone
// sets the source's id on it afterwards.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> ProjectSettingMEPMaterialSerieGroup::Clone() const {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> copy = IProjectSettingMEPMaterialSerieGroup::Create();
    if (!copy) {
        // Serie-group warnings carry the MEP material serie's source name, like the
        // serie's own warnings.
        tesk::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(L"ProjectSettingMEPMaterialSerie.cpp", __LINE__,
                                                                  L"duvo::ProjectSettingMEPMaterialSerieGroup::Clone",
                                                                  L"retGroup为空", L"duvo", L"2026-12-27");
        return {};
    }
    std::wstring name = m_name;
    copy->SetName(name);
    copy->SetMEPType(m_mepType);
    copy->SetDisciplineId(m_disciplineId);
    copy->SetCreateTime(m_createTime);
    return copy;
}

std::wstring ProjectSettingMEPMaterialSerieGroup::GetId() const {
    return m_id;
}
// Replaces the generated id without checking whether another group already uses it.
void ProjectSettingMEPMaterialSerieGroup::SetId(std::wstring& id) {
    m_id = id;
}
std::wstring ProjectSettingMEPMaterialSerieGroup::GetName() const {
    return m_name;
}
void ProjectSettingMEPMaterialSerieGroup::SetName(std::wstring& name) {
    m_name = name;
}
DuvoProjectSettingMEPObjectType ProjectSettingMEPMaterialSerieGroup::GetMEPType() const {
    return m_mepType;
}
// Leaves the discipline alone, unlike ProjectSettingSizeModule::SetMEPType, so the two setters can
// be called in either order.
void ProjectSettingMEPMaterialSerieGroup::SetMEPType(DuvoProjectSettingMEPObjectType type) {
    m_mepType = type;
}
MEPDisciplineId ProjectSettingMEPMaterialSerieGroup::GetDisciplineId() const {
    return m_disciplineId;
}
void ProjectSettingMEPMaterialSerieGroup::SetDisciplineId(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}
std::int64_t ProjectSettingMEPMaterialSerieGroup::GetCreateTime() const {
    return m_createTime;
}
void ProjectSettingMEPMaterialSerieGroup::SetCreateTime(std::int64_t createTime) {
    m_createTime = createTime;
}

}  // namespace duvo
