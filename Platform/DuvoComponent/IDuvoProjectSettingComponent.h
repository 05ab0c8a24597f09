#pragma once
// A product component of the host's component database, as fitting entries hold it.
#include <string>

#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoProjectSettingComponent {
public:
    virtual ~IDuvoProjectSettingComponent() = default;

    // The id text that fitting records store and look up.
    virtual std::wstring GetId() const = 0;
    virtual std::wstring GetCategoryCode() const = 0;
    // An owned copy that outlives the list the component came from.
    virtual tesk::OwnerPtr<IDuvoProjectSettingComponent> Clone() const = 0;

protected:
    IDuvoProjectSettingComponent() = default;
    IDuvoProjectSettingComponent(const IDuvoProjectSettingComponent&) = default;
    IDuvoProjectSettingComponent& operator=(const IDuvoProjectSettingComponent&) = default;
};

}  // namespace duvo
