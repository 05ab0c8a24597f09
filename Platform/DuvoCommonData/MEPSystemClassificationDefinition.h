/*
 * Names the numeric classification values and declares the lookup that groups them by discipline
 * with their display names. The constants are compile-time values of the shared enum type, so they
 * can serve as map keys and be compared with values that come from elsewhere. The lookup builds
 * its tables from these constants; one that is added here shows up in a discipline's list only
 * after it is entered there too.
 */
#pragma once
// The system classifications that system types and circuits of each discipline may take.
#include <map>
#include <string>

#include "DuvoDataSetEnums.h"

namespace duvo {

// Only static members, so no object is needed. The casts are there because C++ does not turn a
// plain number into an enum value by itself.
class MEPSystemClassificationDefinition {
public:
    // The values the host gives its classifications. HVAC uses 1-19, plumbing 21-39 and
    // electrical 41-59; 21 and 41 are the defaults of new system types and circuits.
    static constexpr MEPSystemClassification SupplyAir = static_cast<MEPSystemClassification>(1);
    static constexpr MEPSystemClassification ReturnAir = static_cast<MEPSystemClassification>(2);
    static constexpr MEPSystemClassification ExhaustAir = static_cast<MEPSystemClassification>(3);
    static constexpr MEPSystemClassification FreshAir = static_cast<MEPSystemClassification>(4);
    static constexpr MEPSystemClassification SmokeExhaust = static_cast<MEPSystemClassification>(5);
    static constexpr MEPSystemClassification PressurizedAir = static_cast<MEPSystemClassification>(6);
    // The numbering jumps from 6 to 11 between the air and the water classifications; 7 to 10
    // belong to the HVAC range but have no name here.
    static constexpr MEPSystemClassification ChilledWaterSupply = static_cast<MEPSystemClassification>(11);
    static constexpr MEPSystemClassification ChilledWaterReturn = static_cast<MEPSystemClassification>(12);
    static constexpr MEPSystemClassification CoolingWaterSupply = static_cast<MEPSystemClassification>(13);
    static constexpr MEPSystemClassification CoolingWaterReturn = static_cast<MEPSystemClassification>(14);
    static constexpr MEPSystemClassification HeatingWaterSupply = static_cast<MEPSystemClassification>(15);
    static constexpr MEPSystemClassification HeatingWaterReturn = static_cast<MEPSystemClassification>(16);
    static constexpr MEPSystemClassification Condensate = static_cast<MEPSystemClassification>(17);
    static constexpr MEPSystemClassification Refrigerant = static_cast<MEPSystemClassification>(18);
    // Taken from the enum rather than cast from a number, so it follows the default there. Its
    // neighbours from 22 on are written out and would not move with it.
    static constexpr MEPSystemClassification ColdWater = MEPSystemClassification_SystemTypeDefault;
    static constexpr MEPSystemClassification HotWaterSupply = static_cast<MEPSystemClassification>(22);
    static constexpr MEPSystemClassification HotWaterReturn = static_cast<MEPSystemClassification>(23);
    static constexpr MEPSystemClassification ReclaimedWater = static_cast<MEPSystemClassification>(24);
    static constexpr MEPSystemClassification Sewage = static_cast<MEPSystemClassification>(25);
    static constexpr MEPSystemClassification WasteWater = static_cast<MEPSystemClassification>(26);
    static constexpr MEPSystemClassification Rainwater = static_cast<MEPSystemClassification>(27);
    static constexpr MEPSystemClassification Vent = static_cast<MEPSystemClassification>(28);
    // Fire protection starts at 31; 29 and 30 have no name here.
    static constexpr MEPSystemClassification FireHydrant = static_cast<MEPSystemClassification>(31);
    static constexpr MEPSystemClassification Sprinkler = static_cast<MEPSystemClassification>(32);
    static constexpr MEPSystemClassification OtherFireProtection = static_cast<MEPSystemClassification>(33);
    // Also tied to the enum's own default, while the electrical values after it are fixed numbers
    // from 42 to 47.
    static constexpr MEPSystemClassification Power = MEPSystemClassification_CircuitDefault;
    static constexpr MEPSystemClassification Lighting = static_cast<MEPSystemClassification>(42);
    static constexpr MEPSystemClassification EmergencyLighting = static_cast<MEPSystemClassification>(43);
    static constexpr MEPSystemClassification FireAlarm = static_cast<MEPSystemClassification>(44);
    static constexpr MEPSystemClassification Communication = static_cast<MEPSystemClassification>(45);
    static constexpr MEPSystemClassification Security = static_cast<MEPSystemClassification>(46);
    static constexpr MEPSystemClassification BuildingAutomation = static_cast<MEPSystemClassification>(47);

    // The classifications of a discipline with their names; an empty map for a
    // discipline the host does not know. The reference stays valid for the process.
    static const std::map<MEPSystemClassification, std::wstring>& GetAvailableSystemClassificationList(
        MEPDisciplineId discipline);
};

}  // namespace duvo
