#pragma once
// A product component of the host's component database, as fitting entries hold it.
#include <cstdint>
#include <string>

#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoProjectSettingComponent {
public:
    virtual ~IDuvoProjectSettingComponent() = default;

    // The id text that fitting records store and look up.
    virtual std::wstring GetId() const = 0;
    virtual std::wstring GetCategoryCode() const = 0;
    // Version of the product in the cloud's component library.
    virtual std::int32_t GetVersion() const = 0;
    // The id the cloud's component library publishes the product under; 0 when unpublished.
    virtual std::int64_t GetPublicComponentId() const = 0;
    // An owned copy that outlives the list the component came from.
    virtual tesk::OwnerPtr<IDuvoProjectSettingComponent> Clone() const = 0;

protected:
    IDuvoProjectSettingComponent() = default;
    IDuvoProjectSettingComponent(const IDuvoProjectSettingComponent&) = default;
    IDuvoProjectSettingComponent& operator=(const IDuvoProjectSettingComponent&) = default;
};

}  // namespace duvo
