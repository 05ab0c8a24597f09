/*
 * Declares the serie together with the entry type it stores. Each entry is the sole owner of its
 * component, and the const queries lend that component out as a pointer or inside a view. Changes
 * to the list go through the add, delete and clear methods, which also decide how long those
 * borrowed pointers stay valid.
 */
#pragma once
// Connection serie entity: the fitting products that join runs of one connector type.
#include <string>
#include <vector>

#include "IDuvoProjectSettingComponent.h"
#include "IDuvoProjectSettingFittingComponentConst.h"
#include "IProjectSettingConnectionSerie.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// One fitting of a serie. Move-only: moving it hands the component over.
struct ProjectSettingFittingEntry {
    FittingPartType m_partType = FittingPart_Undefined;
    RoutingPreferenceRuleGroupType m_ruleGroupType = RuleGroup_Undefined;
    // Lower and upper value of the fitting's range, kept exactly as passed to AddFitting.
    double m_min = 0.0;
    double m_max = 0.0;
    // Makes the entry move-only, so the vector relocates entries by moving them and the component
    // itself stays at its address.
    tesk::OwnerPtr<IDuvoProjectSettingComponent> m_opComponent;
};

class ProjectSettingConnectionSerie : public IProjectSettingConnectionSerie {
public:
    ProjectSettingConnectionSerie();
    ~ProjectSettingConnectionSerie() override;
    // The entries cannot be copied, so duplication goes through Clone, which clones each
    // component.
    ProjectSettingConnectionSerie(const ProjectSettingConnectionSerie&) = delete;
    ProjectSettingConnectionSerie& operator=(const ProjectSettingConnectionSerie&) = delete;

    static tesk::OwnerPtr<IProjectSettingConnectionSerie> Create();

    tesk::OwnerPtr<IProjectSettingConnectionSerie> Clone() const override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetName() const override;
    void SetName(std::wstring& name) override;
    MEPConnectorType GetConnectionType() const override;
    void SetConnectionType(MEPConnectorType type) override;
    DuvoProjectSettingMEPObjectType GetObjectType() const override;
    void SetObjectType(DuvoProjectSettingMEPObjectType type) override;

    void AddFitting(FittingPartType part, RoutingPreferenceRuleGroupType group,
                    tesk::OwnerPtr<IDuvoProjectSettingComponent>& component, double min, double max) override;
    void DeleteFitting(int row) override;
    void ClearFitting() override;
    // The result must not outlive the serie or a change that removes its entries.
    std::vector<IDuvoProjectSettingFittingComponentConst> GetProducts() const override;
    std::vector<const IDuvoProjectSettingComponent*> GetFittingProducts(FittingPartType part) const override;
    std::vector<const IDuvoProjectSettingComponent*> GetFittingProductsByRoutingGroupType(
        RoutingPreferenceRuleGroupType group) const override;

private:
    std::wstring m_id;
    std::wstring m_name;
    // Set by the record reader or the host; a new serie has neither.
    MEPConnectorType m_connectionType = MEPConnector_None;
    DuvoProjectSettingMEPObjectType m_objectType = MEPObjectType_None;
    // Order matters: DeleteFitting addresses entries by position, and the queries return them in
    // this order.
    std::vector<ProjectSettingFittingEntry> m_fittingList;
};

}  // namespace duvo
