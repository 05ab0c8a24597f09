// Change data from the row history.
#include "ChangeData.h"

#include <map>
#include <utility>
#include <vector>

namespace duvo::cloud {
namespace {

// The table's array is made on its first row, so a table without changes does not appear in the
// side at all. Writing at index size() grows the array by one.
void Append(web::json::value& side, const std::string& table, web::json::value row) {
    if (!side.has_field(table)) side[table] = web::json::value::array();
    web::json::value& rows = side[table];
    rows[rows.size()] = std::move(row);
}

}  // namespace

web::json::value BuildChangeData(CloudStore& store, const std::string& project, int sinceVersion) {
    const std::vector<RowState> states = store.StatesChangedSince(project, sinceVersion);

    // Rows in the order of their first change since the version.
    std::vector<std::pair<std::string, std::string>> order;
    // The pointers lead into states, which must stay unchanged and alive until the loop below is
    // done.
    std::map<std::pair<std::string, std::string>, std::vector<const RowState*>> byRow;
    for (const RowState& state : states) {
        auto key = std::make_pair(state.table, state.id);
        auto& list = byRow[key];
        if (list.empty()) order.push_back(key);
        list.push_back(&state);
    }

    web::json::value add = web::json::value::object();
    web::json::value del = web::json::value::object();
    for (const auto& key : order) {
        const RowState* live = nullptr;
        const RowState* atVersion = nullptr;
        const RowState* lastRemoved = nullptr;
        for (const RowState* state : byRow[key]) {
            if (!state->removed) {
                live = state;
                continue;
            }
            // A state that ended but was created at or before sinceVersion is the row the client
            // holds. With sinceVersion 5, a row written at 3 and edited at 7 puts its version 7
            // state in "add" and its version 3 state in "del".
            if (state->created <= sinceVersion) atVersion = state;
            if (lastRemoved == nullptr || *state->removed > *lastRemoved->removed) lastRemoved = state;
        }
        if (live != nullptr && live->created > sinceVersion)
            Append(add, key.first, web::json::value::parse(live->data));
        // lastRemoved counts only when the row has neither a live state nor one from sinceVersion:
        // created at 6 and removed at 8, it is reported as deleted with version 6.
        const RowState* gone = atVersion != nullptr ? atVersion : (live == nullptr ? lastRemoved : nullptr);
        if (gone != nullptr) {
            web::json::value row = web::json::value::parse(gone->data);
            row["version"] = gone->created;
            Append(del, key.first, std::move(row));
        }
    }
    if (del.size() > 0 && !del.has_field("ConfigTree")) del["ConfigTree"] = web::json::value::array();

    web::json::value data = web::json::value::object();
    data["add"] = std::move(add);
    data["del"] = std::move(del);
    return data;
}

}  // namespace duvo::cloud
