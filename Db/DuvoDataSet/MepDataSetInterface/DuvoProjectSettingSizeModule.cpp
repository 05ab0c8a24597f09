/*
 * Stores the settings of a size module, an optional material it owns and three lists of size rows
 * for pipes, ducts and cables. Setters store what they are given, except that setting the type can
 * also change the discipline, so a discipline that differs from the type's own has to be set
 * afterwards. Rows are appended, removed by index or cleared, and a removal that cannot be done
 * ends in a debug warning. Clone rebuilds the whole state through the setters and add methods of a
 * new object, leaving out only the id.
 */
#include "DuvoProjectSettingSizeModule.h"

#include <new>
#include <utility>

#include "SettingListRows.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {

// Passed along with the warnings raised below. The unnamed namespace lets other source files
// define constants of the same names.
const wchar_t* const kAuthor = L"duvo";
const wchar_t* const kDate = L"2026-12-27";

}  // namespace

// A new module gets a freshly generated id and an empty name; the remaining fields take the
// defaults given in the class.
ProjectSettingSizeModule::ProjectSettingSizeModule() : m_id(tesk::NewIdText()) {}

ProjectSettingSizeModule::~ProjectSettingSizeModule() = default;

tesk::OwnerPtr<IProjectSettingSizeModule> ProjectSettingSizeModule::Create() {
    // With std::nothrow a failed allocation yields a null pointer instead of std::bad_alloc, so
    // the returned owner has to be tested before use.
    return tesk::OwnerPtr<IProjectSettingSizeModule>(new (std::nothrow) ProjectSettingSizeModule());
}

// Returns either a full copy or an empty owner: if the module or its material cannot be created,
// nothing half-filled reaches the caller. The id is not carried over, so the copy counts as a
// separate module until a caller gives it the source's id, as
// ProjectSettingMEPMaterialSerie::Clone does.
tesk::OwnerPtr<IProjectSettingSizeModule> ProjectSettingSizeModule::Clone() const {
    tesk::OwnerPtr<IProjectSettingSizeModule> copy = IProjectSettingSizeModule::Create();
    if (!copy) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSizeModule::Clone", L"retSizeModule为空", kAuthor, kDate);
        return {};
    }
    // SetName takes a non-const reference, which cannot bind to a member inside this const method,
    // so a local copy is passed. The spec type name below needs the same step.
    std::wstring name = m_name;
    copy->SetName(name);
    // The discipline goes after the type, which would otherwise derive its own.
    copy->SetMEPType(m_mepType);
    // Example: for a duct module whose discipline was changed to plumbing, setting the type gives
    // HVAC and this call puts plumbing back.
    copy->SetDisciplineId(m_disciplineId);
    copy->SetCreateTime(m_createTime);
    copy->SetRoughness(m_roughness);
    copy->SetDuctShape(m_ductShape);
    copy->SetCableTrayShape(m_cableTrayShape);
    copy->SetPressureGrade(m_pressureGrade);
    std::wstring specTypeName = m_cableSpecTypeName;
    copy->SetCableSpecTypeName(specTypeName);
    copy->SetCableMaterial(m_cableMaterial);
    copy->SetCableEnvironmentTemperature(m_cableEnvironmentTemperature);

    // Having no material is not an error: the copy then has none either.
    if (m_opMaterial) {
        tesk::OwnerPtr<IProjectSettingMaterial> material = IProjectSettingMaterial::Create();
        if (!material) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingSizeModule::Clone", L"material为空", kAuthor, kDate);
            return {};
        }
        // The copy refers to the same material record, so it carries all of its values:
        // a copy written back must not change the shared record.
        std::wstring materialId = m_opMaterial->GetId();
        material->SetId(materialId);
        std::wstring materialName = m_opMaterial->GetName();
        material->SetName(materialName);
        material->SetMEPType(m_opMaterial->GetMEPType());
        material->SetDisciplineId(m_opMaterial->GetDisciplineId());
        material->SetCreateTime(m_opMaterial->GetCreateTime());
        copy->SetMaterial(std::move(material));
    }

    // Rows are appended in list order, so an index names the same row in the copy as in the
    // source. All three lists are copied whatever the type is.
    for (const ProjectSettingPipeSize& size : m_pipeList) copy->AddPipeSize(size);
    for (const ProjectSettingDuctSize& size : m_ductSizeList) copy->AddDuctSize(size);
    for (const ProjectSettingCableSpec& spec : m_cableSpecList) copy->AddCableSpecification(spec);
    return copy;
}

std::wstring ProjectSettingSizeModule::GetId() const {
    return m_id;
}

void ProjectSettingSizeModule::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring ProjectSettingSizeModule::GetName() const {
    return m_name;
}

void ProjectSettingSizeModule::SetName(std::wstring& name) {
    m_name = name;
}

DuvoProjectSettingMEPObjectType ProjectSettingSizeModule::GetMEPType() const {
    return m_mepType;
}

// Stores the type and, for cable trays, conduits, cables and ducts, overwrites the discipline as
// well. Example: MEPObjectType_Duct followed by MEPObjectType_Pipe leaves the discipline at HVAC,
// because the pipe case takes the default branch.
void ProjectSettingSizeModule::SetMEPType(DuvoProjectSettingMEPObjectType type) {
    m_mepType = type;
    switch (type) {
        case MEPObjectType_CableTray:
        case MEPObjectType_Conduit:
        case MEPObjectType_Cable:
            SetDisciplineId(MEPDiscipline_Electrical);
            break;
        case MEPObjectType_Duct:
            SetDisciplineId(MEPDiscipline_HVAC);
            break;
        default:
            // Pipes serve both HVAC and plumbing: the discipline stays as set.
            break;
    }
}

MEPDisciplineId ProjectSettingSizeModule::GetDisciplineId() const {
    return m_disciplineId;
}

void ProjectSettingSizeModule::SetDisciplineId(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}

std::int64_t ProjectSettingSizeModule::GetCreateTime() const {
    return m_createTime;
}

void ProjectSettingSizeModule::SetCreateTime(std::int64_t createTime) {
    m_createTime = createTime;
}

SectionType ProjectSettingSizeModule::GetDuctShape() const {
    return m_ductShape;
}

void ProjectSettingSizeModule::SetDuctShape(SectionType shape) {
    m_ductShape = shape;
}

// The module keeps ownership. The pointer is null when no material is set and must not be used
// after SetMaterial or the end of the module.
const IProjectSettingMaterial* ProjectSettingSizeModule::GetMaterial() const {
    return m_opMaterial.get();
}

void ProjectSettingSizeModule::SetMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) {
    m_opMaterial = std::move(material);
}

double ProjectSettingSizeModule::GetRoughness() const {
    return m_roughness;
}

void ProjectSettingSizeModule::SetRoughness(double roughness) {
    m_roughness = roughness;
}

void ProjectSettingSizeModule::AddPipeSize(const ProjectSettingPipeSize& size) {
    m_pipeList.push_back(size);
}

// Refers to the live list, not a snapshot: adding, deleting or clearing rows changes it and can
// invalidate iterators and row references taken from it.
const std::vector<ProjectSettingPipeSize>& ProjectSettingSizeModule::GetPipeSizeList() const {
    return m_pipeList;
}

// Removes one row by its zero-based index. EraseListRow picks between the two texts when it cannot
// erase, and a null result means there is nothing to warn about. The caller gets no result, so a
// bad index shows up only as a debug warning.
void ProjectSettingSizeModule::DeletePipeSize(int row) {
    if (const wchar_t* problem =
            EraseListRow(m_pipeList, row, L"m_pipeList is empty", L"index row exceeds m_pipeList")) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSizeModule::DeletePipeSize", problem, kAuthor, kDate);
    }
}

void ProjectSettingSizeModule::ClearPipeSizes() {
    m_pipeList.clear();
}

void ProjectSettingSizeModule::AddDuctSize(const ProjectSettingDuctSize& size) {
    m_ductSizeList.push_back(size);
}

const std::vector<ProjectSettingDuctSize>& ProjectSettingSizeModule::GetDuctSizeList() const {
    return m_ductSizeList;
}

void ProjectSettingSizeModule::DeleteDuctSize(int row) {
    if (const wchar_t* problem =
            EraseListRow(m_ductSizeList, row, L"m_ductSizeList is empty", L"index row exceeds m_ductSizeList")) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSizeModule::DeleteDuctSize", problem, kAuthor, kDate);
    }
}

void ProjectSettingSizeModule::ClearDuctSize() {
    m_ductSizeList.clear();
}

std::wstring ProjectSettingSizeModule::GetCableSpecTypeName() const {
    return m_cableSpecTypeName;
}

void ProjectSettingSizeModule::SetCableSpecTypeName(std::wstring& name) {
    m_cableSpecTypeName = name;
}

void ProjectSettingSizeModule::AddCableSpecification(const ProjectSettingCableSpec& spec) {
    m_cableSpecList.push_back(spec);
}

const std::vector<ProjectSettingCableSpec>& ProjectSettingSizeModule::GetCableSpecificationList() const {
    return m_cableSpecList;
}

// Maps area to current for the rows at the module's environment temperature; the result is empty
// when no row matches. Keys are text and sort as text, so "10" comes before "2.5".
std::map<std::wstring, int> ProjectSettingSizeModule::GetCableSpecificationListOfCurrentTemperature() const {
    std::map<std::wstring, int> currents;
    for (const ProjectSettingCableSpec& spec : m_cableSpecList) {
        // Rows hold the temperature as an integer, so the enum's numeric value is compared. Only
        // an exact match counts; nothing is interpolated between temperatures.
        if (spec.temperature == static_cast<std::int32_t>(m_cableEnvironmentTemperature)) {
            // emplace keeps the first entry for a key: with matching rows ("2.5", 20) and then
            // ("2.5", 25), the map holds 20.
            currents.emplace(spec.area, spec.current);
        }
    }
    return currents;
}

void ProjectSettingSizeModule::DeleteCableSpecification(int row) {
    if (const wchar_t* problem =
            EraseListRow(m_cableSpecList, row, L"m_cableSpecList is empty", L"index row exceeds m_cableSpecList")) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingSizeModule::DeleteCableSpecification", problem, kAuthor, kDate);
    }
}

void ProjectSettingSizeModule::ClearCableSpecifications() {
    m_cableSpecList.clear();
}

CableMaterial ProjectSettingSizeModule::GetCableMaterial() const {
    return m_cableMaterial;
}

void ProjectSettingSizeModule::SetCableMaterial(CableMaterial material) {
    m_cableMaterial = material;
}

EnvironmentTemperature ProjectSettingSizeModule::GetCableEnvironmentTemperature() const {
    return m_cableEnvironmentTemperature;
}

// Changes which rows GetCableSpecificationListOfCurrentTemperature picks; the stored rows stay as
// they are.
void ProjectSettingSizeModule::SetCableEnvironmentTemperature(EnvironmentTemperature temperature) {
    m_cableEnvironmentTemperature = temperature;
}

PressureGrade ProjectSettingSizeModule::GetPressureGrade() const {
    return m_pressureGrade;
}

void ProjectSettingSizeModule::SetPressureGrade(PressureGrade grade) {
    m_pressureGrade = grade;
}

CableTrayShape ProjectSettingSizeModule::GetCableTrayShape() const {
    return m_cableTrayShape;
}

void ProjectSettingSizeModule::SetCableTrayShape(CableTrayShape shape) {
    m_cableTrayShape = shape;
}

}  // namespace duvo
