// The connection registry and the locks: SQLite's file locks are the only
// locks. lockForRead holds a shared lock (a read transaction), lockForUpdate an
// exclusive one; SQLite's busy handler waits for them, bounded by the
// process-wide lock time-out.

#include "TabulaConnection.h"

#include <algorithm>
#include <cstring>

namespace tabkit {

std::atomic<int> g_lockTimeoutMs{5000};

const char* const kSql[S_STATEMENT_COUNT] = {
    "BEGIN",
    "BEGIN EXCLUSIVE",
    "COMMIT",
    "ROLLBACK",
    "SELECT value FROM tabkit_meta WHERE key='format'",
    "SELECT 1 FROM tabkit_rec WHERE cls=?1 AND oid=?2",
    // The row the key index names is taken only when it holds that key: a
    // damaged index naming another row would send a scan's return to its
    // current record back to an earlier one, and the scan round for ever.
    "SELECT rid, fields FROM tabkit_rec WHERE rid=(SELECT rid FROM tabkit_rec WHERE cls=?1 AND oid=?2) "
    "AND cls=?1 AND oid=?2",
    "SELECT fields FROM tabkit_rec WHERE rid=?1 AND cls=?2 AND oid=?3",
    "INSERT INTO tabkit_rec(rid, cls, oid, fields) VALUES(?1, ?2, ?3, ?4)",
    "UPDATE tabkit_rec SET fields=?1 WHERE rid=?2 AND cls=?3 AND oid=?4",
    "DELETE FROM tabkit_rec WHERE cls=?1 AND oid=?2 RETURNING rid",
    "SELECT rid, oid, fields FROM tabkit_rec WHERE rid>?1 AND rid<=?2 ORDER BY rid LIMIT ?3",
    "SELECT count(*) FROM tabkit_rec",
    "SELECT max(rid) FROM tabkit_rec WHERE rid BETWEEN ?1 AND ?2",
};

const char* const kCreateSchema =
    "PRAGMA application_id=1413630769;"  // kApplicationId
    "CREATE TABLE tabkit_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "INSERT INTO tabkit_meta(key, value) VALUES('format', 'tabkit-records-1');"
    "CREATE TABLE tabkit_rec(rid INTEGER PRIMARY KEY, cls TEXT NOT NULL, oid TEXT NOT NULL, fields BLOB NOT NULL);"
    "CREATE UNIQUE INDEX tabkit_rec_key ON tabkit_rec(cls, oid);";

static_assert(kApplicationId == 1413630769u, "schema text carries the application id");

int mapSqlite(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return TB_OK;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return TB_ERR_LOCK_TIMEOUT;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return TB_ERR_CORRUPT;
        case SQLITE_READONLY:
            return TB_ERR_READ_ONLY;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_PERM:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS:
            return TB_ERR_IO;
        case SQLITE_CONSTRAINT:
            return TB_ERR_RECORD_EXISTS;
        default:
            return TB_ERR_INTERNAL;
    }
}

int busyHandler(void* arg, int count) {
    Conn* c = static_cast<Conn*>(arg);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) c->busyStart = now;
    const int timeout = c->noWait ? 0 : g_lockTimeoutMs.load();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->busyStart).count();
    if (waited >= timeout) return 0;
    const long long step = count < 10 ? 1 : (count < 40 ? 4 : 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(step, timeout - waited)));
    return 1;
}

sqlite3_file* mainFile(sqlite3* db) {
    sqlite3_file* fp = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &fp) != SQLITE_OK || !fp || !fp->pMethods) {
        return nullptr;
    }
    return fp;
}

// Reads the file header through the connection's own file handle, before
// SQLite reads anything: a file that is not ours is never handed to the pager
// (so never written, not even by a journal roll-back). No second descriptor is
// opened, since closing one would drop this process's locks on the file.
int checkHeader(sqlite3* db, bool& walMode) {
    walMode = false;
    sqlite3_file* fp = mainFile(db);
    if (!fp) return TB_ERR_IO;
    unsigned char h[100] = {};
    const int rc = fp->pMethods->xRead(fp, h, static_cast<int>(sizeof h), 0);
    if (rc == SQLITE_IOERR_SHORT_READ) return TB_ERR_NOT_A_RECORD_FILE;
    if (rc != SQLITE_OK) return TB_ERR_IO;
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return TB_ERR_NOT_A_RECORD_FILE;
    const std::uint32_t appId = (static_cast<std::uint32_t>(h[68]) << 24) | (static_cast<std::uint32_t>(h[69]) << 16) |
                                (static_cast<std::uint32_t>(h[70]) << 8) | h[71];
    if (appId != kApplicationId) return TB_ERR_NOT_A_RECORD_FILE;
    walMode = h[18] == 2 || h[19] == 2;
    return TB_OK;
}

int Conn::raiseLock(int level) {
    sqlite3_file* fp = mainFile(db);
    if (!fp) return SQLITE_IOERR;
    for (int count = 0;; ++count) {
        const int rc = fp->pMethods->xLock(fp, level);
        if ((rc & 0xFF) != SQLITE_BUSY || !busyHandler(this, count)) return rc;
    }
}

void Conn::lowerLockToShared() {
    if (sqlite3_file* fp = mainFile(db)) fp->pMethods->xUnlock(fp, SQLITE_LOCK_SHARED);
}

std::mutex g_registryMutex;
// Freed when the library unloads; it is empty by then, as every session has closed.
std::vector<std::shared_ptr<Conn>>& registry() {
    static std::vector<std::shared_ptr<Conn>> conns;
    return conns;
}

}  // namespace tabkit
