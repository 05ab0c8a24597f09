/*
 * Turns a setting's kind, MEP type and discipline into the place in the cloud that stores it, and
 * lists those places for each kind in sending order. GetCloudTablePair picks a helper by kind, and
 * the helpers build their answer with Table or Group, or return an empty pair when nothing fits.
 * GetCloudSendOrder builds its lists with the same two functions, so SplitByCloudTable can match
 * both by plain equality. A place the rule can return must therefore also stand in the list of its
 * kind, or the settings that land there are skipped with a warning.
 */
#include "MepCloudSettingTable.h"

namespace duvo {
namespace {

// These numbers overlap with the disciplines below, and both travel as plain int. A plumbing pipe
// is (1, 2); with the arguments swapped it would read as an HVAC duct and get another table
// without any error.
constexpr int kPipe = 1;
constexpr int kDuct = 2;
constexpr int kCableTray = 3;
constexpr int kConduit = 4;
constexpr int kCable = 5;

constexpr int kHvac = 1;
constexpr int kPlumbing = 2;
constexpr int kElectrical = 3;

CloudTablePair Table(const wchar_t* table) {
    return {table, {}};
}
// The table is the same for every group, so only the group name keeps two such pairs unequal.
CloudTablePair Group(const wchar_t* group) {
    return {CloudSettingTable::ConfigTree, group};
}

CloudTablePair SystemTypeTable(int mepType, int discipline) {
    // The discipline decides first; electrical records carry their own MEP type.
    if (discipline == kPlumbing) return Table(CloudSettingTable::PipeSystemType);
    // Within HVAC only a pipe is told apart; every other MEP type goes to the duct table.
    if (discipline == kHvac)
        return Table(mepType == kPipe ? CloudSettingTable::HVACPipeSystemType : CloudSettingTable::DuctSystemType);
    if (discipline == kElectrical) return Table(CloudSettingTable::ElectricalSystemType);
    return {};
}

// Only a pipe depends on the discipline, and any discipline but plumbing counts as HVAC: (1, 3)
// gives HVACPipeType. A cable, type 5, reaches the default and has no table.
CloudTablePair MEPMaterialSerieTable(int mepType, int discipline) {
    switch (mepType) {
        case kPipe:
            return Table(discipline == kPlumbing ? CloudSettingTable::PipeType : CloudSettingTable::HVACPipeType);
        case kDuct:
            return Table(CloudSettingTable::DuctType);
        case kCableTray:
            return Table(CloudSettingTable::CableTrayFittingsType);
        case kConduit:
            return Table(CloudSettingTable::ConduitFittingsType);
        default:
            return {};
    }
}

CloudTablePair MaterialGroup(int discipline) {
    if (discipline == kPlumbing) return Group(ConfigTreeGroupName::MaterialSeries);
    if (discipline == kHvac) return Group(ConfigTreeGroupName::HVACMaterialSeries);
    return {};
}

CloudTablePair SizeModuleGroup(int mepType, int discipline) {
    switch (mepType) {
        case kPipe:
            return Group(discipline == kPlumbing ? ConfigTreeGroupName::MaterialSeries
                                                 : ConfigTreeGroupName::HVACMaterialSeries);
        case kDuct:
            return Group(ConfigTreeGroupName::DuctSeriesType);
        case kCableTray:
            return Group(ConfigTreeGroupName::CableTray);
        case kConduit:
            return Group(ConfigTreeGroupName::ElectricLinePipe);
        case kCable:
            return Group(ConfigTreeGroupName::ElectricWireType);
        default:
            return {};
    }
}

// Both values must match here. A pipe of discipline 3 gets no group, although its size module
// would still go to the HVAC group.
CloudTablePair SerieGroupGroup(int mepType, int discipline) {
    if (mepType == kPipe && discipline == kPlumbing) return Group(ConfigTreeGroupName::PipeFittingGroup);
    if (mepType == kPipe && discipline == kHvac) return Group(ConfigTreeGroupName::HavcFittingGroup);
    if (mepType == kDuct && discipline == kHvac) return Group(ConfigTreeGroupName::DuctFittingGroup);
    return {};
}

}  // namespace

CloudTablePair GetCloudTablePair(CloudSettingKind kind, int mepType, int discipline) {
    switch (kind) {
        case CloudSettingKind::SystemType:
            return SystemTypeTable(mepType, discipline);
        case CloudSettingKind::MEPMaterialSerie:
            return MEPMaterialSerieTable(mepType, discipline);
        case CloudSettingKind::Material:
            return MaterialGroup(discipline);
        case CloudSettingKind::SizeModule:
            return SizeModuleGroup(mepType, discipline);
        case CloudSettingKind::MEPMaterialSerieGroup:
            return SerieGroupGroup(mepType, discipline);
        case CloudSettingKind::CircuitTemplate:
            return Table(CloudSettingTable::CircuitTemplate);
    }
    // Reached only by a value outside the enumerators; the empty pair then counts as not sent.
    return {};
}

std::vector<CloudTablePair> GetCloudSendOrder(CloudSettingKind kind) {
    using namespace CloudSettingTable;
    using namespace ConfigTreeGroupName;
    switch (kind) {
        case CloudSettingKind::SystemType:
            return {Table(PipeSystemType), Table(HVACPipeSystemType), Table(DuctSystemType),
                    Table(ElectricalSystemType)};
        case CloudSettingKind::MEPMaterialSerie:
            return {Table(PipeType), Table(HVACPipeType), Table(DuctType), Table(ConduitFittingsType),
                    Table(CableTrayFittingsType)};
        case CloudSettingKind::Material:
            return {Group(MaterialSeries), Group(HVACMaterialSeries)};
        case CloudSettingKind::SizeModule:
            return {Group(MaterialSeries),   Group(HVACMaterialSeries), Group(DuctSeriesType),
                    Group(ElectricWireType), Group(ElectricLinePipe),   Group(CableTray)};
        case CloudSettingKind::MEPMaterialSerieGroup:
            return {Group(PipeFittingGroup), Group(HavcFittingGroup), Group(DuctFittingGroup)};
        case CloudSettingKind::CircuitTemplate:
            return {Table(CircuitTemplate)};
    }
    return {};
}

}  // namespace duvo
