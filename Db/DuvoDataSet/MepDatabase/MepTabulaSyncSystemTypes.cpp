// Cloud system-type rows into "SYS" records, and their deletions.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncAppliers.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Writes cloud system-type rows into the settings database and deletes the records the cloud
// removed. Each row is first read whole into a SystemTypeRow by readRow and then stored by
// writeRow, so a malformed row fails before its record is touched. Both public row appliers share
// applyRows and differ only in whether the ids of new records are reported. Failures are counted
// row by row and do not stop the rows that follow.
constexpr char kSystemTypeClass[] = "SYS";

namespace Field = RecordFieldId;

// One row, read whole before anything is written.
struct SystemTypeRow {
    std::wstring id;
    std::wstring name;
    std::wstring code;
    std::wstring description;
    std::int16_t classification = 0;
    // Unset when an electrical row has no CreateTime; the record then keeps its own.
    std::optional<double> createTime;
    // Set: the field is rewritten (an empty list removes 1607, writes an empty 1610).
    std::optional<std::vector<std::wstring>> serieIds;
    std::optional<std::vector<std::wstring>> cableSpecTypeIds;
};

// With keepEmpty false, empty strings are dropped: ["", "A"] gives one text, while with true it
// gives two. The value must be an array, which readRow checks before calling.
std::vector<std::wstring> textArray(const web::json::value& array, bool keepEmpty) {
    std::vector<std::wstring> texts;
    for (const web::json::value& element : array.as_array()) {
        std::wstring text = JsonToWide(element);
        if (keepEmpty || !text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

// Throws when a required key is missing or unreadable; applyRows catches that and counts the row
// as failed.
SystemTypeRow readRow(const web::json::value& row, bool electrical) {
    SystemTypeRow read;
    read.id = RequiredText(row, L"ID");
    read.name = RequiredText(row, L"systemType");
    read.code = RequiredText(row, L"code");
    read.description = RequiredText(row, L"description");
    read.classification = RequiredShort(row, L"systemCategory");
    // Optional for electrical rows only. For the other tables a missing CreateTime makes at()
    // throw, which fails the row.
    if (!electrical || row.has_field("CreateTime")) read.createTime = JsonCreateTime(row.at("CreateTime"));
    if (electrical) {
        // The key is required; null (or another kind) keeps what the record holds.
        const web::json::value& bindIds = row.at("bindIDs");
        if (bindIds.is_array()) read.cableSpecTypeIds = textArray(bindIds, true);
    } else {
        // A missing or non-array fittingIds leaves serieIds unset, so the stored list survives. An
        // empty array, or one holding just empty strings, sets an empty list, and writeRow then
        // removes the attribute.
        if (row.has_field("fittingIds") && row.at("fittingIds").is_array()) {
            read.serieIds = textArray(row.at("fittingIds"), false);
        }
        // As the local writer: a system type of these tables has no cable-spec types.
        read.cableSpecTypeIds.emplace();
    }
    return read;
}

CWszArray toWszArray(const std::vector<std::wstring>& texts) {
    CWszArray array;
    for (const std::wstring& text : texts) array.append(text);
    return array;
}

// Creates the record or fetches the existing one, then sets its fields. False means that the
// record could not be reached, a field was not written or the save failed.
bool writeRow(CTabula* tb, const SystemTypeRow& row, short mepType, short discipline,
              std::set<std::wstring>* createdIds) {
    const bool created = !tb->existRec(kSystemTypeClass, row.id);
    if (!(created ? tb->createRec(kSystemTypeClass, row.id) : tb->fetchEqualRec(kSystemTypeClass, row.id))) {
        return false;
    }
    // Only ids that had no record before are reported, because recovery logs them as new local
    // settings.
    if (created && createdIds) createdIds->insert(row.id);
    bool written = tb->setShort(Field::MepType, mepType);
    // The setter stands before `&& written` so that it runs even after an earlier field failed;
    // the other order would skip the remaining fields.
    written = tb->setWsz(Field::Name, row.name, -1) && written;
    written = tb->setWsz(Field::Code, row.code, -1) && written;
    written = tb->setWsz(Field::Description, row.description, -1) && written;
    written = tb->setShort(Field::Discipline, discipline) && written;
    written = tb->setShort(Field::Classification, row.classification) && written;
    if (row.createTime) written = tb->setDouble(Field::CreateTime, *row.createTime) && written;
    if (row.serieIds) {
        written = (row.serieIds->empty() ? tb->removeAttribute(Field::SerieIds)
                                         : tb->setWszArray(Field::SerieIds, toWszArray(*row.serieIds), -1)) &&
                  written;
    }
    if (row.cableSpecTypeIds) {
        written = tb->setWszArray(Field::CableSpecTypeIds, toWszArray(*row.cableSpecTypeIds), -1) && written;
    }
    // saveRec also comes first: the fields that were written are saved, though the row still
    // counts as failed.
    return tb->saveRec() && written;
}

SyncApplyCount applyRows(CTabula* tb, DuvoProjectSettingMEPObjectType mepType, MEPDisciplineId discipline,
                         const web::json::value& rows, std::set<std::wstring>* createdIds) {
    SyncApplyCount count;
    // A null table means the change data has nothing for it, so neither count moves.
    if (!tb || rows.is_null()) return count;
    if (!rows.is_array()) {
        TESK_DEBUG_WARN(L"SyncSystemTypeRows", L"系统类型表不是数组", L"duvo", L"2021-1-5");
        // The whole table counts as one failure, which lets callers that test failed > 0 notice
        // it.
        ++count.failed;
        return count;
    }
    // The discipline decides, not the MEP type passed in: Cable with Electrical is stored as
    // ElectricalSystemType.
    const bool electrical = discipline == MEPDiscipline_Electrical;
    // Electrical system types are stored with their own MEP type.
    const short storedType = static_cast<short>(electrical ? MEPObjectType_ElectricalSystemType : mepType);
    const short storedDiscipline = static_cast<short>(discipline);
    for (const web::json::value& row : rows.as_array()) {
        // Stays empty when readRow throws, which leads to the failed branch below. Three rows of
        // which one lacks its code end as two applied and one failed.
        std::optional<SystemTypeRow> read;
        try {
            read = readRow(row, electrical);
        } catch (const std::exception& error) {
            LogRowFailure(RowIdForLog(row), error);
        }
        if (read && writeRow(tb, *read, storedType, storedDiscipline, createdIds)) {
            ++count.applied;
        } else {
            ++count.failed;
        }
    }
    return count;
}

}  // namespace

SyncApplyCount SyncSystemTypeRows(CTabula* tb, DuvoProjectSettingMEPObjectType mepType, MEPDisciplineId discipline,
                                  const web::json::value& rows) {
    return applyRows(tb, mepType, discipline, rows, nullptr);
}

// Ids are added to createdIds without clearing it first.
SyncApplyCount SyncSystemTypeRowsForRecover(CTabula* tb, DuvoProjectSettingMEPObjectType mepType,
                                            MEPDisciplineId discipline, const web::json::value& rows,
                                            std::set<std::wstring>& createdIds) {
    return applyRows(tb, mepType, discipline, rows, &createdIds);
}

// Deletes the "SYS" records of the ids listed for tableName. Without a database nothing is
// attempted and both counts stay zero.
SyncApplyCount SyncDeletedSystemType(const web::json::value& del, CTabula* tb, std::wstring tableName) {
    if (!tb) return {};
    const auto fail = [](const std::wstring& logged) {
        TESK_DEBUG_WARN(L"SyncDeletedSystemType", L"删除系统类型失败", L"duvo", L"2021-1-5");
        if (!logged.empty()) WriteSyncLogLine(logged);
        WriteSyncLogLine(L"删除系统类型失败");
    };
    return ForEachDeletedRow(del, tableName, fail, [tb](const std::wstring& id) -> std::optional<bool> {
        // An empty result keeps a record that is already gone apart from a deletion that failed,
        // which gives false.
        if (!tb->existRec(kSystemTypeClass, id)) return std::nullopt;
        return tb->deleteRec(kSystemTypeClass, id);
    });
}

}  // namespace duvo
