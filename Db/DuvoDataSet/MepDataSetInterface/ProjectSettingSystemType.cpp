/*
 * Keeps one system type in memory: plain values that the setters overwrite, a row-ordered list of
 * material series and a map of size modules keyed by name. Ownership of the entries comes in
 * through the two Add methods and ends with a Delete or Clear call or with the object itself. The
 * list getters build fresh containers of raw pointers, so changing a returned container does not
 * touch the stored one. The Add and Delete methods return no status, so refused input shows up
 * only as a debug warning, if at all.
 */
#include "ProjectSettingSystemType.h"

#include <new>
#include <utility>

#include "SettingListRows.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {
const wchar_t* const kAuthor = L"duvo";
const wchar_t* const kDate = L"2026-12-27";
}  // namespace

ProjectSettingSystemType::ProjectSettingSystemType() : m_id(tesk::NewIdText()) {}

ProjectSettingSystemType::~ProjectSettingSystemType() = default;

tesk::OwnerPtr<IProjectSettingSystemType> ProjectSettingSystemType::Create() {
    // With nothrow a failed allocation gives an empty handle instead of an exception, so callers
    // must test the result before using it.
    return tesk::OwnerPtr<IProjectSettingSystemType>(new (std::nothrow) ProjectSettingSystemType());
}

std::wstring ProjectSettingSystemType::GetId() const {
    return m_id;
}

void ProjectSettingSystemType::SetId(std::wstring& id) {
    // Copied, not moved: the parameter is a non-const reference, yet the caller's string keeps its
    // text.
    m_id = id;
}

std::wstring ProjectSettingSystemType::GetName() const {
    return m_name;
}

void ProjectSettingSystemType::SetName(std::wstring& name) {
    m_name = name;
}

std::wstring ProjectSettingSystemType::GetDescription() const {
    return m_description;
}

void ProjectSettingSystemType::SetDescription(std::wstring& description) {
    m_description = description;
}

std::wstring ProjectSettingSystemType::GetCode() const {
    return m_code;
}

void ProjectSettingSystemType::SetCode(std::wstring& code) {
    m_code = code;
}

std::int64_t ProjectSettingSystemType::GetCreateTime() const {
    return m_createTime;
}

void ProjectSettingSystemType::SetCreateTime(std::int64_t createTime) {
    m_createTime = createTime;
}

MEPDisciplineId ProjectSettingSystemType::GetDisciplineId() const {
    return m_disciplineId;
}

void ProjectSettingSystemType::SetDisciplineId(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}

DuvoProjectSettingMEPObjectType ProjectSettingSystemType::GetMEPType() const {
    return m_mepType;
}

void ProjectSettingSystemType::SetMEPType(DuvoProjectSettingMEPObjectType type) {
    m_mepType = type;
}

MEPSystemClassification ProjectSettingSystemType::GetClassification() const {
    return m_classification;
}

void ProjectSettingSystemType::SetClassification(MEPSystemClassification classification) {
    m_classification = classification;
}

void ProjectSettingSystemType::AddSystemMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) {
    // The caller's handle is moved from, so ownership passes to the list here. A null serie is not
    // turned away: it takes up a row, and the getter skips it.
    m_SystemMaterialSerieList.push_back(std::move(serie));
}

// The row counts stored entries, null ones included. With A, null, B stored, B is row 2 although
// it is item 1 of the vector the getter returns.
void ProjectSettingSystemType::DeleteSystemMaterialSerie(int row) {
    if (const wchar_t* problem = EraseListRow(m_SystemMaterialSerieList, row, L"m_SystemMaterialSerieList is empty",
                                              L"index row exceeds m_SystemMaterialSerieList")) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSystemType::DeleteSystemMaterialSerie", problem, kAuthor, kDate);
    }
}

void ProjectSettingSystemType::ClearMaterialSerie() {
    m_SystemMaterialSerieList.clear();
}

std::vector<const IProjectSettingMEPMaterialSerie*> ProjectSettingSystemType::GetSystemMaterialSerieList() const {
    std::vector<const IProjectSettingMEPMaterialSerie*> series;
    series.reserve(m_SystemMaterialSerieList.size());
    for (const tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie : m_SystemMaterialSerieList) {
        if (!serie) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingSystemType::GetSystemMaterialSerieList",
                            L"m_SystemMaterialSerieList[i]为空", kAuthor, kDate);
            continue;
        }
        series.push_back(serie.get());
    }
    return series;
}

void ProjectSettingSystemType::AddCableSpecType(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) {
    // The map key is read from the module itself, so a null one has to be turned away before the
    // insertion.
    if (!sizeModule) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSystemType::AddCableSpecType", L"cableSizeModule为空", kAuthor, kDate);
        return;
    }
    // A name already present keeps its module; the given one is dropped with the handle.
    m_cableSpecTypeList.try_emplace(sizeModule->GetCableSpecTypeName(), std::move(sizeModule));
}

// The name is matched against the key from the time of adding. A module added as "A" and renamed
// to "B" is listed under "B" but erased with "A"; an unknown name changes nothing and raises no
// warning.
void ProjectSettingSystemType::DeleteCableSpecType(std::wstring name) {
    m_cableSpecTypeList.erase(name);
}

void ProjectSettingSystemType::ClearCableSpecTypeList() {
    m_cableSpecTypeList.clear();
}

std::map<std::wstring, const IProjectSettingSizeModule*> ProjectSettingSystemType::GetCableSpecTypeList() const {
    // Renaming can make two modules share a name, and emplace then keeps the first in key order:
    // with keys "A" and "B" and the "A" module renamed to "B", the result has one entry, the
    // module stored under "A".
    std::map<std::wstring, const IProjectSettingSizeModule*> modules;
    for (const auto& [key, sizeModule] : m_cableSpecTypeList) {
        if (!sizeModule) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingSystemType::GetCableSpecTypeList", L"pSize为空", kAuthor, kDate);
            continue;
        }
        // A module renamed after it was added is reported under its present name.
        modules.emplace(sizeModule->GetCableSpecTypeName(), sizeModule.get());
    }
    return modules;
}

}  // namespace duvo
