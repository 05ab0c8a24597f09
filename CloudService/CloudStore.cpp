// SQLite statements of the service's state; every value goes in as a bound parameter.
#include "CloudStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace duvo::cloud {
namespace {

// Runs one SQL statement from start to end: the constructor compiles it, the Bind calls fill its ?
// marks from left to right, Step runs it or moves to the next row, and the column readers,
// counting from 0, look at the current row. An SQLite error while preparing, binding or stepping
// leaves as std::runtime_error.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        // On an error SQLite sets m_stmt to null, so nothing leaks although a throwing constructor
        // skips the destructor.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const std::string& text) {
        // SQLite numbers parameters from 1, hence the increment before use. SQLITE_TRANSIENT makes
        // SQLite copy the bytes, so a temporary may be bound.
        Check(sqlite3_bind_text(m_stmt, ++m_index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int value) {
        Check(sqlite3_bind_int(m_stmt, ++m_index, value));
        return *this;
    }
    // Stores nullopt as SQL NULL, which stays distinct from an empty text.
    Statement& Bind(const std::optional<std::string>& text) {
        if (text) return Bind(*text);
        Check(sqlite3_bind_null(m_stmt, ++m_index));
        return *this;
    }
    // True while a result row is ready.
    bool Step() {
        // For a write, the first call does the whole work and returns false. A broken constraint
        // or a lock that outlasts the busy timeout throws.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail();
        return false;
    }
    std::string Text(int column) const {
        // The text must be fetched before its byte count, because fetching may convert the value.
        // NULL reads as an empty string here.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text == nullptr ? std::string()
                               : std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
    }
    int Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    bool IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) Fail();
    }
    // sqlite3_errmsg describes the connection's latest call, so no other call may come between the
    // failure and this.
    [[noreturn]] void Fail() const { throw std::runtime_error(std::string("state store: ") + sqlite3_errmsg(m_db)); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

// Relies on the column order tbl, id, data, created, removed, so each SELECT read through it must
// keep that order.
RowState ReadState(const Statement& s) {
    RowState state{s.Text(0), s.Text(1), s.Text(2), s.Int(3), std::nullopt};
    // Int gives 0 for NULL, so without this test a live row would look removed at version 0.
    if (!s.IsNull(4)) state.removed = s.Int(4);
    return state;
}

// Runs at every open, hence IF NOT EXISTS throughout. The partial unique index allows a row many
// ended states but a single live one. The name index is not unique, so the database itself accepts
// equal names.
constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS projects(
  project TEXT PRIMARY KEY, version INTEGER NOT NULL, template TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS row_states(
  project TEXT NOT NULL, tbl TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,
  name_kind TEXT, name TEXT, created INTEGER NOT NULL, removed INTEGER);
CREATE INDEX IF NOT EXISTS row_states_by_id ON row_states(project, tbl, id);
CREATE INDEX IF NOT EXISTS row_states_by_name ON row_states(project, tbl, name_kind, name) WHERE removed IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS row_states_one_live ON row_states(project, tbl, id) WHERE removed IS NULL;
CREATE TABLE IF NOT EXISTS work_unit_marks(
  work_unit TEXT NOT NULL, project TEXT NOT NULL, data_id TEXT NOT NULL, status INTEGER NOT NULL,
  PRIMARY KEY(work_unit, data_id));
)";

}  // namespace

CloudStore::CloudStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still yield a handle that holds the message and must be closed; the
        // text is copied before that.
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open the state file: " + message);
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        Execute("PRAGMA synchronous=FULL;");
        Execute(kSchema);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        sqlite3_close(m_db);
        throw;
    }
}

CloudStore::~CloudStore() {
    // sqlite3_close refuses while statements are open; each Statement is local to a method and
    // gone by now.
    sqlite3_close(m_db);
}

void CloudStore::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("state store: " + message);
    }
}

CloudStore::Transaction::Transaction(CloudStore& store) : m_store(store) {
    // IMMEDIATE takes the write lock at once, so what the transaction reads cannot be changed by
    // another connection before it writes. Transactions do not nest: a second BEGIN throws.
    m_store.Execute("BEGIN IMMEDIATE;");
}

CloudStore::Transaction::~Transaction() {
    if (m_done) return;
    try {
        // An exception leaving a destructor during unwinding would end the program, so a failed
        // rollback is swallowed.
        m_store.Execute("ROLLBACK;");
    } catch (...) {
        // The connection rolls back by itself when a statement failed hard.
    }
}

void CloudStore::Transaction::Commit() {
    m_store.Execute("COMMIT;");
    // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
    m_done = true;
}

std::optional<int> CloudStore::ProjectVersion(const std::string& project) {
    Statement s(m_db, "SELECT version FROM projects WHERE project = ?");
    s.Bind(project);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

std::optional<std::string> CloudStore::ProjectTemplate(const std::string& project) {
    Statement s(m_db, "SELECT template FROM projects WHERE project = ?");
    s.Bind(project);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void CloudStore::CreateProject(const std::string& project, const std::string& templateId, int version) {
    Statement s(m_db, "INSERT INTO projects(project, version, template) VALUES(?, ?, ?)");
    // Bound in the order of the column list, not of the parameters. A project that already exists
    // breaks the primary key and throws.
    s.Bind(project).Bind(version).Bind(templateId).Step();
}

void CloudStore::SetProjectVersion(const std::string& project, int version) {
    Statement s(m_db, "UPDATE projects SET version = ? WHERE project = ?");
    // An unknown project matches no row and passes without an error.
    s.Bind(version).Bind(project).Step();
}

std::optional<RowState> CloudStore::LiveRow(const std::string& project, const std::string& table,
                                            const std::string& id) {
    Statement s(m_db,
                "SELECT tbl, id, data, created, removed FROM row_states "
                "WHERE project = ? AND tbl = ? AND id = ? AND removed IS NULL");
    s.Bind(project).Bind(table).Bind(id);
    if (!s.Step()) return std::nullopt;
    return ReadState(s);
}

bool CloudStore::HasHistory(const std::string& project, const std::string& table, const std::string& id) {
    return LastChange(project, table, id).has_value();
}

// The inner max picks the later end of one state, the outer one the latest of all states. States 3
// to 5 and 5 to 7 give 5 and 7, so the result is 7. The coalesce is needed because the inner max
// is NULL as soon as one argument is.
std::optional<int> CloudStore::LastChange(const std::string& project, const std::string& table, const std::string& id) {
    Statement s(m_db,
                "SELECT max(max(created, coalesce(removed, 0))) FROM row_states "
                "WHERE project = ? AND tbl = ? AND id = ?");
    s.Bind(project).Bind(table).Bind(id);
    // An aggregate returns one row even when nothing matches, so a missing history shows as NULL
    // and not as a missing row.
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Int(0);
}

// Adds a live state. If the row already has one, EndLiveState must come first or the unique index
// makes this throw.
void CloudStore::AddState(const std::string& project, const std::string& table, const std::string& id,
                          const std::string& data, const std::optional<std::string>& nameKind,
                          const std::optional<std::string>& name, int version) {
    Statement s(m_db,
                "INSERT INTO row_states(project, tbl, id, data, name_kind, name, created, removed) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, NULL)");
    s.Bind(project).Bind(table).Bind(id).Bind(data).Bind(nameKind).Bind(name).Bind(version).Step();
}

void CloudStore::EndLiveState(const std::string& project, const std::string& table, const std::string& id,
                              int version) {
    // Touches the live state alone and leaves earlier ends as they are; without a live state
    // nothing happens.
    Statement s(m_db, "UPDATE row_states SET removed = ? WHERE project = ? AND tbl = ? AND id = ? AND removed IS NULL");
    s.Bind(version).Bind(project).Bind(table).Bind(id).Step();
}

int CloudStore::CountLiveNames(const std::string& project, const std::string& table, const std::string& nameKind,
                               const std::string& name) {
    Statement s(m_db,
                "SELECT count(*) FROM row_states "
                "WHERE project = ? AND tbl = ? AND name_kind = ? AND name = ? AND removed IS NULL");
    s.Bind(project).Bind(table).Bind(nameKind).Bind(name);
    return s.Step() ? s.Int(0) : 0;
}

// The version itself is excluded. Since 5, a state from 3 to 6 is returned and one from 3 to 5 is
// not. A live state from 3 is left out too, as comparing its NULL end is never true. The rowid
// keeps insertion order among states created in the same version.
std::vector<RowState> CloudStore::StatesChangedSince(const std::string& project, int version) {
    Statement s(m_db,
                "SELECT tbl, id, data, created, removed FROM row_states "
                "WHERE project = ? AND (created > ? OR removed > ?) ORDER BY created, rowid");
    s.Bind(project).Bind(version).Bind(version);
    std::vector<RowState> states;
    while (s.Step()) states.push_back(ReadState(s));
    return states;
}

void CloudStore::SetWorkUnitMark(const std::string& workUnit, const std::string& project, const std::string& dataId,
                                 int status) {
    // The project is not part of the key, so marking the same data again in a work unit replaces
    // both project and status. The update keeps the rowid, so WorkUnitMarks still lists the entry
    // at its first place.
    Statement s(m_db,
                "INSERT INTO work_unit_marks(work_unit, project, data_id, status) VALUES(?, ?, ?, ?) "
                "ON CONFLICT(work_unit, data_id) DO UPDATE SET project = excluded.project, status = excluded.status");
    s.Bind(workUnit).Bind(project).Bind(dataId).Bind(status).Step();
}

std::vector<WorkUnitMark> CloudStore::WorkUnitMarks(const std::string& workUnit) {
    Statement s(m_db, "SELECT data_id, status FROM work_unit_marks WHERE work_unit = ? ORDER BY rowid");
    s.Bind(workUnit);
    std::vector<WorkUnitMark> marks;
    while (s.Step()) marks.push_back({s.Text(0), s.Int(1)});
    return marks;
}

}  // namespace duvo::cloud
