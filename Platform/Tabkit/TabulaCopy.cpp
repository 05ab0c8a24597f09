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
#include <cstring>
#include <memory>

#include "Tabula.h"
#include "TabulaInternal.h"

namespace {

constexpr std::uint32_t kRecordFileApplicationId = 0x54424B31;  // "TBK1", as the record files carry it

int errorOf(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
            return TB_OK;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return TB_ERR_LOCK_TIMEOUT;
        case SQLITE_READONLY:
            return TB_ERR_READ_ONLY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return TB_ERR_CORRUPT;
        default:
            return TB_ERR_IO;
    }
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

// Reads bytes of the main file through the connection's own handle: a second
// descriptor, once closed, would drop this process's locks on the file.
// A file shorter than a header is no record file.
int readHeader(sqlite3* db, unsigned char (&header)[100]) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return TB_ERR_IO;
    const int rc = file->pMethods->xRead(file, header, static_cast<int>(sizeof header), 0);
    if (rc == SQLITE_IOERR_SHORT_READ) return TB_ERR_NOT_A_RECORD_FILE;
    return rc == SQLITE_OK ? TB_OK : TB_ERR_IO;
}

std::uint32_t bigEndian(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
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
    unsigned char header[100] = {};
    const int read = readHeader(connection.db, header);
    if (read != TB_OK) return read;
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || bigEndian(header + 68) != kRecordFileApplicationId)
        return TB_ERR_NOT_A_RECORD_FILE;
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
    unsigned char header[100] = {};
    const int read = readHeader(connection.db, header);
    if (read != TB_OK) return read;
    counter = bigEndian(header + 24);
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
        step.original.exec("PRAGMA locking_mode=EXCLUSIVE");
        int rc = step.original.exec("BEGIN EXCLUSIVE");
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
    }
    for (std::unique_ptr<Replacement>& step : steps) {
        error = backup(step->copy, step->original);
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
