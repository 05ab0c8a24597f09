// The upload's own patch in the cloud's change data: rows compared as the
// service hands them back, so that the file's version can move past its own
// patch and a patch whose answer was lost is known to have gone through.
#include "MepTabulaSyncOwnPatch.h"

#include <map>
#include <set>

#include "FileHeader.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"

namespace duvo {
namespace {

// A row as the service gives it back: parsed from its text.
std::string Canonical(const web::json::value& row) {
    return web::json::value::parse(row.serialize()).serialize();
}

// The rows a patch created, re-created or edited (table -> id -> row), and the
// ids it edited or removed (table -> ids): those the change data lists in "del".
class SentRows {
public:
    explicit SentRows(const web::json::value& patch) {
        for (const char* list : {"createList", "recoveryList", "editList"}) {
            if (!patch.has_object_field(list)) continue;
            const bool edits = std::string(list) == "editList";
            for (const auto& [table, rows] : patch.at(list).as_object()) {
                if (!rows.is_array()) continue;
                for (const web::json::value& row : rows.as_array()) {
                    if (!row.has_string_field("ID")) continue;
                    m_rows[table][row.at("ID").as_string()] = Canonical(row);
                    if (edits) m_replaced[table].insert(row.at("ID").as_string());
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

    // Every row of the change data is one of the patch's.
    bool HoldAll(const web::json::value& data) const {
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

    // Every row of the patch is in the change data as sent, every removal too.
    bool HeldIn(const web::json::value& data) const {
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

private:
    static bool WellFormed(const web::json::value& data) {
        if (!data.is_object() || !data.has_object_field("add") || !data.has_object_field("del")) return false;
        for (const char* side : {"add", "del"}) {
            for (const auto& [table, rows] : data.at(side).as_object()) {
                if (!rows.is_array()) return false;
            }
        }
        return true;
    }
    bool Sent(const std::string& table, const web::json::value& row) const {
        const auto rows = m_rows.find(table);
        if (!row.has_string_field("ID") || rows == m_rows.end()) return false;
        const auto sent = rows->second.find(row.at("ID").as_string());
        return sent != rows->second.end() && sent->second == Canonical(row);
    }
    bool Replaced(const std::string& table, const std::string& id) const {
        for (const auto* ids : {&m_replaced, &m_removed}) {
            const auto found = ids->find(table);
            if (found != ids->end() && found->second.count(id)) return true;
        }
        return false;
    }

    std::map<std::string, std::map<std::string, std::string>> m_rows;
    std::map<std::string, std::set<std::string>> m_replaced;
    std::map<std::string, std::set<std::string>> m_removed;
};

// The file's version moves from `from` to `to`, unless another writer moved it meanwhile.
void MoveLocalVersion(const std::wstring& dataPath, const std::wstring& ddtPath, int from, int to) {
    TabulaSession settings = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, true, false);
    if (!settings || !PositionFileHeader(settings.get(), false)) return;
    int version = 0;
    if (!settings->getLong(FileHeaderRecord::LocalVersionField, version) || version != from ||
        !settings->setLong(FileHeaderRecord::LocalVersionField, to) || !settings->saveRec()) {
        settings.Abandon();
        return;
    }
    settings.Close();
}

}  // namespace

// Stored, so that the patch does not come back as changes of another client and
// win over local edits made since; with anything else in between, the version
// stays and the next round downloads what the file lacks.
void CheckpointOwnPatch(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                        const std::wstring& dataPath, const std::wstring& ddtPath, int baseVersion, int newVersion,
                        const web::json::value& patch) {
    if (newVersion <= baseVersion) return;
    web::json::value data;
    if (!client.GetCloudData(projectId, baseVersion, data) || !SentRows(patch).HoldAll(data)) return;
    MoveLocalVersion(dataPath, ddtPath, baseVersion, newVersion);
}

bool FindPatchHeld(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId, int baseVersion,
                   const web::json::value& patch, int& heldVersion) {
    // The version first: whatever came after it shows in the change data.
    int version = 0;
    web::json::value data;
    if (!client.GetVersion(projectId, version) || version <= baseVersion ||
        !client.GetCloudData(projectId, baseVersion, data))
        return false;
    const SentRows sent(patch);
    if (!sent.HeldIn(data)) return false;
    heldVersion = sent.HoldAll(data) ? version : baseVersion;
    return true;
}

}  // namespace duvo
