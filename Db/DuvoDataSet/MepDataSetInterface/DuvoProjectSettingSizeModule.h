/*
 * Declares the size module as one object for every kind of run: pipe, duct and cable data sit side
 * by side, and the type field tells which kind the module stands for. Callers obtain an instance
 * from Create, fill it through the setters and add methods, and read it back through the
 * interface. The material is owned by the module and lent out as a const pointer, while the row
 * lists are lent out as const references.
 */
#pragma once
// Size module entity: the size table of one kind of run. The size records it holds
// (ProjectSettingPipeSize, ProjectSettingDuctSize, ProjectSettingCableSpec) come with
// the host interface.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "ProjectSettingSizeRecords.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ProjectSettingSizeModule : public IProjectSettingSizeModule {
public:
    ProjectSettingSizeModule();
    ~ProjectSettingSizeModule() override;
    // Copying is disabled so that two modules cannot end up with the same id by accident; Clone is
    // the way to duplicate one.
    ProjectSettingSizeModule(const ProjectSettingSizeModule&) = delete;
    ProjectSettingSizeModule& operator=(const ProjectSettingSizeModule&) = delete;

    static tesk::OwnerPtr<IProjectSettingSizeModule> Create();

    // The caller owns the result and has to check it for null.
    tesk::OwnerPtr<IProjectSettingSizeModule> Clone() const override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetName() const override;
    void SetName(std::wstring& name) override;
    DuvoProjectSettingMEPObjectType GetMEPType() const override;
    // May also change the discipline, so call it before SetDisciplineId.
    void SetMEPType(DuvoProjectSettingMEPObjectType type) override;
    MEPDisciplineId GetDisciplineId() const override;
    void SetDisciplineId(MEPDisciplineId discipline) override;
    std::int64_t GetCreateTime() const override;
    void SetCreateTime(std::int64_t createTime) override;
    SectionType GetDuctShape() const override;
    void SetDuctShape(SectionType shape) override;
    const IProjectSettingMaterial* GetMaterial() const override;
    // Takes over the material and replaces the earlier one, which ends the use of pointers got
    // from GetMaterial. An empty owner removes the material.
    void SetMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) override;
    double GetRoughness() const override;
    void SetRoughness(double roughness) override;

    void AddPipeSize(const ProjectSettingPipeSize& size) override;
    const std::vector<ProjectSettingPipeSize>& GetPipeSizeList() const override;
    void DeletePipeSize(int row) override;
    void ClearPipeSizes() override;
    void AddDuctSize(const ProjectSettingDuctSize& size) override;
    const std::vector<ProjectSettingDuctSize>& GetDuctSizeList() const override;
    void DeleteDuctSize(int row) override;
    void ClearDuctSize() override;

    std::wstring GetCableSpecTypeName() const override;
    void SetCableSpecTypeName(std::wstring& name) override;
    void AddCableSpecification(const ProjectSettingCableSpec& spec) override;
    const std::vector<ProjectSettingCableSpec>& GetCableSpecificationList() const override;
    // Built anew on each call, so the map stays valid when the rows or the temperature change
    // later, but does not follow them.
    std::map<std::wstring, int> GetCableSpecificationListOfCurrentTemperature() const override;
    void DeleteCableSpecification(int row) override;
    void ClearCableSpecifications() override;
    CableMaterial GetCableMaterial() const override;
    void SetCableMaterial(CableMaterial material) override;
    EnvironmentTemperature GetCableEnvironmentTemperature() const override;
    void SetCableEnvironmentTemperature(EnvironmentTemperature temperature) override;
    PressureGrade GetPressureGrade() const override;
    void SetPressureGrade(PressureGrade grade) override;
    CableTrayShape GetCableTrayShape() const override;
    void SetCableTrayShape(CableTrayShape shape) override;

private:
    // Generated on construction; SetId replaces it when the module has to stand for an existing
    // record.
    std::wstring m_id;
    std::wstring m_name;
    DuvoProjectSettingMEPObjectType m_mepType = MEPObjectType_Pipe;
    // Starts as none because the default type is pipe, for which SetMEPType does not derive a
    // discipline either.
    MEPDisciplineId m_disciplineId = MEPDiscipline_None;
    std::int64_t m_createTime = 0;
    double m_roughness = 0.0;
    SectionType m_ductShape = SectionType_Round;
    CableTrayShape m_cableTrayShape = CableTrayShape_Trough;
    PressureGrade m_pressureGrade = PressureGrade_Medium;
    std::wstring m_cableSpecTypeName;
    CableMaterial m_cableMaterial = CableMaterial_Copper;
    // Selects the cable rows returned by GetCableSpecificationListOfCurrentTemperature.
    EnvironmentTemperature m_cableEnvironmentTemperature = EnvironmentTemperature_30;
    // Null until a material is set.
    tesk::OwnerPtr<IProjectSettingMaterial> m_opMaterial;
    // The three lists are independent of each other and of m_mepType: changing the type neither
    // clears nor converts rows.
    std::vector<ProjectSettingPipeSize> m_pipeList;
    std::vector<ProjectSettingDuctSize> m_ductSizeList;
    std::vector<ProjectSettingCableSpec> m_cableSpecList;
};

}  // namespace duvo
