// Cloud table names and the rule that puts a setting into its table or group.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpUtility.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using Kind = CloudSettingKind;

// The getters share one signature, so a table of member pointers can call them all in one loop.
TEST(CloudTableNames, GettersReturnTheFixedNames) {
    // A plain local client is enough: the names are fixed and need neither a host nor a signed-in
    // user.
    const DuvoProjectSettingHttpUtility client;
    using Getter = std::wstring (DuvoProjectSettingHttpUtility::*)() const;
    const std::pair<Getter, std::wstring> cases[] = {
        {&DuvoProjectSettingHttpUtility::GetPipeSystemTypeTableName, L"PipeSystemType"},
        {&DuvoProjectSettingHttpUtility::GetHVACPipeSystemTypeTableName, L"HVACPipeSystemType"},
        {&DuvoProjectSettingHttpUtility::GetDuctSystemTypeTableName, L"DuctSystemType"},
        {&DuvoProjectSettingHttpUtility::GetElectricalSystemTypeTableName, L"ElectricalSystemType"},
        {&DuvoProjectSettingHttpUtility::GetPipeTypeTableName, L"PipeType"},
        {&DuvoProjectSettingHttpUtility::GetHVACPipeTypeTableName, L"HVACPipeType"},
        {&DuvoProjectSettingHttpUtility::GetDuctTypeTableName, L"DuctType"},
        {&DuvoProjectSettingHttpUtility::GetCableTrayFittingsTypeTableName, L"CableTrayFittingsType"},
        {&DuvoProjectSettingHttpUtility::GetConduitFittingsTypeTableName, L"ConduitFittingsType"},
        {&DuvoProjectSettingHttpUtility::GetConfigTreeTableName, L"ConfigTree"},
        {&DuvoProjectSettingHttpUtility::GetCircuitTemplateTableName, L"CircuitTemplate"},
    };
    for (const auto& [getter, name] : cases) EXPECT_EQ((client.*getter)(), name);
}

// One question to GetCloudTablePair and its expected answer. Object type and discipline are plain
// numbers, so a case can also hold combinations that belong to no table.
struct PairCase {
    Kind kind;
    int mepType;
    int discipline;
    const wchar_t* table;  // empty: not sent
    // Filled for ConfigTree, which several kinds share and which needs the group to tell its rows
    // apart. Empty for a table that holds one sort of setting.
    const wchar_t* group;
};

// Pins the rule kind by kind, with the unsent combinations beside the sent ones. The kinds weigh
// the two numbers differently: a system type looks at the discipline first, a material series at
// the object type first.
TEST(CloudTablePairs, EachSettingLandsInItsTableOrNowhere) {
    // For a material series the discipline matters just for object type 1: discipline 2 gives
    // PipeType, while 1 and 3 both give HVACPipeType. Type 2 goes to DuctType even with discipline
    // 2. A size module of type 1 follows the same split between MaterialSeries and
    // HVACMaterialSeries, whereas a material of discipline 3 is not sent.
    const PairCase cases[] = {
        // System types: the discipline first, the MEP type only for HVAC.
        {Kind::SystemType, 1, 2, L"PipeSystemType", L""},
        {Kind::SystemType, 2, 2, L"PipeSystemType", L""},
        {Kind::SystemType, 1, 1, L"HVACPipeSystemType", L""},
        {Kind::SystemType, 2, 1, L"DuctSystemType", L""},
        {Kind::SystemType, 6, 1, L"DuctSystemType", L""},
        {Kind::SystemType, 6, 3, L"ElectricalSystemType", L""},
        {Kind::SystemType, 1, 4, L"", L""},
        {Kind::SystemType, 1, 0, L"", L""},
        // MEP material series.
        {Kind::MEPMaterialSerie, 1, 2, L"PipeType", L""},
        {Kind::MEPMaterialSerie, 1, 1, L"HVACPipeType", L""},
        {Kind::MEPMaterialSerie, 1, 3, L"HVACPipeType", L""},
        {Kind::MEPMaterialSerie, 2, 2, L"DuctType", L""},
        {Kind::MEPMaterialSerie, 3, 3, L"CableTrayFittingsType", L""},
        {Kind::MEPMaterialSerie, 4, 3, L"ConduitFittingsType", L""},
        {Kind::MEPMaterialSerie, 5, 3, L"", L""},
        {Kind::MEPMaterialSerie, 0, 2, L"", L""},
        // Materials by discipline alone.
        {Kind::Material, 0, 2, L"ConfigTree", L"MaterialSeries"},
        {Kind::Material, 7, 1, L"ConfigTree", L"HVACMaterialSeries"},
        {Kind::Material, 1, 3, L"", L""},
        // Size modules.
        {Kind::SizeModule, 1, 2, L"ConfigTree", L"MaterialSeries"},
        {Kind::SizeModule, 1, 1, L"ConfigTree", L"HVACMaterialSeries"},
        {Kind::SizeModule, 1, 3, L"ConfigTree", L"HVACMaterialSeries"},
        {Kind::SizeModule, 2, 1, L"ConfigTree", L"ductSeriesType"},
        {Kind::SizeModule, 3, 3, L"ConfigTree", L"cableTray"},
        {Kind::SizeModule, 4, 3, L"ConfigTree", L"electricLinePipe"},
        {Kind::SizeModule, 5, 3, L"ConfigTree", L"electricWireType"},
        {Kind::SizeModule, 6, 3, L"", L""},
        // Serie groups: three pairs only.
        {Kind::MEPMaterialSerieGroup, 1, 2, L"ConfigTree", L"pipeFittingGroup"},
        {Kind::MEPMaterialSerieGroup, 1, 1, L"ConfigTree", L"havcFittingGroup"},
        {Kind::MEPMaterialSerieGroup, 2, 1, L"ConfigTree", L"ductFittingGroup"},
        {Kind::MEPMaterialSerieGroup, 2, 2, L"", L""},
        {Kind::MEPMaterialSerieGroup, 1, 3, L"", L""},
        // Circuit templates always.
        {Kind::CircuitTemplate, 0, 0, L"CircuitTemplate", L""},
    };
    for (const auto& c : cases) {
        const CloudTablePair pair = GetCloudTablePair(c.kind, c.mepType, c.discipline);
        // The trace shows the expected table and group along with the two inputs, so a failing row
        // can be found in the list above.
        SCOPED_TRACE(tesk::StringUtil::ToUtf8(std::wstring(c.table) + L"/" + c.group) + " for mep " +
                     std::to_string(c.mepType) + " discipline " + std::to_string(c.discipline));
        EXPECT_EQ(pair.table, c.table);
        EXPECT_EQ(pair.group, c.group);
        // IsSent has to agree with the table name: an empty text starts with its terminator, which
        // stands for a setting that is not sent.
        EXPECT_EQ(pair.IsSent(), *c.table != L'\0');
    }
}

// Checks the send order from two sides: first the exact list for each kind, which also rules out
// doubles, then that no target of the mapping is absent from it.
TEST(CloudTablePairs, SendOrderCoversEveryTargetOnce) {
    // Takes the group where there is one, because pairs of ConfigTree would all show the same
    // table name and their order could not be seen.
    auto names = [](Kind kind) {
        std::vector<std::wstring> out;
        for (const auto& pair : GetCloudSendOrder(kind)) out.push_back(pair.group.empty() ? pair.table : pair.group);
        return out;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(names(Kind::SystemType),
              (V{L"PipeSystemType", L"HVACPipeSystemType", L"DuctSystemType", L"ElectricalSystemType"}));
    // The order is not that of the object types: ConduitFittingsType, type 4, comes before
    // CableTrayFittingsType, type 3.
    EXPECT_EQ(names(Kind::MEPMaterialSerie),
              (V{L"PipeType", L"HVACPipeType", L"DuctType", L"ConduitFittingsType", L"CableTrayFittingsType"}));
    EXPECT_EQ(names(Kind::Material), (V{L"MaterialSeries", L"HVACMaterialSeries"}));
    EXPECT_EQ(names(Kind::MEPMaterialSerieGroup), (V{L"pipeFittingGroup", L"havcFittingGroup", L"ductFittingGroup"}));
    // Here too the order is its own: electricWireType (5), electricLinePipe (4), cableTray (3).
    EXPECT_EQ(names(Kind::SizeModule), (V{L"MaterialSeries", L"HVACMaterialSeries", L"ductSeriesType",
                                          L"electricWireType", L"electricLinePipe", L"cableTray"}));
    EXPECT_EQ(names(Kind::CircuitTemplate), (V{L"CircuitTemplate"}));

    // Whatever the mapping answers must be in the send order, or it would never go out.
    const Kind kinds[] = {Kind::SystemType, Kind::MEPMaterialSerie,      Kind::Material,
                          Kind::SizeModule, Kind::MEPMaterialSerieGroup, Kind::CircuitTemplate};
    // A kind added to the mapping has to be added to this array as well, or the sweep passes
    // without looking at it.
    for (Kind kind : kinds) {
        const auto order = GetCloudSendOrder(kind);
        // Eight object types by five disciplines make 40 combinations per kind, and they take in
        // every number used in the cases above.
        for (int mep = 0; mep <= 7; ++mep)
            for (int discipline = 0; discipline <= 4; ++discipline) {
                const CloudTablePair pair = GetCloudTablePair(kind, mep, discipline);
                // An unsent pair has no place in the order, so looking for it would fail wrongly.
                if (!pair.IsSent()) continue;
                // The search compares whole pairs, not the names used above, so the right group
                // under a wrong table would not be found.
                EXPECT_NE(std::find(order.begin(), order.end(), pair), order.end());
            }
    }
}

}  // namespace
}  // namespace duvo::test
