#pragma once
// Names of the cloud's setting tables and configuration-tree groups, and the
// rule that puts a local setting into one of them.
#include <string>
#include <vector>

namespace duvo {

namespace CloudSettingTable {
inline constexpr wchar_t PipeSystemType[] = L"PipeSystemType";
inline constexpr wchar_t HVACPipeSystemType[] = L"HVACPipeSystemType";
inline constexpr wchar_t DuctSystemType[] = L"DuctSystemType";
inline constexpr wchar_t ElectricalSystemType[] = L"ElectricalSystemType";
inline constexpr wchar_t PipeType[] = L"PipeType";
inline constexpr wchar_t HVACPipeType[] = L"HVACPipeType";
inline constexpr wchar_t DuctType[] = L"DuctType";
inline constexpr wchar_t CableTrayFittingsType[] = L"CableTrayFittingsType";
inline constexpr wchar_t ConduitFittingsType[] = L"ConduitFittingsType";
inline constexpr wchar_t ConfigTree[] = L"ConfigTree";
inline constexpr wchar_t CircuitTemplate[] = L"CircuitTemplate";
// Download-only tables; a combination table is this prefix plus the category code.
inline constexpr wchar_t CombinationPrefix[] = L"Combination_";
inline constexpr wchar_t BinaryTable[] = L"BinaryTable";
}  // namespace CloudSettingTable

namespace ConfigTreeGroupName {
inline constexpr wchar_t MaterialSeries[] = L"MaterialSeries";
inline constexpr wchar_t HVACMaterialSeries[] = L"HVACMaterialSeries";
inline constexpr wchar_t DuctSeriesType[] = L"ductSeriesType";
inline constexpr wchar_t CableTray[] = L"cableTray";
inline constexpr wchar_t ElectricLinePipe[] = L"electricLinePipe";
inline constexpr wchar_t ElectricWireType[] = L"electricWireType";
inline constexpr wchar_t PipeFittingGroup[] = L"pipeFittingGroup";
inline constexpr wchar_t HavcFittingGroup[] = L"havcFittingGroup";
inline constexpr wchar_t DuctFittingGroup[] = L"ductFittingGroup";
}  // namespace ConfigTreeGroupName

enum class CloudSettingKind {
    SystemType,
    MEPMaterialSerie,
    Material,
    SizeModule,
    MEPMaterialSerieGroup,
    CircuitTemplate,
};

struct CloudTablePair {
    std::wstring table;  // empty: the setting has no cloud table and is not sent
    std::wstring group;  // the configuration-tree group; empty for the other tables

    bool IsSent() const { return !table.empty(); }
    bool operator==(const CloudTablePair&) const = default;
};

// The table (and group) of a setting of the given kind, MEP object type and discipline.
CloudTablePair GetCloudTablePair(CloudSettingKind kind, int mepType, int discipline);

// Every table (or group) a kind can land in, in the order a list of that kind is sent.
std::vector<CloudTablePair> GetCloudSendOrder(CloudSettingKind kind);

}  // namespace duvo
