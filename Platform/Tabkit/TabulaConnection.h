#pragma once
// Private to the Tabkit sources: the SQLite connection that the sessions of one
// thread on one file share, its cached statements, the process-wide lock wait
// and the registry through which a nested session finds an open connection.

#include <sqlite3.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tabula.h"
#include "TabulaInternal.h"

namespace tabkit {

constexpr std::uint32_t kApplicationId = 0x54424B31;  // "TBK1"
constexpr const char* kFormatMarker = "tabkit-records-1";

// Longest wait for a lock, in milliseconds (CTabula::setLockTimeout).
extern std::atomic<int> g_lockTimeoutMs;

enum StmtId {
    S_BEGIN,
    S_BEGIN_EXCLUSIVE,
    S_COMMIT,
    S_ROLLBACK,
    S_MARKER,
    S_EXIST,
    S_FETCH_EQUAL,
    S_LOAD_ROW,
    S_INSERT,
    S_UPDATE,
    S_DELETE,
    S_SCAN,
    S_COUNT,
    S_MAX_RID,
    S_STATEMENT_COUNT
};

extern const char* const kSql[S_STATEMENT_COUNT];
// The tables of a new record file, marked by the application id.
extern const char* const kCreateSchema;

enum class Lock { None, Read, Update };

// The library's error code for a SQLite result code.
int mapSqlite(int rc);

// One SQLite connection, shared by the sessions of one thread on one file.
struct Conn {
    sqlite3* db = nullptr;
    // The files as the session that opened the connection named them, and its
    // definition: a nested session naming the same files joins without a file check.
    std::string path;
    std::string definitionPath;
    std::shared_ptr<const Definition> def;
    dev_t dev = 0;
    ino_t ino = 0;
    pid_t pid = 0;
    std::thread::id owner;
    int sessions = 0;
    bool txn = false;
    Lock lock = Lock::None;
    bool wrote = false;
    bool verified = false;
    bool aborted = false;  // the transaction was lost; the sessions can only fail
    int abortError = TB_OK;
    bool noWait = false;
    std::uint64_t gen = 1;  // bumped by every write through this connection
    // The session whose new record is not inserted yet (see Impl::pending).
    CTabula::Impl* pendingOwner = nullptr;
    // Next row id per class, valid inside one transaction only.
    std::vector<std::pair<std::uint32_t, std::int64_t>> nextRid;

    void endTxn() {
        txn = false;
        lock = Lock::None;
        wrote = false;
        nextRid.clear();
    }
    std::chrono::steady_clock::time_point busyStart;
    sqlite3_stmt* stmts[S_STATEMENT_COUNT] = {};

    Conn() = default;
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    ~Conn() {
        for (sqlite3_stmt*& s : stmts) {
            if (s) sqlite3_finalize(s);
            s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
    }

    // The cached statement, prepared on first use; null with `err` set on failure.
    sqlite3_stmt* get(StmtId id, int& err) {
        if (!stmts[id]) {
            const int rc = sqlite3_prepare_v3(db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &stmts[id], nullptr);
            if (rc != SQLITE_OK) {
                if (stmts[id]) sqlite3_finalize(stmts[id]);
                stmts[id] = nullptr;
                // A plain error here means the tables are not ours.
                err = (rc & 0xFF) == SQLITE_ERROR ? TB_ERR_NOT_A_RECORD_FILE : mapSqlite(rc);
                return nullptr;
            }
        }
        return stmts[id];
    }

    // A transaction SQLite ended by itself (I/O error, full disk, ...) loses
    // what it held; remember that so that the sessions fail instead of going
    // on outside it.
    void noteFailure(int rc) {
        if (txn && sqlite3_get_autocommit(db)) {
            if (wrote || lock != Lock::None) {
                aborted = true;
                abortError = mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc);
            }
            endTxn();
        }
    }

    // Rolls the shared transaction back at once; the sessions on it can only
    // fail from then on.
    void abandonTxn() {
        if (txn && !sqlite3_get_autocommit(db)) run(S_ROLLBACK);
        endTxn();
        if (!aborted) {
            aborted = true;
            abortError = TB_ERR_ABANDONED;
        }
    }

    // Raises the file lock of the running transaction to `level`, waiting as
    // the busy handler does. SQLite has no statement that turns a read
    // transaction into an exclusive one without ending it first, which would
    // let another writer commit in between; the pager takes the higher lock it
    // later asks for as already held.
    int raiseLock(int level);
    void lowerLockToShared();

    // Runs a statement without result rows; answers the SQLite code.
    int run(StmtId id) {
        int err = TB_OK;
        sqlite3_stmt* st = get(id, err);
        if (!st) return SQLITE_ERROR;
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
};

// SQLite's busy handler: waits up to the lock time-out (none with noWait).
int busyHandler(void* arg, int count);

// The connection's own handle on its main file, or null.
sqlite3_file* mainFile(sqlite3* db);

// Reads the file header through the connection's own file handle, before
// SQLite reads anything; TB_OK for a record file of this library (walMode
// tells whether it was left in WAL mode).
int checkHeader(sqlite3* db, bool& walMode);

// Open connections, guarded by g_registryMutex.
extern std::mutex g_registryMutex;
std::vector<std::shared_ptr<Conn>>& registry();

// Resets a statement when leaving scope.
struct StmtUse {
    sqlite3_stmt* st;
    explicit StmtUse(sqlite3_stmt* s) : st(s) {}
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;
    ~StmtUse() {
        if (st) sqlite3_reset(st);
    }
};

}  // namespace tabkit
