#pragma once
// A material of one discipline and MEP object type.
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IProjectSettingMaterial {
public:
    virtual ~IProjectSettingMaterial() = default;

    // A copy with a fresh id; empty when no object could be made.
    virtual tesk::OwnerPtr<IProjectSettingMaterial> Clone() const = 0;

    virtual std::wstring GetId() const = 0;
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetName() const = 0;
    virtual void SetName(std::wstring& name) = 0;
    virtual DuvoProjectSettingMEPObjectType GetMEPType() const = 0;
    virtual void SetMEPType(DuvoProjectSettingMEPObjectType type) = 0;
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    virtual void SetDisciplineId(MEPDisciplineId discipline) = 0;
    virtual std::int64_t GetCreateTime() const = 0;
    virtual void SetCreateTime(std::int64_t createTime) = 0;

    // A new material in its default state, made by the published factory; empty
    // while no factory is published.
    static tesk::OwnerPtr<IProjectSettingMaterial> Create();

protected:
    IProjectSettingMaterial() = default;
    IProjectSettingMaterial(const IProjectSettingMaterial&) = default;
    IProjectSettingMaterial& operator=(const IProjectSettingMaterial&) = default;
};

}  // namespace duvo
