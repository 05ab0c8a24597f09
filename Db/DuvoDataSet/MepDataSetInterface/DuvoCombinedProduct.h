#pragma once
// Combined products: groups of component-database components under one combination
// category. Header-only on purpose: the host's component library takes these records
// too and must not have to link the add-in for them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace duvo {

// Field names are the keys of the cloud's combined product rows.
struct CombinedProductPart {
    CombinedProductPart() = default;
    CombinedProductPart(std::wstring categoryStandardCode, std::wstring categoryText1, std::wstring categoryText2,
                        std::wstring componentId, std::wstring componentTypeId)
        : CategoryStandardCode(std::move(categoryStandardCode)),
          CategoryText1(std::move(categoryText1)),
          CategoryText2(std::move(categoryText2)),
          ComponentId(std::move(componentId)),
          ComponentTypeId(std::move(componentTypeId)) {}

    std::wstring CategoryStandardCode;
    std::wstring CategoryText1;
    std::wstring CategoryText2;
    std::wstring ComponentId;
    std::wstring ComponentTypeId;
};

// Spacing categories use ID, Name, Spacing and List; air-terminal categories use ID,
// Name, the three parts and the supply and return fields. ID stays empty until set.
struct DuvoCombinedProduct {
    std::wstring CategoryStandardCode;
    std::wstring CategoryText1;
    std::wstring CategoryText2;
    std::wstring ID;
    std::wstring Name;
    std::int32_t Spacing = 0;
    std::vector<CombinedProductPart> List;
    CombinedProductPart Equipment;
    CombinedProductPart SupplyAirTerminal;
    CombinedProductPart ReturnAirTerminal;
    std::wstring SupplySystemTypeId;
    std::wstring SupplyDuctTypeId;
    double SupplyHoseLength = 0.0;
    std::int32_t SupplyAirTerminalNumber = 1;
    double SupplyAirTerminalDist1 = 0.0;
    double SupplyAirTerminalDist2 = 0.0;
    std::wstring ReturnSystemTypeId;
    std::wstring ReturnDuctTypeId;
    double ReturnHoseLength = 0.0;
};

}  // namespace duvo
