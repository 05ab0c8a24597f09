#pragma once
// The fitting products that join runs of one connector type.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "IDuvoProjectSettingFittingComponentConst.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// Declared by the host's component library; only handles and pointers pass here.
class IDuvoProjectSettingComponent;

class IProjectSettingConnectionSerie {
public:
    virtual ~IProjectSettingConnectionSerie() = default;

    // A deep copy with a fresh id, each fitting holding its own copy of the component;
    // empty when no object could be made or a fitting has no component.
    virtual tesk::OwnerPtr<IProjectSettingConnectionSerie> Clone() const = 0;

    virtual std::wstring GetId() const = 0;
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetName() const = 0;
    virtual void SetName(std::wstring& name) = 0;
    virtual MEPConnectorType GetConnectionType() const = 0;
    virtual void SetConnectionType(MEPConnectorType type) = 0;
    virtual DuvoProjectSettingMEPObjectType GetObjectType() const = 0;
    virtual void SetObjectType(DuvoProjectSettingMEPObjectType type) = 0;

    // Takes the component over; the caller's handle is empty afterwards.
    virtual void AddFitting(FittingPartType part, RoutingPreferenceRuleGroupType group,
                            tesk::OwnerPtr<IDuvoProjectSettingComponent>& component, double min, double max) = 0;
    virtual void DeleteFitting(int row) = 0;
    virtual void ClearFitting() = 0;
    // One view per fitting, in list order.
    virtual std::vector<IDuvoProjectSettingFittingComponentConst> GetProducts() const = 0;
    virtual std::vector<const IDuvoProjectSettingComponent*> GetFittingProducts(FittingPartType part) const = 0;
    virtual std::vector<const IDuvoProjectSettingComponent*> GetFittingProductsByRoutingGroupType(
        RoutingPreferenceRuleGroupType group) const = 0;

    // A new serie in its default state, made by the published factory; empty while
    // no factory is published.
    static tesk::OwnerPtr<IProjectSettingConnectionSerie> Create();

protected:
    IProjectSettingConnectionSerie() = default;
    IProjectSettingConnectionSerie(const IProjectSettingConnectionSerie&) = default;
    IProjectSettingConnectionSerie& operator=(const IProjectSettingConnectionSerie&) = default;
};

}  // namespace duvo
