#pragma once
// The cloud's combined product rows: which form a combination category code
// takes, and the keys of each form. The encoders and the download's reader share
// them, so both sides of a row always agree.
#include <string>

namespace duvo {

enum class CombinedProductRowForm {
    None,         // not a combination category: no row
    Spacing,      // ID, Name, Spacing and the part List
    AirTerminal,  // ID, Name, the equipment, both air terminals and the supply and return data
};

inline CombinedProductRowForm GetCombinedProductRowForm(const std::wstring& categoryCode) {
    if (categoryCode == L"16353515" || categoryCode == L"16302510") return CombinedProductRowForm::Spacing;
    if (categoryCode == L"16352020" || categoryCode == L"16352030") return CombinedProductRowForm::AirTerminal;
    return CombinedProductRowForm::None;
}

namespace CombinedProductKey {
inline constexpr char ID[] = "ID";
inline constexpr char Name[] = "Name";
// Spacing form.
inline constexpr char Spacing[] = "Spacing";
inline constexpr char List[] = "List";
inline constexpr char CategoryStandardCode[] = "CategoryStandardCode";  // of a List part
inline constexpr char ComponentId[] = "ComponentId";                    // of a List part
inline constexpr char ComponentTypeId[] = "ComponentTypeId";            // of a List part
// Air-terminal form; both terminals share one category code.
inline constexpr char EquipmentComponentId[] = "EquipmentComponentId";
inline constexpr char EquipmentComponentTypeId[] = "EquipmentComponentTypeId";
inline constexpr char EquipmentCategoryStandardCode[] = "EquipmentCategoryStandardCode";
inline constexpr char SupplyAirTerminalComponentId[] = "SupplyAirTerminalComponentId";
inline constexpr char SupplyAirTerminalComponentTypeId[] = "SupplyAirTerminalComponentTypeId";
inline constexpr char AirTerminalCategoryStandardCode[] = "AirTerminalCategoryStandardCode";
inline constexpr char ReturnAirTerminalComponentId[] = "ReturnAirTerminalComponentId";
inline constexpr char ReturnAirTerminalComponentTypeId[] = "ReturnAirTerminalComponentTypeId";
inline constexpr char SupplySystemTypeId[] = "SupplySystemTypeId";
inline constexpr char SupplyAirTerminalDist1[] = "SupplyAirTerminalDist1";
inline constexpr char SupplyAirTerminalDist2[] = "SupplyAirTerminalDist2";
inline constexpr char SupplyAirTerminalNumber[] = "SupplyAirTerminalNumber";
inline constexpr char SupplyDuctTypeId[] = "SupplyDuctTypeId";
inline constexpr char SupplyHoseLength[] = "SupplyHoseLength";
inline constexpr char ReturnSystemTypeId[] = "ReturnSystemTypeId";
inline constexpr char ReturnDuctTypeId[] = "ReturnDuctTypeId";
inline constexpr char ReturnHoseLength[] = "ReturnHoseLength";
}  // namespace CombinedProductKey

}  // namespace duvo
