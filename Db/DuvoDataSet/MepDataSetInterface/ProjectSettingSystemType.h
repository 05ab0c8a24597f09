/*
 * Declares the concrete object behind the system type interface, made through Create and then
 * filled through its setters. It owns the material series and size modules added to it and hands
 * them out as const pointers without ownership. Such a pointer is good only until its entry is
 * deleted, the collection is cleared or the object is destroyed.
 */
#pragma once
// System type entity: one building-services system of a project.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ProjectSettingSystemType : public IProjectSettingSystemType {
public:
    ProjectSettingSystemType();
    ~ProjectSettingSystemType() override;
    // The collections hold owning handles, so a copy would need a clone of each entry. Deleting
    // the copy operations also suppresses the implicit moves, so an object stays at its address.
    ProjectSettingSystemType(const ProjectSettingSystemType&) = delete;
    ProjectSettingSystemType& operator=(const ProjectSettingSystemType&) = delete;

    static tesk::OwnerPtr<IProjectSettingSystemType> Create();

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetName() const override;
    void SetName(std::wstring& name) override;
    std::wstring GetDescription() const override;
    void SetDescription(std::wstring& description) override;
    std::wstring GetCode() const override;
    void SetCode(std::wstring& code) override;
    std::int64_t GetCreateTime() const override;
    void SetCreateTime(std::int64_t createTime) override;
    MEPDisciplineId GetDisciplineId() const override;
    void SetDisciplineId(MEPDisciplineId discipline) override;
    DuvoProjectSettingMEPObjectType GetMEPType() const override;
    void SetMEPType(DuvoProjectSettingMEPObjectType type) override;
    MEPSystemClassification GetClassification() const override;
    void SetClassification(MEPSystemClassification classification) override;

    void AddSystemMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) override;
    void DeleteSystemMaterialSerie(int row) override;
    void ClearMaterialSerie() override;
    std::vector<const IProjectSettingMEPMaterialSerie*> GetSystemMaterialSerieList() const override;

    void AddCableSpecType(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) override;
    void DeleteCableSpecType(std::wstring name) override;
    void ClearCableSpecTypeList() override;
    std::map<std::wstring, const IProjectSettingSizeModule*> GetCableSpecTypeList() const override;

private:
    // Filled by the constructor, unlike the other texts, which start empty.
    std::wstring m_id;
    std::wstring m_name;
    std::wstring m_description;
    std::wstring m_code;
    // The constructor sets only the id, so this number and the enumerations below need their
    // initializers; without them they would be indeterminate until set.
    std::int64_t m_createTime = 0;
    DuvoProjectSettingMEPObjectType m_mepType = MEPObjectType_Pipe;
    MEPDisciplineId m_disciplineId = MEPDiscipline_Plumbing;
    MEPSystemClassification m_classification = MEPSystemClassification_SystemTypeDefault;
    // The position is the row that DeleteSystemMaterialSerie takes; erasing a row moves the later
    // ones down by one.
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> m_SystemMaterialSerieList;
    // Keyed by the cable-spec type name the module had when it was added.
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingSizeModule>> m_cableSpecTypeList;
};

}  // namespace duvo
