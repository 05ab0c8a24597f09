/*
 * Wraps SQLite's C interface in a small statement class and fixes the table layout and the byte
 * layout of the packed items that writers and readers share. Writers chain binds and end with Run;
 * readers use Find or Step and then read columns of the current row. Most binds keep a pointer and
 * not a copy, so bound data must live until the run. A schema must be executed before statements
 * on its tables are prepared, and statements must be destroyed before their connection is closed.
 */
#pragma once
// The plain-SQLite side of the benches: statements, the rows of one table per
// kind with items packed as the record file packs them, texts in UTF-8.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "IProjectSettingConnectionSerie.h"
#include "PlainText.h"
#include "tesk/StringUtil.h"

namespace duvo::bench {

// The sizes are sums of the packed fields: 4 times 4, then 50+4+2, then 50+4+4+40+4+4. Changing
// one makes existing blobs unreadable.
constexpr std::size_t kPipeItem = 16;
constexpr std::size_t kCableItem = 56;
constexpr std::size_t kFittingItem = 106;

// Lets through the success codes of prepare and exec as well as the two of step. Unlike assert,
// the abort stays in release builds.
inline void Check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) std::abort();
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { Check(sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr)); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_st); }

    // Keeps the converted text in the slot of its parameter, so the wide string may be a
    // temporary. The index must lie between 1 and 15.
    Statement& Text(int i, const std::wstring& text) {
        m_texts[i] = Utf8(text);
        sqlite3_bind_text(m_st, i, m_texts[i].data(), static_cast<int>(m_texts[i].size()), SQLITE_STATIC);
        return *this;
    }
    // UTF-8 text that outlives the statement's next run.
    Statement& Utf8Text(int i, const std::string& text) {
        sqlite3_bind_text(m_st, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& Ascii(int i, const char* text) {
        sqlite3_bind_text(m_st, i, text, -1, SQLITE_STATIC);
        return *this;
    }
    Statement& Int(int i, int value) {
        sqlite3_bind_int(m_st, i, value);
        return *this;
    }
    Statement& Real(int i, double value) {
        sqlite3_bind_double(m_st, i, value);
        return *this;
    }
    // An empty string still has a non-null data pointer, so it is stored as an empty blob and not
    // as NULL.
    Statement& Blob(int i, const std::string& bytes) {
        sqlite3_bind_blob(m_st, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& Null(int i) {
        sqlite3_bind_null(m_st, i);
        return *this;
    }
    void Run() {
        Check(sqlite3_step(m_st));
        // The reset readies the statement for new binds but leaves the old ones in place.
        sqlite3_reset(m_st);
    }
    // Looks one row up by its id; false when there is none.
    bool Find(const char* id, int length) {
        sqlite3_reset(m_st);
        // SQLite copies the id here, because callers pass temporaries that are gone while the row
        // is still being read. A length of -1 reads up to the terminator.
        sqlite3_bind_text(m_st, 1, id, length, SQLITE_TRANSIENT);
        return sqlite3_step(m_st) == SQLITE_ROW;
    }
    bool Step() { return sqlite3_step(m_st) == SQLITE_ROW; }

    std::wstring ColumnText(int c) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
        // The byte count is asked for after the text, since fetching the text may convert the
        // value and change its length. NULL becomes an empty string.
        return FromUtf8(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(m_st, c)));
    }
    std::string ColumnBytes(int c) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_st, c));
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both become
        // an empty string.
        return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(m_st, c)));
    }
    int ColumnInt(int c) const { return sqlite3_column_int(m_st, c); }
    double ColumnReal(int c) const { return sqlite3_column_double(m_st, c); }
    bool IsNull(int c) const { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_st = nullptr;
    std::string m_texts[16];
};

inline sqlite3* Open(const std::filesystem::path& file, bool write) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(file.c_str(), &db, write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY,
                          nullptr));
    return db;
}

inline void Exec(sqlite3* db, const char* sql) {
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Copies bytes because offsets such as 50 are not aligned. The target must already be long enough.
template <class T>
inline void Put(std::string& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}

inline void PutAnsi(std::string& out, std::size_t at, std::size_t size, const std::wstring& text) {
    thread_local AnsiText converter(tesk::StringUtil::AnsiCodePage());
    const std::string ansi = converter.To(text);
    // At most size - 1 bytes are copied, so a 50-byte field takes 49 and keeps its closing zero.
    std::memcpy(out.data() + at, ansi.data(), std::min(ansi.size(), size - 1));
}

template <class T>
T Get(const std::string& bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Inserts give values without column names, so column order here is part of the contract.
constexpr const char* kSettingsSchema =
    "CREATE TABLE psi(id TEXT PRIMARY KEY, name TEXT, mep_type INTEGER, discipline INTEGER, created REAL,"
    " roughness REAL, sizes BLOB, material_id TEXT, spec_type TEXT, temperature INTEGER, cable_material INTEGER,"
    " specs BLOB);"
    "CREATE TABLE mts(id TEXT PRIMARY KEY, name TEXT, mep_type INTEGER, discipline INTEGER);"
    "CREATE TABLE sms(id TEXT PRIMARY KEY, name TEXT, min_size REAL, max_size REAL, mep_type INTEGER,"
    " discipline INTEGER, created REAL, junction INTEGER, psi_id TEXT, cos_id TEXT, msg_id TEXT);"
    "CREATE TABLE cos(id TEXT PRIMARY KEY, name TEXT, connector INTEGER, object_type INTEGER, fittings BLOB);"
    "CREATE TABLE msg(id TEXT PRIMARY KEY, name TEXT, mep_type INTEGER, discipline INTEGER);"
    "CREATE TABLE sys(id TEXT PRIMARY KEY, name TEXT, code TEXT, created REAL, description TEXT,"
    " classification INTEGER, discipline INTEGER, mep_type INTEGER, serie_ids TEXT, cable_ids TEXT);"
    "CREATE INDEX sys_table ON sys(discipline, mep_type);";

constexpr const char* kStatusSchema =
    "CREATE TABLE status(cls TEXT, id TEXT, status INTEGER, mep_type INTEGER, discipline INTEGER,"
    " PRIMARY KEY(cls, id));";

// Gives the connection serie the fittings of a fittings blob whose components the
// component database holds under their category, as any reader of these rows must.
void AddFittings(IProjectSettingConnectionSerie& connection, const std::string& bytes,
                 const std::wstring& componentDbPath);

}  // namespace duvo::bench
