#pragma once
// Read-only view of one fitting of a connection serie.
#include "DuvoDataSetEnums.h"

namespace duvo {

class IDuvoProjectSettingComponent;

// A plain value; m_pComponent stays valid while the serie holds the fitting.
struct IDuvoProjectSettingFittingComponentConst {
    FittingPartType m_partType = FittingPart_Undefined;
    RoutingPreferenceRuleGroupType m_ruleGroupType = RuleGroup_Undefined;
    double m_min = 0.0;
    double m_max = 0.0;
    const IDuvoProjectSettingComponent* m_pComponent = nullptr;
};

}  // namespace duvo
