#pragma once
// Private to the component library: the SQLite connection and statement frame its
// sources share, and the schema of the component database.
#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace duvo::component_db {

// Combined products got their tables with the first version so later files need no migration.
extern const char* const kSchema;

void Warn(const wchar_t* function, const std::wstring& message);

class Database {
public:
    Database(const std::wstring& path, int flags, const wchar_t* function);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }
    const wchar_t* Function() const { return m_function; }

    // Reports the database's last error; always false so callers can return it.
    bool Fail() const;
    bool Exec(const char* sql) const;
    // Runs the work inside one write transaction: committed when it answers true,
    // rolled back otherwise.
    bool InTransaction(const std::function<bool()>& work) const;

private:
    void Close();

    sqlite3* m_db = nullptr;
    const wchar_t* m_function;
};

// Every outside text reaches SQLite as a bound parameter.
class Statement {
public:
    Statement(const Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }

    void Bind(const std::wstring& text);
    void Bind(std::int64_t value);

    // True while a row is there; a failure is reported and ends the rows.
    bool Step();
    // Runs a statement that yields no row.
    bool Run();
    bool Failed() const { return m_failed; }
    void Reset();

    std::wstring Text(int column) const;
    std::int64_t Int(int column) const;

private:
    const Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    // SQLite reads bound texts in place until the statement is reset.
    std::deque<std::string> m_texts;
    int m_next = 0;
    bool m_failed = false;
};

}  // namespace duvo::component_db
