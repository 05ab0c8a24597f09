// Reading and applying change sets.
#include "ChangeSet.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace duvo::cloud {
namespace {

// Keeps each row to one change per set, across all lists: an id in both "removeList" and
// "createList" is refused. ApplyChangeSet sorts changes by kind, so two changes of one row would
// lose the order the sender gave them. Tables are compared by address, so changes of one table
// must point to the same TableRule.
std::optional<std::string> AddChange(ChangeSet& set, Change change) {
    for (const Change& held : set.changes) {
        if (held.table == change.table && held.id == change.id) {
            return "\"" + change.id + "\" of " + TableName(*change.table) + " is changed twice in one request";
        }
    }
    set.changes.push_back(std::move(change));
    return std::nullopt;
}

// Edited rows of a list send come wrapped; a patch carries them bare.
std::optional<std::string> ReadOneRow(const TableRule& table, const web::json::value& entry, ChangeKind kind,
                                      bool wrapped, ChangeSet& set) {
    const web::json::value* row = &entry;
    if (wrapped) {
        if (!entry.is_object() || !entry.has_string_field("id") || !entry.has_object_field("data")) {
            return "an edited row of " + TableName(table) + " is not {\"id\", \"data\"}";
        }
        row = &entry.at("data");
    }
    // The row is checked before RowId reads its id, and the wrapper's id is compared last, once
    // there is a row id to compare it with.
    if (auto error = CheckRow(table, *row)) return error;
    const std::string id = RowId(table, *row);
    if (wrapped && entry.at("id").as_string() != id) {
        return "edited row " + id + " is wrapped under another id";
    }
    return AddChange(set, {kind, &table, id, *row});
}

// Reads one {table: rows} object of a patch. The allowed predicate decides which tables this list
// may name, and removals branch off to ReadIdList because they carry ids instead of rows. On an
// error the set keeps what was read so far, so a caller must drop it, as the request handlers do.
std::optional<std::string> ReadTableLists(const web::json::value& list, const char* listName, ChangeKind kind,
                                          bool (*allowed)(const TableRule&), ChangeSet& set) {
    if (!list.is_object()) return std::string("\"") + listName + "\" is not an object";
    for (const auto& [name, rows] : list.as_object()) {
        const TableRule* table = FindTable(name);
        if (table == nullptr || !allowed(*table)) return std::string("\"") + listName + "\" names table " + name;
        if (kind == ChangeKind::Remove) {
            if (auto error = ReadIdList(*table, rows, set)) return error;
            continue;
        }
        if (!rows.is_array()) return std::string("\"") + listName + "\"." + name + " is not an array";
        for (const web::json::value& row : rows.as_array()) {
            if (auto error = ReadOneRow(*table, row, kind, false, set)) return error;
        }
    }
    return std::nullopt;
}

// Key for the set of names written by one request. Table and kind are part of the order, so the
// same text in two tables, or under two kinds, counts as two names.
struct NameInUse {
    std::string table;
    RowName name;
    bool operator<(const NameInUse& other) const {
        return std::tie(table, name.kind, name.text) < std::tie(other.table, other.name.kind, other.name.text);
    }
};

ApplyResult Refused(ApplyOutcome outcome, int version, std::string reason) {
    return {outcome, version, std::move(reason)};
}

}  // namespace

// Only edits are read as wrapped rows here. An empty array is accepted and adds nothing; whether
// an empty set is allowed is left to the caller.
std::optional<std::string> ReadRowList(const TableRule& table, const web::json::value& rows, ChangeKind kind,
                                       ChangeSet& set) {
    if (!rows.is_array()) return "\"rows\" is not an array";
    for (const web::json::value& row : rows.as_array()) {
        if (auto error = ReadOneRow(table, row, kind, kind == ChangeKind::Edit, set)) return error;
    }
    return std::nullopt;
}

// Removals are stored with a null row, which ApplyChangeSet never passes to NameOfRow. An id
// listed twice is refused by AddChange.
std::optional<std::string> ReadIdList(const TableRule& table, const web::json::value& ids, ChangeSet& set) {
    if (!ids.is_array()) return "the ids of " + TableName(table) + " are not an array";
    for (const web::json::value& id : ids.as_array()) {
        if (!id.is_string() || id.as_string().empty()) return "an id of " + TableName(table) + " is not a text";
        if (auto error = AddChange(set, {ChangeKind::Remove, &table, id.as_string(), web::json::value::null()})) {
            return error;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadPatch(const web::json::value& patch, const std::string& senderId, ChangeSet& set) {
    if (!patch.is_object()) return "the patch is not an object";
    if (!patch.has_string_field("duvo_version")) return "the patch has no \"duvo_version\"";
    if (!patch.has_number_field("version") || !patch.at("version").is_integer()) {
        return "the patch has no integral \"version\"";
    }
    if (!patch.has_number_field("force") || !patch.at("force").is_integer()) return "the patch has no \"force\"";
    if (!patch.has_string_field("userID") || patch.at("userID").as_string() != senderId) {
        return "the patch's \"userID\" is not the sender";
    }
    // Setting the base version turns on the conflict check in ApplyChangeSet and the wait at the
    // patch gate in CloudRoutes. Sets read from single lists leave it empty.
    set.baseVersion = patch.at("version").as_integer();
    // All four lists must be present, even when they hold nothing. The explicit optional in the
    // first return gives both returns of the lambda the same type.
    const auto read = [&](const char* name, ChangeKind kind, bool (*allowed)(const TableRule&)) {
        if (!patch.has_field(name)) return std::optional<std::string>(std::string("the patch has no \"") + name + "\"");
        return ReadTableLists(patch.at(name), name, kind, allowed, set);
    };
    if (auto error = read("removeList", ChangeKind::Remove, IsPatchTable)) return error;
    if (auto error = read("createList", ChangeKind::Create, IsPatchTable)) return error;
    if (auto error = read("recoveryList", ChangeKind::Recover, IsRecoveryTable)) return error;
    if (auto error = read("editList", ChangeKind::Edit, IsPatchTable)) return error;
    return std::nullopt;
}

// Works in three steps: write the changes under one new version, check the names they use, then
// raise the project's version and commit. Refusals in between return without Commit and rely on
// the transaction to drop what was already written. The current version is read before the
// transaction starts, so callers must keep other writers out; CloudRoutes does so with its store
// mutex.
ApplyResult ApplyChangeSet(CloudStore& store, const std::string& project, const ChangeSet& set) {
    const std::optional<int> current = store.ProjectVersion(project);
    if (!current) return Refused(ApplyOutcome::NotInitialised, -1, "the project holds no settings yet");

    // Removals first, so that a name given up in the same request is free again.
    std::vector<const Change*> ordered;
    for (const Change& change : set.changes) ordered.push_back(&change);
    // The order comes from the enumerators of ChangeKind: Remove, Create, Recover, Edit. Moving
    // them there changes the order of application here. The stable sort keeps the sender's order
    // within one kind.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Change* a, const Change* b) { return a->kind < b->kind; });

    CloudStore::Transaction transaction(store);
    // One number serves the whole request: at version 7, the states it ends and the states it adds
    // are all stamped 8.
    const int next = *current + 1;
    bool changed = false;
    std::set<NameInUse> namesTaken;
    // With a base version of 5, a row last changed at 7 is a conflict, while one last changed at 5
    // is not. Without a base version nothing conflicts here, so a single list edit replaces newer
    // data. Since a set holds each row once, the writes of this request cannot trip the check.
    const auto changedSinceBase = [&](const Change& change) {
        if (!set.baseVersion) return false;
        const std::optional<int> last = store.LastChange(project, TableName(*change.table), change.id);
        return last && *last > *set.baseVersion;
    };

    for (const Change* change : ordered) {
        const std::string table = TableName(*change->table);
        const std::optional<RowState> live = store.LiveRow(project, table, change->id);
        // Rows are compared with the store as serialised text, the same form in which AddState
        // receives them.
        const std::string data = change->row.is_null() ? std::string() : change->row.serialize();
        switch (change->kind) {
            case ChangeKind::Remove:
                if (!live) continue;  // already gone: done
                if (changedSinceBase(*change)) {
                    return Refused(ApplyOutcome::Conflict, *current,
                                   change->id + " of " + table + " changed after the sender's version");
                }
                store.EndLiveState(project, table, change->id, next);
                changed = true;
                continue;
            case ChangeKind::Create:
            case ChangeKind::Recover:
                if (live) {
                    if (live->data == data) continue;  // a re-sent creation
                    return Refused(ApplyOutcome::Conflict, *current, change->id + " of " + table + " exists already");
                }
                // An id that was used before is not free for a new creation, even though no live
                // row holds it. A recovery skips this test and goes on to add a live state.
                if (change->kind == ChangeKind::Create && store.HasHistory(project, table, change->id)) {
                    return Refused(ApplyOutcome::Conflict, *current,
                                   change->id + " of " + table + " was removed; only a recovery brings it back");
                }
                break;
            case ChangeKind::Edit:
                if (!live) {
                    return Refused(ApplyOutcome::Conflict, *current, change->id + " of " + table + " is not held");
                }
                // This test must come before the version check. If an edit based on version 5 was
                // stored as 6 and its answer got lost, the sender repeats it with base 5; the
                // row's last change, 6, would then look like a conflict although the data is
                // already as wanted.
                if (live->data == data) continue;  // a re-sent edit
                if (changedSinceBase(*change)) {
                    return Refused(ApplyOutcome::Conflict, *current,
                                   change->id + " of " + table + " changed after the sender's version");
                }
                // The old state ends at the same version at which the new one begins, so the row's
                // history has no gap. The break leads to AddState below, which creations,
                // recoveries and edits share.
                store.EndLiveState(project, table, change->id, next);
                break;
        }
        // A row for which NameOfRow gives nothing is stored without a name and takes no part in
        // the duplicate check.
        const std::optional<RowName> name = NameOfRow(*change->table, change->row);
        store.AddState(project, table, change->id, data, name ? std::optional(name->kind) : std::nullopt,
                       name ? std::optional(name->text) : std::nullopt, next);
        if (name) namesTaken.insert({table, *name});
        changed = true;
    }

    // Names are counted only after all writes, so two rows may swap names in one request, though
    // both hold the same name for a moment. Only names written by this request are looked up; a
    // count of 1 is the row itself.
    for (const NameInUse& taken : namesTaken) {
        if (store.CountLiveNames(project, taken.table, taken.name.kind, taken.name.text) > 1) {
            return Refused(ApplyOutcome::DuplicateName, *current,
                           "the name \"" + taken.name.text + "\" is used twice in " + taken.table);
        }
    }
    // Nothing was written on this path, so it leaves without a commit and answers the unchanged
    // version.
    if (!changed) return {ApplyOutcome::Applied, *current, {}};
    store.SetProjectVersion(project, next);
    transaction.Commit();
    return {ApplyOutcome::Applied, next, {}};
}

}  // namespace duvo::cloud

namespace duvo::cloud {

// Calling this again answers the version the project already has, so a repeated request does no
// harm. The kind of the template's changes is not looked at: each one is added as a live row, so
// the set must not contain removals. Names are not checked for duplicates here either.
ApplyResult InitialiseProject(CloudStore& store, const std::string& project, const std::string& templateId,
                              const ChangeSet& templateRows) {
    if (const std::optional<int> current = store.ProjectVersion(project)) return {ApplyOutcome::Applied, *current, {}};
    constexpr int kFirstVersion = 1;
    CloudStore::Transaction transaction(store);
    store.CreateProject(project, templateId, kFirstVersion);
    for (const Change& change : templateRows.changes) {
        const std::optional<RowName> name = NameOfRow(*change.table, change.row);
        store.AddState(project, TableName(*change.table), change.id, change.row.serialize(),
                       name ? std::optional(name->kind) : std::nullopt, name ? std::optional(name->text) : std::nullopt,
                       kFirstVersion);
    }
    transaction.Commit();
    return {ApplyOutcome::Applied, kFirstVersion, {}};
}

}  // namespace duvo::cloud
