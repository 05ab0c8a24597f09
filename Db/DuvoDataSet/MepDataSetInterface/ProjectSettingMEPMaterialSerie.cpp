/*
 * Ties a material serie to the three objects it owns, each of them optional: a group, a size
 * module and a connection serie. Shapes are not stored here but read from the size module on
 * request. Clone copies the plain fields and then each owned object, restoring the ids of the
 * group and size module but not that of the connection serie, and gives up as a whole if one copy
 * fails. A second, smaller class holds a serie id next to one owned material serie.
 */
#include "ProjectSettingMEPMaterialSerie.h"

#include <new>
#include <utility>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {
const wchar_t* const kAuthor = L"duvo";
const wchar_t* const kDate = L"2026-12-27";
}  // namespace

// The size range, types and discipline start from the defaults in the class; the three owned
// objects start out empty.
ProjectSettingMEPMaterialSerie::ProjectSettingMEPMaterialSerie() : m_id(tesk::NewIdText()) {}

ProjectSettingMEPMaterialSerie::~ProjectSettingMEPMaterialSerie() = default;

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> ProjectSettingMEPMaterialSerie::Create() {
    return tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>(new (std::nothrow) ProjectSettingMEPMaterialSerie());
}

// The new serie keeps the id generated for it, so it is a different serie with the same content.
// Any failed step returns an empty owner.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> ProjectSettingMEPMaterialSerie::Clone() const {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> copy = IProjectSettingMEPMaterialSerie::Create();
    if (!copy) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingMEPMaterialSerie::Clone", L"retSerie为空", kAuthor, kDate);
        return {};
    }
    std::wstring name = m_name;
    copy->SetName(name);
    // The setter in this class only stores the type, unlike the one in ProjectSettingSizeModule,
    // so the later SetDisciplineId call does not depend on this order.
    copy->SetMEPType(m_mepType);
    copy->SetMinSize(m_minSize);
    copy->SetMaxSize(m_maxSize);
    copy->SetCreateTime(m_createTime);
    copy->SetJunctionType(m_junctionType);
    copy->SetDisciplineId(m_disciplineId);

    // The group and the size module are shared settings: their copies keep the ids
    // the serie refers to.
    if (m_opSerieGroup) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = m_opSerieGroup->Clone();
        if (!group) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingMEPMaterialSerie::Clone", L"group为空", kAuthor, kDate);
            return {};
        }
        // Clone leaves the group with a new id, so the source's id is written over it. Example: a
        // group with id "g1" is cloned under a generated id and is "g1" again after SetId. Without
        // this the copied serie would refer to a group that exists nowhere else.
        std::wstring groupId = m_opSerieGroup->GetId();
        group->SetId(groupId);
        copy->SetSerieGroup(std::move(group));
    }
    if (m_opSizeModule) {
        tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule = m_opSizeModule->Clone();
        if (!sizeModule) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingMEPMaterialSerie::Clone", L"sizeModule为空", kAuthor, kDate);
            return {};
        }
        std::wstring sizeModuleId = m_opSizeModule->GetId();
        sizeModule->SetId(sizeModuleId);
        // Passed without std::move because SetSizeModule takes a non-const reference and moves
        // from it itself; SetSerieGroup above takes its owner by value.
        copy->SetSizeModule(sizeModule);
    }
    // The connection serie belongs to this serie alone and so gets a new id. A copy
    // that cannot be made fails the clone rather than dropping the fittings.
    if (m_opConnectionSerie) {
        tesk::OwnerPtr<IProjectSettingConnectionSerie> connectionSerie = m_opConnectionSerie->Clone();
        if (!connectionSerie) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingMEPMaterialSerie::Clone", L"connectionSerie为空", kAuthor, kDate);
            return {};
        }
        copy->SetConnectionSerie(connectionSerie);
    }
    return copy;
}

std::wstring ProjectSettingMEPMaterialSerie::GetId() const {
    return m_id;
}

void ProjectSettingMEPMaterialSerie::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring ProjectSettingMEPMaterialSerie::GetName() const {
    return m_name;
}

void ProjectSettingMEPMaterialSerie::SetName(std::wstring& name) {
    m_name = name;
}

const IProjectSettingMEPMaterialSerieGroup* ProjectSettingMEPMaterialSerie::GetSerieGroup() const {
    return m_opSerieGroup.get();
}

void ProjectSettingMEPMaterialSerie::SetSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) {
    m_opSerieGroup = std::move(group);
}

// Depends on the size module being set: without one the answer is CableTrayShape_None, which
// differs from the trough default of a new size module.
CableTrayShape ProjectSettingMEPMaterialSerie::GetTrayShape() const {
    const IProjectSettingSizeModule* sizeModule = GetSizeModule();
    return sizeModule ? sizeModule->GetCableTrayShape() : CableTrayShape_None;
}

// Follows the size module in the same way, with SectionType_None when there is none.
SectionType ProjectSettingMEPMaterialSerie::GetDuctShape() const {
    const IProjectSettingSizeModule* sizeModule = GetSizeModule();
    return sizeModule ? sizeModule->GetDuctShape() : SectionType_None;
}

PreferredJunctionType ProjectSettingMEPMaterialSerie::GetJunctionType() const {
    return m_junctionType;
}

void ProjectSettingMEPMaterialSerie::SetJunctionType(PreferredJunctionType type) {
    m_junctionType = type;
}

DuvoProjectSettingMEPObjectType ProjectSettingMEPMaterialSerie::GetMEPType() const {
    return m_mepType;
}

void ProjectSettingMEPMaterialSerie::SetMEPType(DuvoProjectSettingMEPObjectType type) {
    m_mepType = type;
}

MEPDisciplineId ProjectSettingMEPMaterialSerie::GetDisciplineId() const {
    return m_disciplineId;
}

void ProjectSettingMEPMaterialSerie::SetDisciplineId(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}

std::int64_t ProjectSettingMEPMaterialSerie::GetCreateTime() const {
    return m_createTime;
}

void ProjectSettingMEPMaterialSerie::SetCreateTime(std::int64_t createTime) {
    m_createTime = createTime;
}

const IProjectSettingSizeModule* ProjectSettingMEPMaterialSerie::GetSizeModule() const {
    return m_opSizeModule.get();
}

// Empties the caller's owner into this serie and drops the previous size module, so pointers from
// GetSizeModule are invalid afterwards and GetTrayShape and GetDuctShape answer from the new one.
void ProjectSettingMEPMaterialSerie::SetSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule>& sizeModule) {
    m_opSizeModule = std::move(sizeModule);
}

double ProjectSettingMEPMaterialSerie::GetMinSize() const {
    return m_minSize;
}

void ProjectSettingMEPMaterialSerie::SetMinSize(double size) {
    m_minSize = size;
}

double ProjectSettingMEPMaterialSerie::GetMaxSize() const {
    return m_maxSize;
}

void ProjectSettingMEPMaterialSerie::SetMaxSize(double size) {
    m_maxSize = size;
}

// Does nothing when no connection serie is set, so it has to come after SetConnectionSerie. It
// also lets a caller give a cloned connection serie the id of its source.
void ProjectSettingMEPMaterialSerie::SetConnectionSerieId(std::wstring& id) {
    if (m_opConnectionSerie) m_opConnectionSerie->SetId(id);
}

// Gives the caller an independent copy with its own id. An empty result can mean that there is no
// connection serie or that cloning failed; GetConnectionSerie tells the two apart.
tesk::OwnerPtr<IProjectSettingConnectionSerie> ProjectSettingMEPMaterialSerie::CloneConnectionSerie() const {
    if (!m_opConnectionSerie) return {};
    return m_opConnectionSerie->Clone();
}

const IProjectSettingConnectionSerie* ProjectSettingMEPMaterialSerie::GetConnectionSerie() const {
    return m_opConnectionSerie.get();
}

// Takes ownership out of the caller's variable. The connection serie keeps the id it arrives with.
void ProjectSettingMEPMaterialSerie::SetConnectionSerie(
    tesk::OwnerPtr<IProjectSettingConnectionSerie>& connectionSerie) {
    m_opConnectionSerie = std::move(connectionSerie);
}

// Starts with a generated serie id and no material serie, so GetMEPMaterialSerie returns null
// until one is set.
ProjectSettingSystemMaterialSerie::ProjectSettingSystemMaterialSerie() : m_serieId(tesk::NewIdText()) {}

ProjectSettingSystemMaterialSerie::~ProjectSettingSystemMaterialSerie() = default;

tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> ProjectSettingSystemMaterialSerie::Create() {
    return tesk::OwnerPtr<IProjectSettingSystemMaterialSerie>(new (std::nothrow) ProjectSettingSystemMaterialSerie());
}

std::wstring ProjectSettingSystemMaterialSerie::GetSerieId() const {
    return m_serieId;
}

// Changes only the id held here; the owned material serie keeps its own.
void ProjectSettingSystemMaterialSerie::SetSerieId(std::wstring& id) {
    m_serieId = id;
}

const IProjectSettingMEPMaterialSerie* ProjectSettingSystemMaterialSerie::GetMEPMaterialSerie() const {
    return m_opMEPMaterialSerie.get();
}

// Replaces the owned serie and ends the use of earlier pointers to it. The stored serie id is not
// updated from the new serie, so a caller that wants them equal sets both.
void ProjectSettingSystemMaterialSerie::SetMEPMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) {
    m_opMEPMaterialSerie = std::move(serie);
}

}  // namespace duvo
