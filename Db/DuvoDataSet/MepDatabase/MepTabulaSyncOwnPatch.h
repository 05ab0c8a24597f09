#pragma once
// Private to the synchronisation: a patch of this file found in the cloud's
// change data, so that it is never taken for another client's changes.
#include <cpprest/json.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MepTabulaSyncChangeLog.h"
#include "Tabula.h"

namespace duvo {

class DuvoProjectSettingHttpUtility;

// The rows a patch created, re-created or edited (table -> id -> row as the
// service gives it back), and the ids it edited or removed (those the change
// data lists in "del").
class PatchRows {
public:
    explicit PatchRows(const web::json::value& patch);

    // Every row of the change data is one of the patch's.
    bool HoldAll(const web::json::value& data) const;
    // Every row of the patch is in the change data as sent, every removal too.
    bool HeldIn(const web::json::value& data) const;
    // The row is one the patch created, re-created or edited, as it was sent.
    bool Sent(const std::string& table, const web::json::value& row) const;

private:
    bool Replaced(const std::string& table, const std::string& id) const;

    std::map<std::string, std::map<std::string, std::string>> m_rows;
    std::map<std::string, std::set<std::string>> m_replaced;
    std::map<std::string, std::set<std::string>> m_removed;
};

// The last patch of a settings file, kept in a file beside it from just before
// it is sent until the log is pruned, with the creations it sends: when the
// sender dies in between, the next merge knows the patch's rows for the file's
// own when they come back, and a creation removed since for a removal to send.
// A patch taken whose version the file could not take stays, without its
// creations (the cloud holds them), until the next merge has met its rows.
struct PatchInFlight {
    int baseVersion = 0;
    PatchRows rows;
    std::map<std::wstring, ChangeLogEntry> creations;  // by id
};
void KeepPatchInFlight(const std::wstring& dataPath, int baseVersion, const web::json::value& patch,
                       const std::vector<LoggedChange>& changes);
// Nothing when there is none, or it cannot be read.
std::optional<PatchInFlight> PatchInFlightOf(const std::wstring& dataPath);
void ForgetPatchInFlight(const std::wstring& dataPath);
// Whether the patch in flight beside the file sends that setting's creation.
bool PatchInFlightCreates(const std::wstring& dataPath, const std::string& classCode, const std::wstring& id);

// The file's version moves from `from` up to `to`, unless another writer moved it
// meanwhile; true when it moved.
bool MoveLocalVersion(const std::wstring& dataPath, const std::wstring& ddtPath, int from, int to);

// After an accepted patch: when the cloud's changes since the version the patch
// was made on are the patch's own rows and nothing else, the file's version moves
// to the one the patch made; true when it moved.
bool CheckpointOwnPatch(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                        const std::wstring& dataPath, const std::wstring& ddtPath, int baseVersion, int newVersion,
                        const web::json::value& patch);

// After a patch without a usable answer: true when the cloud holds every row of
// it, with heldVersion the version to take as the patch's own when nothing else
// came in between, or baseVersion when something did.
bool FindPatchHeld(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId, int baseVersion,
                   const web::json::value& patch, int& heldVersion);

// The merge's first step on its copies: a cloud creation of a setting the log
// notes, and a row of the patch in flight of a setting noted since, are this
// file's own patch coming back and are set aside; the note stays to go up (a
// creation as an edit), and a creation of the patch in flight that the file no
// longer holds is noted as a removal.
bool SetAsideOwnChanges(web::json::value& addObject, web::json::value& delObject, CTabula* data, CTabula* log,
                        const PatchInFlight* inFlight);

}  // namespace duvo
