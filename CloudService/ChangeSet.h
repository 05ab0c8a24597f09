#pragma once
// The changes one request asks for (a created, edited or removed list, a
// combination send or a whole patch) and their all-or-nothing application.
#include <cpprest/json.h>

#include <optional>
#include <string>
#include <vector>

#include "CloudStore.h"
#include "CloudTables.h"

namespace duvo::cloud {

enum class ChangeKind { Remove, Create, Recover, Edit };

struct Change {
    ChangeKind kind;
    const TableRule* table;
    std::string id;
    web::json::value row;  // null for removals
};

struct ChangeSet {
    std::vector<Change> changes;
    // The version the sender's changes were made on (patches only); edits and
    // removals of rows changed after it are refused instead of overwriting.
    std::optional<int> baseVersion;
};

// Readers fill the set and answer nullopt, or answer why the input is malformed.
// Rows of a created list are bare; rows of an edited list are {"id", "data"}.
std::optional<std::string> ReadRowList(const TableRule& table, const web::json::value& rows, ChangeKind kind,
                                       ChangeSet& set);
std::optional<std::string> ReadIdList(const TableRule& table, const web::json::value& ids, ChangeSet& set);
// A whole upload patch; its "userID" must be the sender's.
std::optional<std::string> ReadPatch(const web::json::value& patch, const std::string& senderId, ChangeSet& set);

enum class ApplyOutcome { Applied, NotInitialised, DuplicateName, Conflict };

struct ApplyResult {
    ApplyOutcome outcome = ApplyOutcome::Applied;
    int version = 0;     // the project's version afterwards
    std::string reason;  // for refusals
};

// Applies every change or none. A change that matches what the store holds
// (a re-sent creation or edit, a removal of a row no longer held) is no change;
// the version rises by one when anything changed.
ApplyResult ApplyChangeSet(CloudStore& store, const std::string& project, const ChangeSet& set);

}  // namespace duvo::cloud

namespace duvo::cloud {

// Gives a project never initialised its first settings, the template's rows,
// at version 1. A project that holds settings keeps them: nothing changes.
ApplyResult InitialiseProject(CloudStore& store, const std::string& project, const std::string& templateId,
                              const ChangeSet& templateRows);

}  // namespace duvo::cloud
