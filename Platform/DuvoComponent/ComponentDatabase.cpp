/*
 * Wraps SQLite for the component tables. A Database opens and closes the connection; a Statement
 * is prepared on it, takes its values by Bind in placeholder order, runs through Step or Run, and
 * needs Reset before it is bound again. Failures are logged under the function name given to the
 * Database and come back as false.
 */
#include "ComponentDatabase.h"

#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo::component_db {

// Existing tables are left as they are, so a column added here does not reach databases already
// created.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS Component(
    ComponentId TEXT PRIMARY KEY NOT NULL,
    CategoryCode TEXT NOT NULL,
    Version INTEGER NOT NULL DEFAULT 1,
    PublicComponentId INTEGER NOT NULL DEFAULT 0,
    Name TEXT NOT NULL DEFAULT '',
    TypeId TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS ComponentByCategory ON Component(CategoryCode);
CREATE TABLE IF NOT EXISTS ComponentProperty(
    ComponentId TEXT NOT NULL,
    Name TEXT NOT NULL,
    Value TEXT NOT NULL,
    PRIMARY KEY(ComponentId, Name));
CREATE TABLE IF NOT EXISTS CombinedProduct(
    CategoryStandardCode TEXT NOT NULL,
    ProductId TEXT NOT NULL,
    CategoryText TEXT NOT NULL DEFAULT '',
    Name TEXT NOT NULL DEFAULT '',
    Data TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(CategoryStandardCode, ProductId));
CREATE TABLE IF NOT EXISTS CombinedProductPart(
    CategoryStandardCode TEXT NOT NULL,
    ProductId TEXT NOT NULL,
    Role TEXT NOT NULL,
    Position INTEGER NOT NULL,
    PartCategoryStandardCode TEXT NOT NULL DEFAULT '',
    ComponentId TEXT NOT NULL DEFAULT '',
    ComponentTypeId TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(CategoryStandardCode, ProductId, Role, Position));
PRAGMA user_version = 1;
)sql";

void Warn(const wchar_t* function, const std::wstring& message) {
    TESK_DEBUG_WARN(function, message, L"duvo", L"2026-12-27");
}

Database::Database(const std::wstring& path, int flags, const wchar_t* function) : m_function(function) {
    if (path.empty()) {
        Warn(m_function, L"构件库路径为空");
        return;
    }
    const std::string file = tesk::StringUtil::ToUtf8(path);
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        Warn(m_function, L"无法打开构件库: " + path);
        // SQLite usually hands back a handle even when opening fails, and it has to be closed as
        // well.
        Close();
        return;
    }
    // Waits up to two seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
}

Database::~Database() {
    Close();
}

void Database::Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Its constant false lets callers write a check and its report in one expression. The text is that
// of the latest call on the connection, so report before making another.
bool Database::Fail() const {
    Warn(m_function, L"构件库操作失败: " + tesk::StringUtil::FromUtf8(m_db ? sqlite3_errmsg(m_db) : ""));
    return false;
}

bool Database::Exec(const char* sql) const {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
}

bool Database::InTransaction(const std::function<bool()>& work) const {
    // Takes the write lock at the start, so a competing writer is met here and not halfway through
    // the work.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    if (work() && Exec("COMMIT")) return true;
    // Bypasses Exec so that a rollback SQLite has already done itself adds no second warning.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

Statement::Statement(const Database& db, const std::string& sql) : m_db(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
        db.Fail();
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::Bind(const std::wstring& text) {
    // The null destructor below tells SQLite not to copy, so the bytes must stay in place in
    // m_texts until Reset.
    const std::string& bytes = m_texts.emplace_back(tesk::StringUtil::ToUtf8(text));
    // Parameters count from 1, hence the increment before use. An empty string binds as empty text
    // and not as NULL, which the NOT NULL columns need.
    sqlite3_bind_text(m_stmt, ++m_next, bytes.data(), static_cast<int>(bytes.size()), nullptr);
}

void Statement::Bind(std::int64_t value) {
    sqlite3_bind_int64(m_stmt, ++m_next, value);
}

bool Statement::Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        m_db.Fail();
        m_failed = true;
    }
    return false;
}

bool Statement::Run() {
    while (Step()) {
    }
    // Reset does not clear m_failed, so after one error every later Run answers false.
    return !m_failed;
}

void Statement::Reset() {
    // SQLite refuses new bindings on a statement that is still running, so the reset comes first;
    // the texts go only after the bindings that point to them.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_texts.clear();
    m_next = 0;
}

std::wstring Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    // Asked after the text, because fetching the text may convert the value and change its size.
    int size = sqlite3_column_bytes(m_stmt, column);
    return text ? tesk::StringUtil::FromUtf8(std::string(reinterpret_cast<const char*>(text), size)) : L"";
}

std::int64_t Statement::Int(int column) const {
    return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column));
}

}  // namespace duvo::component_db
