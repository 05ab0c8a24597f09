// Whole-file copies of record files, and putting them back.
//
// A copy is taken with SQLite's backup API inside a read transaction of the
// original, so it is one committed state; the original's file change counter
// (header offset 24, raised by every commit that changed the file) is read in
// the same transaction. Putting copies back holds the exclusive lock of every
// original from the check of its counter until the last copy is in (the
// connections run in exclusive locking mode, which keeps a lock once taken), so
// no other writer can come in between; each original is rewritten in place by
// one backup transaction, so a process that has the file open sees the new
// content and never writes into a file that was swapped away under it.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "Tabula.h"
#include "TabulaConnection.h"
#include "TabulaInternal.h"
#include "TabulaKillPoints.h"

namespace {

using tabkit::mapSqlite;

int errorOf(int rc) {
    const int error = mapSqlite(rc);
    return error == TB_ERR_INTERNAL || error == TB_ERR_RECORD_EXISTS ? TB_ERR_IO : error;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (db) sqlite3_close_v2(db);
    }
    int exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

std::string narrow(const std::wstring& path) {
    return tabkit::toUtf8(path);
}

// Opens an existing record file for reading and writing; nothing of a file
// that is not ours reaches SQLite's pager.
int openRecordFile(const std::wstring& path, Connection& connection) {
    const std::string file = narrow(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return errno == ENOENT ? TB_ERR_FILE_NOT_FOUND : TB_ERR_IO;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return TB_ERR_NOT_A_RECORD_FILE;
    const int rc = sqlite3_open_v2(file.c_str(), &connection.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return errorOf(rc);
    bool walMode = false;
    const int header = tabkit::checkHeader(connection.db, walMode);
    if (header != TB_OK) return header;
    sqlite3_busy_timeout(connection.db, CTabula::lockTimeout());
    return TB_OK;
}

// Inside a transaction: the change counter, read once the transaction holds its
// lock on the file.
int readChangeCounter(const Connection& connection, std::uint32_t& counter) {
    sqlite3_stmt* statement = nullptr;
    int rc =
        sqlite3_prepare_v2(connection.db, "SELECT value FROM tabkit_meta WHERE key='format'", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE) return TB_ERR_NOT_A_RECORD_FILE;
    if (rc != SQLITE_ROW) return (rc & 0xFF) == SQLITE_ERROR ? TB_ERR_NOT_A_RECORD_FILE : errorOf(rc);
    sqlite3_file* file = tabkit::mainFile(connection.db);
    unsigned char bytes[4] = {};
    if (!file || file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) return TB_ERR_IO;
    counter = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
              (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    return TB_OK;
}

// Copies every page of source over target in one transaction of the target.
int backup(const Connection& source, const Connection& target) {
    sqlite3_backup* job = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!job) return errorOf(sqlite3_errcode(target.db));
    const int stepped = sqlite3_backup_step(job, -1);
    const int finished = sqlite3_backup_finish(job);
    if (stepped != SQLITE_DONE) return errorOf(stepped) == TB_OK ? TB_ERR_IO : errorOf(stepped);
    return errorOf(finished);
}

void removeFileAndJournal(const std::wstring& path) {
    const std::string file = narrow(path);
    ::unlink(file.c_str());
    ::unlink((file + "-journal").c_str());
}

}  // namespace

bool CTabula::copyRecordFile(const std::wstring& recordPath, const std::wstring& copyPath, std::uint32_t& changeCounter,
                             int& error) {
    error = TB_ERR_INVALID_ARGUMENT;
    if (recordPath.empty() || copyPath.empty() || recordPath == copyPath) return false;
    Connection original;
    error = openRecordFile(recordPath, original);
    if (error != TB_OK) return false;
    int rc = original.exec("BEGIN");
    if (rc != SQLITE_OK) return (error = errorOf(rc)), false;
    error = readChangeCounter(original, changeCounter);
    if (error == TB_OK) {
        // A journal left beside an earlier copy would be played back into this one.
        removeFileAndJournal(copyPath);
        Connection copy;
        rc = sqlite3_open_v2(narrow(copyPath).c_str(), &copy.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        error = rc == SQLITE_OK ? backup(original, copy) : errorOf(rc);
        tabkit::passCommitPoint();
    }
    original.exec("COMMIT");
    if (error != TB_OK) removeFileAndJournal(copyPath);
    return error == TB_OK;
}

bool CTabula::replaceWithCopies(const std::vector<RecordFileCopy>& copies, int& error) {
    struct Replacement {
        Connection original;
        Connection copy;
        Connection before;  // the original's content, to undo a replacement
        bool replaced = false;
    };
    std::vector<std::unique_ptr<Replacement>> steps;
    error = TB_OK;
    for (const RecordFileCopy& entry : copies) {
        steps.push_back(std::make_unique<Replacement>());
        Replacement& step = *steps.back();
        error = openRecordFile(entry.originalPath, step.original);
        if (error != TB_OK) return false;
        if (sqlite3_db_readonly(step.original.db, "main") == 1) return (error = TB_ERR_READ_ONLY), false;
        // The lock is taken in the normal mode, which lets go of the shared lock
        // while it waits: a writer that holds the reserved lock then finishes
        // instead of waiting on this one. Held from then on (exclusive mode).
        int rc = step.original.exec("BEGIN EXCLUSIVE");
        if (rc != SQLITE_OK) return (error = errorOf(rc)), false;
        rc = step.original.exec("PRAGMA locking_mode=EXCLUSIVE");
        if (rc != SQLITE_OK) return (error = errorOf(rc)), false;
        std::uint32_t counter = 0;
        error = readChangeCounter(step.original, counter);
        // The commit of this empty transaction keeps the exclusive lock (exclusive locking mode).
        rc = step.original.exec("COMMIT");
        if (error != TB_OK) return false;
        if (rc != SQLITE_OK) return (error = errorOf(rc)), false;
        if (counter != entry.changeCounter) return (error = TB_ERR_CHANGED), false;
        error = openRecordFile(entry.copyPath, step.copy);
        if (error != TB_OK) return false;
        rc = sqlite3_open_v2(":memory:", &step.before.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        error = rc == SQLITE_OK ? backup(step.original, step.before) : errorOf(rc);
        if (error != TB_OK) return false;
        tabkit::passCommitPoint();
    }
    for (std::unique_ptr<Replacement>& step : steps) {
        error = backup(step->copy, step->original);
        tabkit::passCommitPoint();
        if (error == TB_OK) {
            step->replaced = true;
            continue;
        }
        // A failed backup changed nothing of its own file; the earlier ones go back.
        for (std::unique_ptr<Replacement>& done : steps)
            if (done->replaced) backup(done->before, done->original);
        return false;
    }
    return true;
}
