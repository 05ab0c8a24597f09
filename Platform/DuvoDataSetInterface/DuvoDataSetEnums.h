#pragma once
// Host enumerations shared by the host and the add-in. Each is a plain enum with a
// fixed 32-bit underlying type, so every 32-bit value that a record or a cloud row
// carries is a valid value of the type (records store them as 16-bit values, rows as
// ints) even when no enumerator names it.
#include <cstdint>

namespace duvo {

// The settings tables that the host asks the dataset for.
enum DuvoProjectSettingTableId : std::int32_t {
    TableId_PlumbingPipeSystemType = 0,
    TableId_HVACDuctSystemType = 1,
    TableId_HVACPipeSystemType = 2,
    TableId_ElectricalSystemType = 3,
    TableId_Reserved4 = 4,
    TableId_Reserved5 = 5,
    TableId_Reserved6 = 6,
    TableId_PlumbingPipeSizeModule = 7,
    TableId_Reserved8 = 8,
    TableId_Reserved9 = 9,
    TableId_HVACDuctSizeModule = 10,
    TableId_CableTraySizeModule = 11,
    TableId_ConduitSizeModule = 12,
    TableId_CableSizeModule = 13,
    TableId_Reserved14 = 14,
    TableId_PipeConnectionSerie1 = 15,
    TableId_PipeConnectionSerie2 = 16,
    TableId_PipeConnectionSerie3 = 17,
    TableId_PipeConnectionSerie4 = 18,
    TableId_PipeConnectionSerie5 = 19,
    TableId_DuctConnectionSerie = 20,
    TableId_CableTrayConnectionSerie1 = 21,
    TableId_CableTrayConnectionSerie2 = 22,
    TableId_ConduitConnectionSerie = 23,
    TableId_PlumbingPipeMEPMaterialSerie = 24,
    TableId_HVACDuctMEPMaterialSerie = 25,
    TableId_CableTrayMEPMaterialSerie = 26,
    TableId_ConduitMEPMaterialSerie = 27,
    TableId_PlumbingPipeMaterial = 28,
    TableId_HVACDuctMaterial = 29,
    TableId_CableTrayMaterial = 30,
    TableId_ConduitMaterial = 31,
    TableId_CircuitTemplate = 32,
    TableId_HVACPipeSizeModule = 33,
    TableId_HVACPipeMEPMaterialSerie = 34,
    TableId_HVACPipeMaterial = 35,
    TableId_Count = 36,
};

enum MEPDisciplineId : std::int32_t {
    MEPDiscipline_None = 0,
    MEPDiscipline_HVAC = 1,
    MEPDiscipline_Plumbing = 2,
    MEPDiscipline_Electrical = 3,
};

enum DuvoProjectSettingMEPObjectType : std::int32_t {
    MEPObjectType_None = 0,
    MEPObjectType_Pipe = 1,
    MEPObjectType_Duct = 2,
    MEPObjectType_CableTray = 3,
    MEPObjectType_Conduit = 4,
    MEPObjectType_Cable = 5,
    MEPObjectType_ElectricalSystemType = 6,
};

// Connector types of connection series; their display names come from the host's
// common data.
enum MEPConnectorType : std::int32_t {
    MEPConnector_None = -1,
    MEPConnector_Pipe1 = 1,
    MEPConnector_Pipe2 = 2,
    MEPConnector_Pipe3 = 3,
    MEPConnector_Pipe4 = 4,
    MEPConnector_Pipe5 = 5,
    MEPConnector_Duct = 11,
    MEPConnector_CableTray1 = 21,
    MEPConnector_CableTray2 = 22,
    MEPConnector_Conduit = 31,
};

// Which cloud step is due for the working project.
enum CompareVersionResult : std::int32_t {
    CompareVersion_Undecided = -1,
    CompareVersion_InStep = 0,
    CompareVersion_DownloadDue = 1,
    CompareVersion_UploadDue = 2,
    CompareVersion_MergeDue = 3,
    CompareVersion_CloudNotInitialised = 4,
};

// System classification of system types (default 21) and circuit templates
// (default 41). Other values belong to the host and pass through unchanged.
enum MEPSystemClassification : std::int32_t {
    MEPSystemClassification_Undefined = 0,
    MEPSystemClassification_SystemTypeDefault = 21,
    MEPSystemClassification_CircuitDefault = 41,
};

// Rule group of a fitting entry (the cloud files each group under its own key).
enum RoutingPreferenceRuleGroupType : std::int32_t {
    RuleGroup_Undefined = 0,
    RuleGroup_Elbow = 1,
    RuleGroup_Tee = 2,
    RuleGroup_Cross = 3,
    RuleGroup_Transition = 4,
    RuleGroup_Union = 5,
    RuleGroup_Cap = 6,
    RuleGroup_Round = 11,
    RuleGroup_VerticalInsideBend = 21,
    RuleGroup_VerticalOutsideBend = 22,
    RuleGroup_VerticalLateralTee = 23,
    RuleGroup_VerticalLateralElbow = 24,
    RuleGroup_VerticalLeftLateralElbow = 26,
    RuleGroup_VerticalRightLateralElbow = 27,
    RuleGroup_VerticalDownwardTee = 28,
    RuleGroup_VerticalUpTee = 29,
};

// Part type of a fitting entry; a negative value marks an item that holds no fitting.
enum FittingPartType : std::int32_t {
    FittingPart_None = -1,
    FittingPart_Undefined = 0,
    FittingPart_Elbow = 1,
    FittingPart_Tee = 2,
    FittingPart_Cross = 3,
    FittingPart_Transition = 4,
    FittingPart_Union = 5,
    FittingPart_Cap = 6,
};

// Junction type preferred by an MEP material serie.
enum PreferredJunctionType : std::int32_t {
    PreferredJunction_Tee = 0,
    PreferredJunction_Tap = 1,
};

// Duct section of a size module; -1 when no size module is held.
enum SectionType : std::int32_t {
    SectionType_None = -1,
    SectionType_Round = 0,
    SectionType_Rectangular = 1,
    SectionType_Oval = 2,
};

// Cable-tray shape of a size module; -1 when no size module is held.
enum CableTrayShape : std::int32_t {
    CableTrayShape_None = -1,
    CableTrayShape_Trough = 0,
    CableTrayShape_Ladder = 1,
    CableTrayShape_Tray = 2,
};

enum PressureGrade : std::int32_t {
    PressureGrade_Low = 1,
    PressureGrade_Medium = 2,
    PressureGrade_High = 3,
};

enum CableMaterial : std::int32_t {
    CableMaterial_Copper = 0,
    CableMaterial_Aluminium = 1,
};

enum EnvironmentTemperature : std::int32_t {
    EnvironmentTemperature_20 = 0,
    EnvironmentTemperature_25 = 1,
    EnvironmentTemperature_30 = 2,
    EnvironmentTemperature_35 = 3,
    EnvironmentTemperature_40 = 4,
};

// Phase of a circuit template.
enum Phase : std::int32_t {
    Phase_Single = 0,
    Phase_Three = 1,
};

enum DuvoInsulationSerieType : std::int32_t {
    InsulationSerieType_None = 0,
    InsulationSerieType_Pipe = 1,
    InsulationSerieType_Duct = 2,
};

enum DuvoSizingMethodType : std::int32_t {
    SizingMethodType_None = 0,
    SizingMethodType_Pipe = 1,
    SizingMethodType_Duct = 2,
};

}  // namespace duvo
