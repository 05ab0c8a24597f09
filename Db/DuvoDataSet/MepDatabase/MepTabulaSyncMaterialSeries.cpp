// Cloud MEP material serie rows into "SMS" records with their connection serie
// ("COS") and its fitting list, and their deletions.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaSyncAppliers.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

// Applies one downloaded serie row in two stages: readRow converts the JSON into a SerieRow and
// may throw, then writeSerie and writeConnectionSerie change records through the shared CTabula.
// That connection has a single current record, so the order of fetch, set and save calls matters,
// and the connection serie can be written only while the serie that refers to it is current.
// Optional members of SerieRow carry the difference between absent in the row and present.
// Deletion goes through ForEachDeletedRow and takes the connection serie along with its serie.
constexpr char kSerieClass[] = "SMS";
constexpr char kConnectionSerieClass[] = "COS";
constexpr char kSizeModuleClass[] = "PSI";

namespace Field = RecordFieldId;

// The "connective" of a serie that holds no connection serie.
constexpr std::int32_t kNoConnectionSerie = -1;
// Upper size of a fitting rule whose "max" is absent or not a number.
constexpr float kDefaultFittingMax = 1000000.0f;

// Pairs a row's array name with the rule group its items are stored under. Several names may share
// a group.
struct FittingKey {
    const wchar_t* key;
    RoutingPreferenceRuleGroupType ruleGroup;
};

// The arrays read after "Elbow"/"Bend", in the order their items are stored.
constexpr FittingKey kCommonFittingKeys[] = {{L"Tee", RuleGroup_Tee},
                                             {L"Cross", RuleGroup_Cross},
                                             {L"Transition", RuleGroup_Transition},
                                             {L"Union", RuleGroup_Union},
                                             {L"Cap", RuleGroup_Cap}};
constexpr FittingKey kDuctFittingKeys[] = {{L"Round", RuleGroup_Round}};
// "HorizontalBend" and "HorizontalTee" use the same groups as "Elbow" and "Tee", so a tray row
// holding both names gets the items of both arrays in one group, the common ones first.
constexpr FittingKey kCableTrayFittingKeys[] = {{L"HorizontalBend", RuleGroup_Elbow},
                                                {L"HorizontalTee", RuleGroup_Tee},
                                                {L"VerticalInsideBend", RuleGroup_VerticalInsideBend},
                                                {L"VerticalOutsideBend", RuleGroup_VerticalOutsideBend},
                                                {L"VerticalLateralTee", RuleGroup_VerticalLateralTee},
                                                {L"VerticalLateralElbow", RuleGroup_VerticalLateralElbow},
                                                {L"VerticalLeftLateralElbow", RuleGroup_VerticalLeftLateralElbow},
                                                {L"VerticalRightLateralElbow", RuleGroup_VerticalRightLateralElbow},
                                                {L"VerticalDownwardTee", RuleGroup_VerticalDownwardTee},
                                                {L"VerticalUpTee", RuleGroup_VerticalUpTee}};

// One row, read whole before anything is written. An empty reference text
// means no reference, as the local writer leaves none.
struct SerieRow {
    std::wstring id;
    std::wstring name;
    std::optional<double> createTime;
    std::optional<float> minSize;
    std::optional<float> maxSize;
    std::optional<std::int16_t> junctionType;
    // Taken from "PipeSegmentId"; for a conduit "parentID" replaces it when present.
    std::optional<std::wstring> sizeModuleId;
    std::optional<std::wstring> serieGroupId;  // pipe and duct: always rewritten
    std::optional<std::int16_t> trayShape;     // cable tray: the size module is looked up by it
    // Kept at 32 bits so that it is compared with kNoConnectionSerie before being narrowed for
    // storage.
    std::optional<std::int32_t> connectionType;
    // Not optional: a row without fitting arrays and one with empty arrays look the same.
    std::vector<FittingRecordItem> fittings;
};

bool has(const web::json::value& row, const char* key) {
    return row.has_field(key);
}

std::optional<float> sizeNumber(const web::json::value& row, const char* key) {
    if (!has(row, key)) return std::nullopt;
    // A member that is present but not a number gives 0, not an absent value, so the stored size
    // is overwritten with 0.
    float value = 0.0f;
    ReadSizeNumber(row.at(key), value);
    return value;
}

void readFittingArray(const web::json::value& row, const FittingKey& key, std::vector<FittingRecordItem>& items) {
    const std::string name = tesk::StringUtil::ToUtf8(key.key);
    if (has(row, name.c_str())) GetFittingProductsOfOneRuleType(key.ruleGroup, row.at(name), items);
}

SerieRow readRow(const web::json::value& row, DuvoProjectSettingMEPObjectType mepType) {
    SerieRow read;
    // ID and name are required for each type; a failure here or further down throws before any
    // record has been touched.
    read.id = RequiredText(row, L"ID");
    read.name = RequiredText(row, L"name");
    if (has(row, "CreateTime")) read.createTime = JsonCreateTime(row.at("CreateTime"));
    read.minSize = sizeNumber(row, "minSize");
    read.maxSize = sizeNumber(row, "maxSize");
    if (has(row, "preferredConnect")) {
        read.junctionType =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(JsonInt32(row.at("preferredConnect"))));
    }
    if (has(row, "PipeSegmentId")) read.sizeModuleId = RequiredText(row, L"PipeSegmentId");
    switch (mepType) {
        case MEPObjectType_Pipe:
        case MEPObjectType_Duct:
            // A missing "parentID" becomes an empty text, not an absent value, so writeSerie
            // clears an old group reference.
            read.serieGroupId = has(row, "parentID") ? RequiredText(row, L"parentID") : std::wstring();
            break;
        case MEPObjectType_Conduit:
            // Runs after "PipeSegmentId" was read, so "parentID" wins when a conduit row has both.
            if (has(row, "parentID")) read.sizeModuleId = RequiredText(row, L"parentID");
            break;
        case MEPObjectType_CableTray:
            // Required: a cable tray row without "type" is refused as a whole.
            read.trayShape = RequiredShort(row, L"type");
            break;
        default:
            break;
    }
    if (has(row, "connective")) read.connectionType = JsonInt32(row.at("connective"));

    // Rule group 1: "Bend" stands in for "Elbow" only where "Elbow" is absent.
    readFittingArray(row, {has(row, "Elbow") ? L"Elbow" : L"Bend", RuleGroup_Elbow}, read.fittings);
    for (const FittingKey& key : kCommonFittingKeys) readFittingArray(row, key, read.fittings);
    if (mepType == MEPObjectType_Duct) {
        for (const FittingKey& key : kDuctFittingKeys) readFittingArray(row, key, read.fittings);
    }
    if (mepType == MEPObjectType_CableTray) {
        for (const FittingKey& key : kCableTrayFittingKeys) readFittingArray(row, key, read.fittings);
    }
    return read;
}

bool setOrRemoveText(CTabula* tb, short field, const std::wstring& text) {
    return text.empty() ? tb->removeAttribute(field) : tb->setWsz(field, text, -1);
}

// The first cable-tray size module of the shape, type and discipline.
std::optional<std::wstring> findTraySizeModule(CTabula* tb, std::int16_t shape, short mepType, short discipline) {
    std::optional<std::wstring> found;
    // Filters left over from an earlier scan would narrow this one, so they are dropped before the
    // three are set.
    tb->resetFilters();
    tb->setFilter(Field::CableTrayShape, "=", shape);
    tb->setFilter(Field::Discipline, "=", discipline);
    tb->setFilter(Field::MepType, "=", mepType);
    std::wstring id;
    if (tb->fetchFirstMember(kSizeModuleClass) && tb->getObjId(id)) found = id;
    // A scan of another applier must not inherit these.
    tb->resetFilters();
    return found;
}

bool writeSerie(CTabula* tb, const SerieRow& row, short mepType, short discipline) {
    // An existing record is fetched and updated, so attributes the row does not mention keep their
    // values; otherwise a new record is created.
    if (!(tb->existRec(kSerieClass, row.id) ? tb->fetchEqualRec(kSerieClass, row.id)
                                            : tb->createRec(kSerieClass, row.id))) {
        return false;
    }
    bool written = tb->setWsz(Field::Name, row.name, -1);
    // The call stands before "&& written" so that it is made even after an earlier failure. One
    // failed attribute makes the result false but does not stop the others from being set; the
    // save below follows the same pattern.
    written = tb->setShort(Field::MepType, mepType) && written;
    written = tb->setShort(Field::Discipline, discipline) && written;
    if (row.createTime) written = tb->setDouble(Field::CreateTime, *row.createTime) && written;
    if (row.minSize) written = tb->setFloat(Field::MinSize, *row.minSize) && written;
    if (row.maxSize) written = tb->setFloat(Field::MaxSize, *row.maxSize) && written;
    if (row.junctionType) written = tb->setShort(Field::JunctionType, *row.junctionType) && written;
    if (row.sizeModuleId) written = setOrRemoveText(tb, Field::SizeModuleId, *row.sizeModuleId) && written;
    if (row.serieGroupId) written = setOrRemoveText(tb, Field::SerieGroupId, *row.serieGroupId) && written;
    if (row.trayShape) {
        const std::optional<std::wstring> sizeModule = findTraySizeModule(tb, *row.trayShape, mepType, discipline);
        // The lookup moved the connection to a size module record, so the serie must be made
        // current again; otherwise the id would be set on the wrong record.
        written = tb->fetchEqualRec(kSerieClass, row.id) && written;
        // A size module that was found replaces the one from "PipeSegmentId"; when none matches,
        // the attribute is left alone.
        if (sizeModule) written = tb->setWsz(Field::SizeModuleId, *sizeModule, -1) && written;
    }
    return tb->saveRec() && written;
}

// Positions the serie's connection serie, making one (and the reference to it)
// when the serie refers to none that exists.
bool positionConnectionSerie(CTabula* tb) {
    std::wstring id;
    // An empty reference and one to a record that cannot be fetched are treated alike: both lead
    // to a new connection serie.
    if (tb->getWsz(Field::ConnectionSerieId, id, -1) && !id.empty() && tb->fetchEqualRec(kConnectionSerieClass, id)) {
        return true;
    }
    id = tesk::NewIdText();
    // The new id is saved on the serie before createRec, which makes the connection serie the
    // current record.
    if (!tb->setWsz(Field::ConnectionSerieId, id, -1) || !tb->saveRec()) return false;
    return tb->createRec(kConnectionSerieClass, id);
}

bool writeConnectionSerie(CTabula* tb, const SerieRow& row, short mepType) {
    // A serie without connection serie is stored without one, as locally.
    if (row.connectionType == kNoConnectionSerie && row.fittings.empty()) {
        return tb->removeAttribute(Field::ConnectionSerieId) && tb->saveRec();
    }
    if (!positionConnectionSerie(tb)) return false;
    bool written = tb->setShort(Field::MepType, mepType);
    // Without "connective" the stored connection type is not touched. The cast keeps the low 16
    // bits, so -1 is stored as -1.
    if (row.connectionType) {
        written =
            tb->setShort(Field::ConnectionType, static_cast<short>(static_cast<std::uint16_t>(*row.connectionType))) &&
            written;
    }
    written = WriteRecordItems<FittingRecordItem>(tb, row.fittings) && written;
    return tb->saveRec() && written;
}

void warnDeleteFailed(const std::wstring& logged) {
    TESK_DEBUG_WARN(L"SyncDeletedMaterialSerie", L"删除管配件组合失败", L"duvo", L"2021-1-5");
    // The text is empty when the table itself is no array; only the general message is logged
    // then.
    if (!logged.empty()) WriteSyncLogLine(logged);
    WriteSyncLogLine(L"删除管配件组合失败");
}

}  // namespace

void GetFittingProductsOfOneRuleType(RoutingPreferenceRuleGroupType ruleGroup, const web::json::value& rules,
                                     std::vector<FittingRecordItem>& items) {
    // Throws when rules is no array or a rule lacks a required member. Items appended before the
    // throw stay in items, which does no harm in readRow because the whole row is dropped with
    // them.
    for (const web::json::value& rule : rules.as_array()) {
        FittingRecordItem item;
        item.categoryCode = RequiredText(rule, L"categoryCode");
        const web::json::value& id = rule.at("id");
        // The id may be text or a number. An id of another type, such as null, raises no error and
        // leaves componentId as a new item has it.
        if (id.is_string()) {
            item.componentId = JsonToWide(id);
        } else if (id.is_number()) {
            const web::json::number& number = id.as_number();
            // Converting a double outside the signed 64-bit range is undefined. The negated
            // comparison also catches NaN, which a plain ">=" would let through. A fractional id
            // in range is cut, so 7.9 becomes 7.
            if (!number.is_integral() && !(std::fabs(number.to_double()) < 9223372036854775808.0)) {
                throw web::json::json_exception("number out of range");
            }
            item.componentId = Int64ToWString(number.to_int64());
        }
        item.partType = RequiredInt32(rule, L"FittingPartType");
        item.ruleGroup = ruleGroup;
        // The default is set first because ReadSizeNumber leaves its target alone for a value that
        // is no number; max relies on the same.
        item.min = 0.0f;
        if (rule.has_field("min")) ReadSizeNumber(rule.at("min"), item.min);
        item.max = kDefaultFittingMax;
        if (rule.has_field("max")) ReadSizeNumber(rule.at("max"), item.max);
        items.push_back(std::move(item));
    }
}

bool SyncMaterialSerie(const web::json::value& row, CTabula* tb, DuvoProjectSettingMEPObjectType mepType,
                       MEPDisciplineId discipline) {
    if (!tb) {
        TESK_DEBUG_WARN(L"SyncMaterialSerie", L"tb为空", L"duvo", L"2021-04-25");
        return false;
    }
    if (row.is_null()) return false;
    std::optional<SerieRow> read;
    try {
        // The row is read completely before the first write, so a malformed one is logged and
        // leaves the records unchanged.
        read = readRow(row, mepType);
    } catch (const std::exception& error) {
        LogRowFailure(RowIdForLog(row), error);
        return false;
    }
    // A fitting whose texts do not fit its item is left out, as the local writer does.
    bool whole = true;
    // Filtering comes before writeConnectionSerie, whose test for empty fittings therefore sees
    // only those that can be stored. Dropping one does not stop the row: the rest is written, but
    // the result is false.
    std::erase_if(read->fittings, [&whole](const FittingRecordItem& item) {
        if (item.TextsFit()) return false;
        TESK_DEBUG_WARN(L"SyncMaterialSerie", L"构件分类编码或ID超出字段长度，未保存该管件: " + item.componentId,
                        L"duvo", L"2021-04-25");
        whole = false;
        return true;
    });
    const short storedType = static_cast<short>(mepType);
    const short storedDiscipline = static_cast<short>(discipline);
    // Must come first: it leaves the serie as the current record, from which writeConnectionSerie
    // reads and changes the reference.
    if (!writeSerie(tb, *read, storedType, storedDiscipline)) return false;
    return writeConnectionSerie(tb, *read, storedType) && whole;
}

SyncApplyCount SyncDeletedMaterialSerie(const web::json::value& del, CTabula* tb, std::wstring tableName) {
    if (!tb) return {};
    return ForEachDeletedRow(del, tableName, warnDeleteFailed, [tb](const std::wstring& id) -> std::optional<bool> {
        // A serie that is already gone counts neither as applied nor as failed, so repeating a
        // deletion reports no error.
        if (!tb->existRec(kSerieClass, id)) return std::nullopt;
        bool deleted = true;
        std::wstring connectionSerieId;
        // The connection serie's id is stored on the serie, so it is read before the serie is
        // deleted. A missing or dangling reference is no failure.
        if (tb->fetchEqualRec(kSerieClass, id) && tb->getWsz(Field::ConnectionSerieId, connectionSerieId, -1) &&
            !connectionSerieId.empty() && tb->existRec(kConnectionSerieClass, connectionSerieId)) {
            deleted = tb->deleteRec(kConnectionSerieClass, connectionSerieId);
        }
        // The serie is deleted even when its connection serie could not be, but the row then
        // counts as failed.
        return tb->deleteRec(kSerieClass, id) && deleted;
    });
}

}  // namespace duvo
