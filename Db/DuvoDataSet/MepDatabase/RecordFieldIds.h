#pragma once
// Field ids of the settings records, for the code that reads and writes
// records of several classes; the hundreds digit gives the value type. Item
// lists and their fields are in RecordItemLayouts.h.

namespace duvo::RecordFieldId {

inline constexpr short MepType = 1104;
inline constexpr short ConnectionType = 1105;
inline constexpr short Classification = 1106;
inline constexpr short DuctShape = 1107;
inline constexpr short CableTrayShape = 1108;
inline constexpr short JunctionType = 1110;
inline constexpr short PressureGrade = 1115;
inline constexpr short CableMaterial = 1116;
inline constexpr short EnvironmentTemperature = 1117;
inline constexpr short Discipline = 1181;
inline constexpr short MinSize = 1300;
inline constexpr short MaxSize = 1301;
inline constexpr short Roughness = 1400;
inline constexpr short CreateTime = 1401;
inline constexpr short Description = 1501;
inline constexpr short MaterialId = 1504;
inline constexpr short SizeModuleId = 1506;
inline constexpr short CableSpecTypeName = 1507;
inline constexpr short SerieGroupId = 1520;
inline constexpr short Code = 1600;
inline constexpr short Name = 1601;
inline constexpr short SerieIds = 1607;
inline constexpr short ConnectionSerieId = 1609;
inline constexpr short CableSpecTypeIds = 1610;

}  // namespace duvo::RecordFieldId
