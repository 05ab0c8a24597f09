/*
 * Builds a constant table that tells which container loads each table id and by which filter, and
 * looks rows up by using the id as the index. Small helpers fill the filter fields a row doesn't
 * need with None values. The compiler checks the row order, so the lookup needs only a bounds test
 * and a test for ids without a container.
 */
#include "DesignDataTableMap.h"

namespace duvo {
namespace {

// alsoGroups is set only by the pipe and duct rows of the MEP material series; the cable tray and
// conduit rows keep the default false.
constexpr DesignDataTableEntry Pair(DuvoProjectSettingTableId id, DesignDataContainer container,
                                    MEPDisciplineId discipline, DuvoProjectSettingMEPObjectType type,
                                    bool alsoGroups = false) {
    return {id, container, discipline, type, MEPConnector_None, alsoGroups};
}
constexpr DesignDataTableEntry Connector(DuvoProjectSettingTableId id, MEPConnectorType connector) {
    return {id, DesignDataContainer::ConnectionSerie, MEPDiscipline_None, MEPObjectType_None, connector, false};
}
// Fills the place of an id without a container; dropping such a row would shift the later rows off
// their ids.
constexpr DesignDataTableEntry Unowned(DuvoProjectSettingTableId id) {
    return {id, DesignDataContainer::None, MEPDiscipline_None, MEPObjectType_None, MEPConnector_None, false};
}

using C = DesignDataContainer;
constexpr MEPDisciplineId kHVAC = MEPDiscipline_HVAC;
constexpr MEPDisciplineId kPlumbing = MEPDiscipline_Plumbing;
constexpr MEPDisciplineId kElectrical = MEPDiscipline_Electrical;

// A row too many doesn't compile; a missing one leaves a zeroed entry at the end, whose table id 0
// fails the check below.
constexpr std::array<DesignDataTableEntry, TableId_Count> kRows{{
    Pair(TableId_PlumbingPipeSystemType, C::SystemType, kPlumbing, MEPObjectType_Pipe),
    Pair(TableId_HVACDuctSystemType, C::SystemType, kHVAC, MEPObjectType_Duct),
    Pair(TableId_HVACPipeSystemType, C::SystemType, kHVAC, MEPObjectType_Pipe),
    Pair(TableId_ElectricalSystemType, C::SystemType, kElectrical, MEPObjectType_ElectricalSystemType),
    Unowned(TableId_Reserved4),
    Unowned(TableId_Reserved5),
    Unowned(TableId_Reserved6),
    Pair(TableId_PlumbingPipeSizeModule, C::SizeModule, kPlumbing, MEPObjectType_Pipe),
    Unowned(TableId_Reserved8),
    Unowned(TableId_Reserved9),
    Pair(TableId_HVACDuctSizeModule, C::SizeModule, kHVAC, MEPObjectType_Duct),
    Pair(TableId_CableTraySizeModule, C::SizeModule, kElectrical, MEPObjectType_CableTray),
    Pair(TableId_ConduitSizeModule, C::SizeModule, kElectrical, MEPObjectType_Conduit),
    Pair(TableId_CableSizeModule, C::SizeModule, kElectrical, MEPObjectType_Cable),
    Unowned(TableId_Reserved14),
    Connector(TableId_PipeConnectionSerie1, MEPConnector_Pipe1),
    Connector(TableId_PipeConnectionSerie2, MEPConnector_Pipe2),
    Connector(TableId_PipeConnectionSerie3, MEPConnector_Pipe3),
    Connector(TableId_PipeConnectionSerie4, MEPConnector_Pipe4),
    Connector(TableId_PipeConnectionSerie5, MEPConnector_Pipe5),
    Connector(TableId_DuctConnectionSerie, MEPConnector_Duct),
    Connector(TableId_CableTrayConnectionSerie1, MEPConnector_CableTray1),
    Connector(TableId_CableTrayConnectionSerie2, MEPConnector_CableTray2),
    Connector(TableId_ConduitConnectionSerie, MEPConnector_Conduit),
    Pair(TableId_PlumbingPipeMEPMaterialSerie, C::MEPMaterialSerie, kPlumbing, MEPObjectType_Pipe, true),
    Pair(TableId_HVACDuctMEPMaterialSerie, C::MEPMaterialSerie, kHVAC, MEPObjectType_Duct, true),
    Pair(TableId_CableTrayMEPMaterialSerie, C::MEPMaterialSerie, kElectrical, MEPObjectType_CableTray),
    Pair(TableId_ConduitMEPMaterialSerie, C::MEPMaterialSerie, kElectrical, MEPObjectType_Conduit),
    Pair(TableId_PlumbingPipeMaterial, C::Material, kPlumbing, MEPObjectType_Pipe),
    Pair(TableId_HVACDuctMaterial, C::Material, kHVAC, MEPObjectType_Duct),
    Pair(TableId_CableTrayMaterial, C::Material, kElectrical, MEPObjectType_CableTray),
    Pair(TableId_ConduitMaterial, C::Material, kElectrical, MEPObjectType_Conduit),
    {TableId_CircuitTemplate, C::CircuitTemplate, MEPDiscipline_None, MEPObjectType_None, MEPConnector_None, false},
    Pair(TableId_HVACPipeSizeModule, C::SizeModule, kHVAC, MEPObjectType_Pipe),
    Pair(TableId_HVACPipeMEPMaterialSerie, C::MEPMaterialSerie, kHVAC, MEPObjectType_Pipe, true),
    Pair(TableId_HVACPipeMaterial, C::Material, kHVAC, MEPObjectType_Pipe),
}};

// The rows must stand in id order, so that an id indexes its own row.
static_assert([] {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // With the rows for 10 and 33 exchanged, i = 10 would find id 33 and the build would stop.
        if (kRows[i].tableId != static_cast<std::int32_t>(i)) return false;
    }
    return true;
}());

}  // namespace

// Copied from a constexpr array, so it is ready before any run-time initializer uses it. The
// extern declaration in the header gives this const object external linkage.
const std::array<DesignDataTableEntry, TableId_Count> DesignDataTableMap = kRows;

const DesignDataTableEntry* FindDesignDataTable(std::int32_t tableId) {
    // With 36 rows, ids 0 to 35 go on; both sides are compared as signed integers.
    if (tableId < 0 || tableId >= static_cast<std::int32_t>(DesignDataTableMap.size())) return nullptr;
    const DesignDataTableEntry& entry = DesignDataTableMap[static_cast<std::size_t>(tableId)];
    // Id 4 has a row but no container, so it gives null; id 10 gives the HVAC duct row of the size
    // modules. The pointer refers to static data, which the caller must not delete.
    return entry.container == DesignDataContainer::None ? nullptr : &entry;
}

}  // namespace duvo
