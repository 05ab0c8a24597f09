#pragma once
// The size table of one kind of run, with its material and the parameters of the kind.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "IProjectSettingMaterial.h"
#include "ProjectSettingSizeRecords.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IProjectSettingSizeModule {
public:
    virtual ~IProjectSettingSizeModule() = default;

    // A deep copy with a fresh id; empty when no object could be made.
    virtual tesk::OwnerPtr<IProjectSettingSizeModule> Clone() const = 0;

    virtual std::wstring GetId() const = 0;
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetName() const = 0;
    virtual void SetName(std::wstring& name) = 0;
    virtual DuvoProjectSettingMEPObjectType GetMEPType() const = 0;
    // Also moves the discipline to the one the type belongs to (ducts HVAC; trays,
    // conduits and cables electrical).
    virtual void SetMEPType(DuvoProjectSettingMEPObjectType type) = 0;
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    virtual void SetDisciplineId(MEPDisciplineId discipline) = 0;
    virtual std::int64_t GetCreateTime() const = 0;
    virtual void SetCreateTime(std::int64_t createTime) = 0;
    virtual SectionType GetDuctShape() const = 0;
    virtual void SetDuctShape(SectionType shape) = 0;
    // Null when no material is held.
    virtual const IProjectSettingMaterial* GetMaterial() const = 0;
    virtual void SetMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) = 0;
    virtual double GetRoughness() const = 0;
    virtual void SetRoughness(double roughness) = 0;

    virtual void AddPipeSize(const ProjectSettingPipeSize& size) = 0;
    virtual const std::vector<ProjectSettingPipeSize>& GetPipeSizeList() const = 0;
    virtual void DeletePipeSize(int row) = 0;
    virtual void ClearPipeSizes() = 0;
    virtual void AddDuctSize(const ProjectSettingDuctSize& size) = 0;
    virtual const std::vector<ProjectSettingDuctSize>& GetDuctSizeList() const = 0;
    virtual void DeleteDuctSize(int row) = 0;
    virtual void ClearDuctSize() = 0;

    virtual std::wstring GetCableSpecTypeName() const = 0;
    virtual void SetCableSpecTypeName(std::wstring& name) = 0;
    virtual void AddCableSpecification(const ProjectSettingCableSpec& spec) = 0;
    virtual const std::vector<ProjectSettingCableSpec>& GetCableSpecificationList() const = 0;
    // Area -> current of the cable sizes at the module's environment temperature;
    // the first cable size of an area wins.
    virtual std::map<std::wstring, int> GetCableSpecificationListOfCurrentTemperature() const = 0;
    virtual void DeleteCableSpecification(int row) = 0;
    virtual void ClearCableSpecifications() = 0;
    virtual CableMaterial GetCableMaterial() const = 0;
    virtual void SetCableMaterial(CableMaterial material) = 0;
    virtual EnvironmentTemperature GetCableEnvironmentTemperature() const = 0;
    virtual void SetCableEnvironmentTemperature(EnvironmentTemperature temperature) = 0;
    virtual PressureGrade GetPressureGrade() const = 0;
    virtual void SetPressureGrade(PressureGrade grade) = 0;
    virtual CableTrayShape GetCableTrayShape() const = 0;
    virtual void SetCableTrayShape(CableTrayShape shape) = 0;

    // A new module in its default state, made by the published factory; empty while
    // no factory is published.
    static tesk::OwnerPtr<IProjectSettingSizeModule> Create();

protected:
    IProjectSettingSizeModule() = default;
    IProjectSettingSizeModule(const IProjectSettingSizeModule&) = default;
    IProjectSettingSizeModule& operator=(const IProjectSettingSizeModule&) = default;
};

}  // namespace duvo
