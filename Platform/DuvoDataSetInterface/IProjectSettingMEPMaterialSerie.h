#pragma once
// One selectable serie of runs: a size range, a preferred junction and the group,
// size module and connection serie it is built from.
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingSizeModule.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IProjectSettingMEPMaterialSerie {
public:
    virtual ~IProjectSettingMEPMaterialSerie() = default;

    // A deep copy with a fresh id; its group and size module keep their source ids,
    // its connection serie gets a new one. Empty when a part could not be copied.
    virtual tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Clone() const = 0;

    virtual std::wstring GetId() const = 0;
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetName() const = 0;
    virtual void SetName(std::wstring& name) = 0;
    // Null when no group is held.
    virtual const IProjectSettingMEPMaterialSerieGroup* GetSerieGroup() const = 0;
    virtual void SetSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) = 0;
    // The held size module's shapes; -1 without a size module.
    virtual CableTrayShape GetTrayShape() const = 0;
    virtual SectionType GetDuctShape() const = 0;
    virtual PreferredJunctionType GetJunctionType() const = 0;
    virtual void SetJunctionType(PreferredJunctionType type) = 0;
    virtual DuvoProjectSettingMEPObjectType GetMEPType() const = 0;
    virtual void SetMEPType(DuvoProjectSettingMEPObjectType type) = 0;
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    virtual void SetDisciplineId(MEPDisciplineId discipline) = 0;
    virtual std::int64_t GetCreateTime() const = 0;
    virtual void SetCreateTime(std::int64_t createTime) = 0;
    // Null when no size module is held.
    virtual const IProjectSettingSizeModule* GetSizeModule() const = 0;
    // Takes the module over (the caller's handle is empty afterwards); an empty
    // handle clears the slot.
    virtual void SetSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule>& sizeModule) = 0;
    virtual double GetMinSize() const = 0;
    virtual void SetMinSize(double size) = 0;
    virtual double GetMaxSize() const = 0;
    virtual void SetMaxSize(double size) = 0;
    // Renames the held connection serie; does nothing without one.
    virtual void SetConnectionSerieId(std::wstring& id) = 0;
    // A copy of the held connection serie with a new id; empty without one.
    virtual tesk::OwnerPtr<IProjectSettingConnectionSerie> CloneConnectionSerie() const = 0;
    // Null when no connection serie is held.
    virtual const IProjectSettingConnectionSerie* GetConnectionSerie() const = 0;
    // Takes the serie over (the caller's handle is empty afterwards); an empty
    // handle clears the slot.
    virtual void SetConnectionSerie(tesk::OwnerPtr<IProjectSettingConnectionSerie>& connectionSerie) = 0;

    // A new serie in its default state, made by the published factory; empty while
    // no factory is published.
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Create();

protected:
    IProjectSettingMEPMaterialSerie() = default;
    IProjectSettingMEPMaterialSerie(const IProjectSettingMEPMaterialSerie&) = default;
    IProjectSettingMEPMaterialSerie& operator=(const IProjectSettingMEPMaterialSerie&) = default;
};

}  // namespace duvo
