#pragma once
// A host-facing pair of a serie id and one MEP material serie.
#include <string>

#include "IProjectSettingMEPMaterialSerie.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IProjectSettingSystemMaterialSerie {
public:
    virtual ~IProjectSettingSystemMaterialSerie() = default;

    virtual std::wstring GetSerieId() const = 0;
    virtual void SetSerieId(std::wstring& id) = 0;
    // Null when no serie is held.
    virtual const IProjectSettingMEPMaterialSerie* GetMEPMaterialSerie() const = 0;
    virtual void SetMEPMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) = 0;

protected:
    IProjectSettingSystemMaterialSerie() = default;
    IProjectSettingSystemMaterialSerie(const IProjectSettingSystemMaterialSerie&) = default;
    IProjectSettingSystemMaterialSerie& operator=(const IProjectSettingSystemMaterialSerie&) = default;
};

}  // namespace duvo
