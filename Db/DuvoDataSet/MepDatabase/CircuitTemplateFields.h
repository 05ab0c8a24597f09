#pragma once
// Field ids of the "CRT" circuit-template record, shared by the record store's
// writer and reader and by the download, so both write the same record.

namespace duvo {

inline constexpr char kCircuitTemplateClass[] = "CRT";

namespace CircuitTemplateField {
inline constexpr short SystemClassification = 1106;
inline constexpr short SystemTypeId = 1509;
inline constexpr short SwitchComponentId[] = {1513, 1514, 1515};
inline constexpr short SwitchComponentTypeName[] = {1516, 1517, 1518};
inline constexpr short Phase = 1111;
inline constexpr short FireProtectionMaterial = 1510;
inline constexpr short WireTypeId = 1512;
inline constexpr short WireSpec = 1507;
inline constexpr short WireCount = 1519;
inline constexpr short ConduitTypeId = 1511;
inline constexpr short ConduitSizeDn = 1113;
inline constexpr short IsApply = 1114;
inline constexpr short LayingMode = 1521;
}  // namespace CircuitTemplateField

}  // namespace duvo
