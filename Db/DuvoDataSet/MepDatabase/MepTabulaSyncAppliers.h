#pragma once
// Private to the synchronisation half of the record store (and its tests): the
// readers of downloaded change data and the appliers that write cloud rows and
// configuration-tree nodes into the settings record file. Appliers work on a
// connection their caller opened and closes; they write no change-status note,
// post no notification and let no exception out. Each reports what it could
// not apply, so the driver can tell a clean apply from a partial one; a row
// that fails is read whole before anything is written, so it changes nothing.
#include <cpprest/json.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "RecordItemLayouts.h"
#include "Tabula.h"

namespace duvo {

// --- change data and JSON values ---------------------------------------------

// out = the member's value. False when the member is absent (with a debug
// warning naming the key; a value that is no object has no member) or null.
bool GetJsonValueAtField(const web::json::value& value, const std::wstring& key, web::json::value& out);

// The decimal number at the start of the trimmed text: sign and digits, for
// float also a fraction and an exponent. 0 when none; out of range gives the
// type's nearest limit. ok, when given, is true only for a whole, in-range number.
std::int16_t StringToShortNumber(const std::wstring& text, bool* ok = nullptr);
std::int32_t StringToLongNumber(const std::wstring& text, bool* ok = nullptr);
float StringToFloatNumber(const std::wstring& text, bool* ok = nullptr);
template <class Number>
Number StringToNumber(const std::wstring& text, bool* ok = nullptr) {
    if constexpr (std::is_same_v<Number, std::int16_t>) {
        return StringToShortNumber(text, ok);
    } else if constexpr (std::is_same_v<Number, std::int32_t>) {
        return StringToLongNumber(text, ok);
    } else {
        static_assert(std::is_same_v<Number, float>, "a 16-bit or 32-bit integer or a float");
        return StringToFloatNumber(text, ok);
    }
}

// Readers of required members and values. Each throws web::json::json_exception
// on an absent member or a value of another kind, and on a number the target
// cannot hold (so a bad row fails instead of storing a wrapped value).
const web::json::value& RequiredMember(const web::json::value& object, const wchar_t* key);
const web::json::value& RequiredMember(const web::json::value& object, const char* key);
std::wstring RequiredText(const web::json::value& object, const wchar_t* key);
std::wstring RequiredText(const web::json::value& object, const char* key);
// A number as a 32-bit integer: a fraction is cut toward zero, an integral
// number keeps its low 32 bits.
std::int32_t JsonInt32(const web::json::value& number);
std::int32_t RequiredInt32(const web::json::value& object, const wchar_t* key);
std::int32_t RequiredInt32(const web::json::value& object, const char* key);
// The low 16 bits of JsonInt32, as the short fields keep enumerations.
std::int16_t RequiredShort(const web::json::value& object, const wchar_t* key);
// A number as a double (integral numbers too).
double JsonDouble(const web::json::value& number);
double RequiredDouble(const web::json::value& object, const char* key);
// A create time on the wire is the 64-bit value's bits as unsigned; the double
// stored is that 64-bit value's, as the local writers store it.
double JsonCreateTime(const web::json::value& number);
// The double narrowed to a record float; beyond the float range it is infinite.
float ToRecordFloat(double value);

// Tolerant size numbers: other kinds than number (and, for the rules, text)
// leave target unchanged and answer false.
// "minSize", "maxSize", "min", "max": a double as is, an integral number as int32.
bool ReadSizeNumber(const web::json::value& value, float& target);
// F: double, int32, or text as float.
bool ReadNumberRuleF(const web::json::value& value, float& target);
// P: double, an integral number's low 16 bits, or text as a 16-bit integer.
bool ReadNumberRuleP(const web::json::value& value, float& target);
// C: double, int32, or text as a 16-bit integer.
bool ReadNumberRuleC(const web::json::value& value, float& target);
// I: a double cut toward zero, int32, or text as a 32-bit integer.
bool ReadNumberRuleI(const web::json::value& value, std::int32_t& target);

// The text of a row's "ID" for log lines, or empty; never throws.
std::wstring RowIdForLog(const web::json::value& row);
// One log line through the platform's log manager.
void WriteSyncLogLine(const std::wstring& text);
// The failed row's id, then the exception's message ("Unknown exception" when
// it has none), as two log lines.
void LogRowFailure(const std::wstring& rowId, const std::exception& error);

// --- appliers ----------------------------------------------------------------

// What an applier did with the rows of one table.
struct SyncApplyCount {
    int applied = 0;  // rows written, or records deleted
    int failed = 0;   // rows that could not be applied (nothing of them written)
    bool operator==(const SyncApplyCount&) const = default;
};

// The frame of the deletion appliers: the "ID" of each row of del's table goes
// to deleteRow, which answers nothing when there is nothing to delete, else
// whether the deletion was made. A table that is no array, a row without a
// text "ID" and a failed deletion each count as a failure and are reported
// through fail, with a text to log (empty for none). An absent table counts nothing.
SyncApplyCount ForEachDeletedRow(const web::json::value& del, const std::wstring& tableName,
                                 const std::function<void(const std::wstring& logged)>& fail,
                                 const std::function<std::optional<bool>(const std::wstring& id)>& deleteRow);

// System types ("SYS"). rows is one system-type table of "add"; discipline 3
// selects the electrical form, whose records carry MEP type 6. Nothing is
// counted for a null connection, null rows or an empty array; rows of another
// kind count as one failure.
SyncApplyCount SyncSystemTypeRows(CTabula* tb, DuvoProjectSettingMEPObjectType mepType, MEPDisciplineId discipline,
                                  const web::json::value& rows);
// The same; createdIds gains the id of every record the rows created.
SyncApplyCount SyncSystemTypeRowsForRecover(CTabula* tb, DuvoProjectSettingMEPObjectType mepType,
                                            MEPDisciplineId discipline, const web::json::value& rows,
                                            std::set<std::wstring>& createdIds);
// Deletes the "SYS" records that the table of del lists; ids without a record
// are passed over. A table that is no array counts as one failure.
SyncApplyCount SyncDeletedSystemType(const web::json::value& del, CTabula* tb, std::wstring tableName);

// MEP material series ("SMS" with its connection serie "COS"). True when the
// row was applied whole; false for a null connection, a null row, a row that
// could not be read (nothing written), a fitting left out because its texts do
// not fit (the rest is written, as the local writer does), or a record that
// could not be written.
bool SyncMaterialSerie(const web::json::value& row, CTabula* tb, DuvoProjectSettingMEPObjectType mepType,
                       MEPDisciplineId discipline);
// Appends one fitting item per rule of the array, each with its own category
// code and the given rule group. Throws on a rule that cannot be read.
void GetFittingProductsOfOneRuleType(RoutingPreferenceRuleGroupType ruleGroup, const web::json::value& rules,
                                     std::vector<FittingRecordItem>& items);
// Deletes the "SMS" records that the table of del lists, each with its "COS".
SyncApplyCount SyncDeletedMaterialSerie(const web::json::value& del, CTabula* tb, std::wstring tableName);

// Configuration-tree nodes of "MaterialSeries" / "HVACMaterialSeries": a
// material ("MTS") when "parentID" is empty, else a pipe size module ("PSI").
// True when the node was applied; false for a null connection or node or a
// node that could not be read (nothing written).
bool SyncPipeSizeTableItem(CTabula* tb, MEPDisciplineId discipline, const web::json::value& node);
// Nodes of the other groups: duct, cable, conduit and cable-tray size modules
// and serie groups ("MSG"). True when applied, and for a group name that no
// applier knows (such nodes are passed over by every reader); false as above.
bool SyncSizeTableExceptPipeAndGroupTableItem(CTabula* tb, std::wstring groupName, const web::json::value& node);

// Deletes what the "ConfigTree" nodes of del name, by group: a material or pipe
// size module, a duct size module with its material, a cable, conduit or tray
// size module, a serie group. Nodes of other groups are passed over, and so
// are all but those of onlyGroup when it is given.
SyncApplyCount SyncDeletedConfigTreeNodes(const web::json::value& del, CTabula* tb, const std::wstring& onlyGroup = {});

}  // namespace duvo
