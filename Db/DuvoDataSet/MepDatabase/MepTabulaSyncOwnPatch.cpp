// A settings file's own patch in the cloud's change data: rows compared as the
// service hands them back, so that the file's version can move past its own
// patch, a patch whose answer was lost is known to have gone through, and one
// whose sender died is known when it comes back.
#include "MepTabulaSyncOwnPatch.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChangeStatusLog.h"
#include "FileHeader.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/FileUtility.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// A row as the service gives it back: parsed from its text.
std::string Canonical(const web::json::value& row) {
    return web::json::value::parse(row.serialize()).serialize();
}

bool WellFormed(const web::json::value& data) {
    if (!data.is_object() || !data.has_object_field("add") || !data.has_object_field("del")) return false;
    for (const char* side : {"add", "del"}) {
        for (const auto& [table, rows] : data.at(side).as_object()) {
            if (!rows.is_array()) return false;
        }
    }
    return true;
}

// The status of the log's note of the id, with the note made current; 0 without one.
short NoteOf(CTabula* log, const std::wstring& id) {
    short status = 0;
    ForEachLoggedKind([&]<typename Setting>() {
        const char* classCode = LoggedKind<Setting>::classCode;
        return !(log->existRec(classCode, id) && log->fetchEqualRec(classCode, id) &&
                 log->getShort(ChangeStatusRecord::StatusField, status));
    });
    return status;
}

// Ids of one change object's table, each row's "ID".
std::set<std::string> IdsOfTable(const web::json::value& object, const std::string& table) {
    std::set<std::string> ids;
    if (!object.has_array_field(table)) return ids;
    for (const web::json::value& row : object.at(table).as_array()) {
        if (row.has_string_field("ID")) ids.insert(row.at("ID").as_string());
    }
    return ids;
}

}  // namespace

PatchRows::PatchRows(const web::json::value& patch) {
    if (!patch.is_object()) return;
    for (const char* list : {"createList", "recoveryList", "editList"}) {
        if (!patch.has_object_field(list)) continue;
        const bool edits = std::string(list) == "editList";
        for (const auto& [table, rows] : patch.at(list).as_object()) {
            if (!rows.is_array()) continue;
            for (const web::json::value& row : rows.as_array()) {
                if (!row.has_string_field("ID")) continue;
                const std::string& id = row.at("ID").as_string();
                m_rows[table][id] = Canonical(row);
                if (edits) m_replaced[table].insert(id);
            }
        }
    }
    if (!patch.has_object_field("removeList")) return;
    for (const auto& [table, ids] : patch.at("removeList").as_object()) {
        if (!ids.is_array()) continue;
        for (const web::json::value& id : ids.as_array()) {
            if (id.is_string()) m_removed[table].insert(id.as_string());
        }
    }
}

bool PatchRows::HoldAll(const web::json::value& data) const {
    if (!WellFormed(data)) return false;
    for (const auto& [table, rows] : data.at("add").as_object()) {
        for (const web::json::value& row : rows.as_array()) {
            if (!Sent(table, row)) return false;
        }
    }
    for (const auto& [table, rows] : data.at("del").as_object()) {
        for (const web::json::value& row : rows.as_array()) {
            if (!row.has_string_field("ID") || !Replaced(table, row.at("ID").as_string())) return false;
        }
    }
    return true;
}

bool PatchRows::HeldIn(const web::json::value& data) const {
    if (!WellFormed(data)) return false;
    std::map<std::string, std::set<std::string>> added;
    for (const auto& [table, rows] : data.at("add").as_object()) {
        for (const web::json::value& row : rows.as_array()) {
            if (Sent(table, row)) added[table].insert(row.at("ID").as_string());
        }
    }
    std::map<std::string, std::set<std::string>> gone;
    for (const auto& [table, rows] : data.at("del").as_object()) {
        for (const web::json::value& row : rows.as_array()) {
            if (row.has_string_field("ID")) gone[table].insert(row.at("ID").as_string());
        }
    }
    for (const auto& [table, rows] : m_rows) {
        for (const auto& [id, row] : rows) {
            if (!added[table].count(id)) return false;
        }
    }
    for (const auto& [table, ids] : m_removed) {
        for (const std::string& id : ids) {
            if (!gone[table].count(id) || added[table].count(id)) return false;
        }
    }
    return !m_rows.empty() || !m_removed.empty();
}

bool PatchRows::Sent(const std::string& table, const web::json::value& row) const {
    const auto rows = m_rows.find(table);
    if (!row.has_string_field("ID") || rows == m_rows.end()) return false;
    const auto sent = rows->second.find(row.at("ID").as_string());
    return sent != rows->second.end() && sent->second == Canonical(row);
}

bool PatchRows::Replaced(const std::string& table, const std::string& id) const {
    for (const auto* ids : {&m_replaced, &m_removed}) {
        const auto found = ids->find(table);
        if (found != ids->end() && found->second.count(id)) return true;
    }
    return false;
}

void KeepPatchInFlight(const std::wstring& dataPath, int baseVersion, const web::json::value& patch,
                       const std::vector<LoggedChange>& changes) {
    web::json::value kept = web::json::value::object();
    kept["version"] = web::json::value::number(baseVersion);
    kept["patch"] = patch;
    web::json::value creations = web::json::value::array();
    for (const LoggedChange& change : changes) {
        if (change.entry.status != LocalChangeStatus_Created || !change.reachesCloud) continue;
        web::json::value entry = web::json::value::object();
        entry["class"] = web::json::value::string(change.entry.classCode);
        entry["id"] = web::json::value::string(tesk::StringUtil::ToUtf8(change.entry.id));
        entry["type"] = web::json::value::number(change.entry.mepType);
        entry["discipline"] = web::json::value::number(change.entry.discipline);
        creations[creations.size()] = std::move(entry);
    }
    kept["creations"] = std::move(creations);
    // Written whole under another name, then put in place: never half a record.
    const std::filesystem::path path = tesk::ToFsPath(PatchInFlightPath(dataPath));
    std::filesystem::path written = path;
    written += ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << kept.serialize();
        if (!out.flush()) return;
    }
    std::error_code ignored;
    std::filesystem::rename(written, path, ignored);
}

std::optional<PatchInFlight> PatchInFlightOf(const std::wstring& dataPath) {
    std::ifstream in(tesk::ToFsPath(PatchInFlightPath(dataPath)), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    std::error_code error;
    const web::json::value kept = web::json::value::parse(text.str(), error);
    if (error || !kept.is_object() || !kept.has_number_field("version") || !kept.at("version").is_integer() ||
        !kept.has_object_field("patch") || !kept.has_array_field("creations"))
        return std::nullopt;
    PatchInFlight inFlight{kept.at("version").as_integer(), PatchRows(kept.at("patch")), {}};
    for (const web::json::value& entry : kept.at("creations").as_array()) {
        if (!entry.has_string_field("class") || !entry.has_string_field("id") || !entry.has_number_field("type") ||
            !entry.has_number_field("discipline"))
            return std::nullopt;
        ChangeLogEntry creation;
        creation.classCode = entry.at("class").as_string();
        creation.id = tesk::StringUtil::FromUtf8(entry.at("id").as_string());
        creation.status = LocalChangeStatus_Created;
        creation.mepType = static_cast<short>(entry.at("type").as_integer());
        creation.discipline = static_cast<short>(entry.at("discipline").as_integer());
        inFlight.creations[creation.id] = std::move(creation);
    }
    return inFlight;
}

bool PatchInFlightCreates(const std::wstring& dataPath, const std::string& classCode, const std::wstring& id) {
    const std::optional<PatchInFlight> inFlight = PatchInFlightOf(dataPath);
    if (!inFlight) return false;
    const auto creation = inFlight->creations.find(id);
    return creation != inFlight->creations.end() && creation->second.classCode == classCode;
}

void ForgetPatchInFlight(const std::wstring& dataPath) {
    std::error_code ignored;
    std::filesystem::remove(tesk::ToFsPath(PatchInFlightPath(dataPath)), ignored);
}

bool MoveLocalVersion(const std::wstring& dataPath, const std::wstring& ddtPath, int from, int to) {
    if (to <= from) return false;
    TabulaSession settings = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, true, false);
    if (!settings || !PositionFileHeader(settings.get(), false)) return false;
    int version = 0;
    if (!settings->getLong(FileHeaderRecord::LocalVersionField, version) || version != from ||
        !settings->setLong(FileHeaderRecord::LocalVersionField, to) || !settings->saveRec()) {
        settings.Abandon();
        return false;
    }
    return settings.Close();
}

// Stored, so that the patch does not come back as changes of another client and
// win over local edits made since; with anything else in between, the version
// stays and the next round downloads what the file lacks.
bool CheckpointOwnPatch(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                        const std::wstring& dataPath, const std::wstring& ddtPath, int baseVersion, int newVersion,
                        const web::json::value& patch) {
    if (newVersion <= baseVersion) return false;
    web::json::value data;
    if (!client.GetCloudData(projectId, baseVersion, data) || !PatchRows(patch).HoldAll(data)) return false;
    return MoveLocalVersion(dataPath, ddtPath, baseVersion, newVersion);
}

bool FindPatchHeld(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId, int baseVersion,
                   const web::json::value& patch, int& heldVersion) {
    // The version first: whatever came after it shows in the change data.
    int version = 0;
    web::json::value data;
    if (!client.GetVersion(projectId, version) || version <= baseVersion ||
        !client.GetCloudData(projectId, baseVersion, data))
        return false;
    const PatchRows sent(patch);
    if (!sent.HeldIn(data)) return false;
    heldVersion = sent.HoldAll(data) ? version : baseVersion;
    return true;
}

// A cloud change that is this file's own patch coming back, met with a local
// change made since: a creation of a setting the log notes (the file knew the
// setting before, so the cloud has it from here: the version its upload made was
// not stored, or a patch of another client came in between), or a row the patch
// still in flight sent (its sender died before the log was pruned) of a setting
// noted since, or created by it and removed since. The local change is the newer
// one: the cloud's row is set aside and the note stays, a creation now noted as
// an edit, since the cloud holds the id, and a removed creation as a removal.
bool SetAsideOwnChanges(web::json::value& addObject, web::json::value& delObject, CTabula* data, CTabula* log,
                        const PatchInFlight* inFlight) {
    for (auto& [table, rows] : addObject.as_object()) {
        if (!rows.is_array()) continue;
        const std::set<std::string> replaced = IdsOfTable(delObject, table);
        std::set<std::string> setAside;
        web::json::value kept = web::json::value::array();
        for (const web::json::value& row : rows.as_array()) {
            if (!row.has_string_field("ID")) {
                kept[kept.size()] = row;
                continue;
            }
            const std::string& id = row.at("ID").as_string();
            const std::wstring wideId = tesk::StringUtil::FromUtf8(id);
            const bool created = !replaced.count(id);
            const bool sentFromHere = inFlight && inFlight->rows.Sent(table, row);
            short status = created || sentFromHere ? NoteOf(log, wideId) : 0;
            if (status == 0 && created && sentFromHere) {
                const auto creation = inFlight->creations.find(wideId);
                if (creation != inFlight->creations.end() &&
                    !data->existRec(creation->second.classCode.c_str(), wideId)) {
                    if (!NoteRemoval(log, creation->second)) return false;
                    status = LocalChangeStatus_Removed;
                }
            }
            if (status == 0) {
                kept[kept.size()] = row;
                continue;
            }
            if (status == LocalChangeStatus_Created &&
                (!log->setShort(ChangeStatusRecord::StatusField, static_cast<short>(LocalChangeStatus_Edited)) ||
                 !log->saveRec()))
                return false;
            if (!created) setAside.insert(id);
        }
        rows = std::move(kept);
        // An edit's "del" row goes with its "add" row.
        if (setAside.empty() || !delObject.has_array_field(table)) continue;
        web::json::value keptRemovals = web::json::value::array();
        for (const web::json::value& row : delObject.at(table).as_array()) {
            if (!row.has_string_field("ID") || !setAside.count(row.at("ID").as_string()))
                keptRemovals[keptRemovals.size()] = row;
        }
        delObject[table] = std::move(keptRemovals);
    }
    return true;
}

}  // namespace duvo
