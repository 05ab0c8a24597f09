/*
 * Answers which classifications a discipline may take and under which names. Each discipline has
 * its own constant map, and a switch picks the one whose reference is handed out.
 */
#include "MEPSystemClassificationDefinition.h"

namespace duvo {

using ClassificationMap = std::map<MEPSystemClassification, std::wstring>;
using Def = MEPSystemClassificationDefinition;

const ClassificationMap& MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(
    MEPDisciplineId discipline) {
    // All four maps are built on the first call, whichever discipline it asks for. Iteration
    // follows the numeric values, not the order written here.
    static const ClassificationMap hvac = {
        {Def::SupplyAir, L"送风"},
        {Def::ReturnAir, L"回风"},
        {Def::ExhaustAir, L"排风"},
        {Def::FreshAir, L"新风"},
        {Def::SmokeExhaust, L"排烟"},
        {Def::PressurizedAir, L"加压送风"},
        {Def::ChilledWaterSupply, L"冷冻水供水"},
        {Def::ChilledWaterReturn, L"冷冻水回水"},
        {Def::CoolingWaterSupply, L"冷却水供水"},
        {Def::CoolingWaterReturn, L"冷却水回水"},
        {Def::HeatingWaterSupply, L"热水供水"},
        {Def::HeatingWaterReturn, L"热水回水"},
        {Def::Condensate, L"冷凝水"},
        {Def::Refrigerant, L"冷媒"},
    };
    // The name 热水回水 is also in the HVAC map, for 16 there and 23 here, so a name identifies a
    // classification only together with its discipline.
    static const ClassificationMap plumbing = {
        {Def::ColdWater, L"给水"},
        {Def::HotWaterSupply, L"热水给水"},
        {Def::HotWaterReturn, L"热水回水"},
        {Def::ReclaimedWater, L"中水"},
        {Def::Sewage, L"污水"},
        {Def::WasteWater, L"废水"},
        {Def::Rainwater, L"雨水"},
        {Def::Vent, L"通气"},
        {Def::FireHydrant, L"消火栓"},
        {Def::Sprinkler, L"自动喷水灭火"},
        {Def::OtherFireProtection, L"其他消防"},
    };
    static const ClassificationMap electrical = {
        {Def::Power, L"电力"},
        {Def::Lighting, L"照明"},
        {Def::EmergencyLighting, L"应急照明"},
        {Def::FireAlarm, L"火灾报警"},
        {Def::Communication, L"通信"},
        {Def::Security, L"安防"},
        {Def::BuildingAutomation, L"楼宇自控"},
    };
    // Gives the default case something lasting to refer to; a temporary map would be gone when the
    // function returns.
    static const ClassificationMap none;

    switch (discipline) {
        case MEPDiscipline_HVAC:
            return hvac;
        case MEPDiscipline_Plumbing:
            return plumbing;
        case MEPDiscipline_Electrical:
            return electrical;
        default:
            return none;
    }
}

}  // namespace duvo
