#pragma once
// One building-services system: its classification, the MEP material series its runs
// may use and, for electrical systems, cable size modules by cable-spec type name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IProjectSettingSystemType {
public:
    virtual ~IProjectSettingSystemType() = default;

    virtual std::wstring GetId() const = 0;
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetName() const = 0;
    virtual void SetName(std::wstring& name) = 0;
    virtual std::wstring GetDescription() const = 0;
    virtual void SetDescription(std::wstring& description) = 0;
    virtual std::wstring GetCode() const = 0;
    virtual void SetCode(std::wstring& code) = 0;
    virtual std::int64_t GetCreateTime() const = 0;
    virtual void SetCreateTime(std::int64_t createTime) = 0;
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    virtual void SetDisciplineId(MEPDisciplineId discipline) = 0;
    virtual DuvoProjectSettingMEPObjectType GetMEPType() const = 0;
    virtual void SetMEPType(DuvoProjectSettingMEPObjectType type) = 0;
    virtual MEPSystemClassification GetClassification() const = 0;
    virtual void SetClassification(MEPSystemClassification classification) = 0;

    // Takes the serie over (the caller's handle is empty afterwards).
    virtual void AddSystemMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) = 0;
    virtual void DeleteSystemMaterialSerie(int row) = 0;
    virtual void ClearMaterialSerie() = 0;
    // The held series in list order, empty slots left out.
    virtual std::vector<const IProjectSettingMEPMaterialSerie*> GetSystemMaterialSerieList() const = 0;

    // Keyed by the module's cable-spec type name; a name already present keeps its
    // module and the new one is dropped.
    virtual void AddCableSpecType(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) = 0;
    // By the name the module had when it was added.
    virtual void DeleteCableSpecType(std::wstring name) = 0;
    virtual void ClearCableSpecTypeList() = 0;
    // Keyed by each module's present cable-spec type name.
    virtual std::map<std::wstring, const IProjectSettingSizeModule*> GetCableSpecTypeList() const = 0;

protected:
    IProjectSettingSystemType() = default;
    IProjectSettingSystemType(const IProjectSettingSystemType&) = default;
    IProjectSettingSystemType& operator=(const IProjectSettingSystemType&) = default;
};

}  // namespace duvo
