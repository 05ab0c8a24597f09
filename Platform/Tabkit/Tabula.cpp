// CTabula on SQLite: opening and closing sessions, their locks and errors.
//
// File layout: one SQLite database in rollback-journal mode, marked by its
// application id and a format row in tabkit_meta. Every record is one row of
// tabkit_rec: class code, object id (UTF-8 text) and all its fields encoded in
// one blob, so a record is read and written with one statement. The row id
// carries the class in its upper bits (class code bytes << 32 | sequence), so
// the records of a class lie together in creation order and a member scan is
// a range scan of the table itself.
//
// A session opened without a lock still runs in one transaction, started by
// its first access. A second session of the same thread on the same file
// shares the first one's connection and transaction; raising its lock raises
// the shared transaction's in place.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "TabulaKillPoints.h"
#include "TabulaSession.h"

namespace {

std::string narrowPath(const wchar_t* path) {
    return path ? toUtf8(path, std::wcslen(path)) : std::string();
}

bool hasJournal(const std::string& path) {
    struct stat js {};
    return ::stat((path + "-journal").c_str(), &js) == 0 && S_ISREG(js.st_mode) && js.st_size > 0;
}

// Lets SQLite look at the file once, which rolls a hot journal back. A file
// behind another session's exclusive lock is waited for only when its header
// is not readable yet (a first session still writing it); otherwise the open
// goes on and later accesses wait. False when the file cannot be looked at.
bool recoverJournal(Conn& c, const std::string& path, struct stat& st, bool& walMode) {
    const auto look = [&c](bool wait) {
        c.noWait = !wait;
        const int rc = sqlite3_exec(c.db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        c.noWait = false;
        return rc;
    };
    if ((look(false) & 0xFF) == SQLITE_BUSY && checkHeader(c.db, walMode) != TB_OK) look(true);
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// --- CTabula ---------------------------------------------------------------------

CTabula::CTabula() : m_impl(std::make_unique<Impl>()) {}

CTabula::~CTabula() {
    if (m_impl && m_impl->conn) abandon();
}

void CTabula::setLockTimeout(int milliseconds) {
    g_lockTimeoutMs.store(milliseconds < 0 ? 0 : milliseconds);
}

int CTabula::lockTimeout() {
    return g_lockTimeoutMs.load();
}

bool CTabula::openDatabase(const std::wstring& definitionPath, const std::wstring& recordPath, bool create) {
    return openDatabase(definitionPath.c_str(), recordPath.c_str(), create);
}

bool CTabula::openDatabase(const wchar_t* definitionPath, const wchar_t* recordPath, bool create) {
    Impl& m = *m_impl;
    if (m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!definitionPath || !recordPath || !*recordPath) return m.fail(TB_ERR_INVALID_ARGUMENT);

    const std::string definitionFile = narrowPath(definitionPath);
    const std::string path = narrowPath(recordPath);
    const pid_t pid = ::getpid();
    const std::thread::id self = std::this_thread::get_id();
    {
        // A nested session of this thread naming the files as the open one did
        // joins it at once: that session holds the file open and in its
        // transaction, so neither file needs checking again.
        std::lock_guard<std::mutex> lock(g_registryMutex);
        for (const std::shared_ptr<Conn>& c : registry()) {
            if (c->owner == self && c->pid == pid && !c->aborted && c->def && c->path == path &&
                c->definitionPath == definitionFile) {
                ++c->sessions;
                m.conn = c;
                m.def = c->def;
                m.clearSession();
                return m.ok();
            }
        }
    }

    std::shared_ptr<const Definition> def;
    std::string defError;
    const DefinitionStatus ds = loadDefinition(definitionFile, def, defError);
    if (ds == DefinitionStatus::Missing) return m.fail(TB_ERR_DEFINITION_MISSING);
    if (ds == DefinitionStatus::Bad) return m.fail(TB_ERR_DEFINITION_BAD);

    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists) {
        if (errno != ENOENT) return m.fail(TB_ERR_IO);
        if (!create) return m.fail(TB_ERR_FILE_NOT_FOUND);
    } else if (!S_ISREG(st.st_mode)) {
        return m.fail(TB_ERR_NOT_A_RECORD_FILE);
    }
    bool empty = !exists || st.st_size == 0;

    if (exists) {
        // A nested session of this thread joins the open connection.
        std::lock_guard<std::mutex> lock(g_registryMutex);
        for (const std::shared_ptr<Conn>& c : registry()) {
            if (c->dev == st.st_dev && c->ino == st.st_ino && c->pid == pid && c->owner == self && !c->aborted) {
                ++c->sessions;
                m.conn = c;
                break;
            }
        }
    }
    if (m.conn) {
        m.def = def;
        m.clearSession();
        return m.ok();
    }

    auto c = std::make_shared<Conn>();
    // A connection serves one thread's sessions only, so SQLite's own mutexes
    // are not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int e = mapSqlite(rc);
        return m.fail(e == TB_OK ? TB_ERR_IO : e);
    }
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_handler(c->db, busyHandler, c.get());
    bool walMode = false;
    if (!empty && hasJournal(path)) {
        // What the header says counts only after SQLite has rolled back a hot
        // journal: a killed first session leaves a zero first page beside it.
        if (!recoverJournal(*c, path, st, walMode)) return m.fail(TB_ERR_IO);
        empty = st.st_size == 0;
    }
    if (!empty) {
        const int h = checkHeader(c->db, walMode);
        if (h != TB_OK) return m.fail(h);
    }
    // An empty file opened without create may be in creation by another
    // session; it is checked (waiting for that session) once the lock is free.
    const bool awaitCreation = empty && !create;
    const bool makeSchema = empty && create;
    c->pid = pid;
    c->owner = self;

    if (makeSchema) {
        // A new file (or one left empty by an interrupted creation): lay out the
        // schema under the exclusive lock; someone else may have done it first.
        rc = c->run(S_BEGIN_EXCLUSIVE);
        if (rc != SQLITE_OK) return m.fail(mapSqlite(rc));
        int e = TB_OK;
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(c->db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
        long long objects = -1;
        if (rc == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW) objects = sqlite3_column_int64(probe, 0);
        if (probe) sqlite3_finalize(probe);
        if (objects < 0) {
            c->run(S_ROLLBACK);
            return m.fail(TB_ERR_CORRUPT);
        }
        if (objects == 0) {
            char* msg = nullptr;
            rc = sqlite3_exec(c->db, kCreateSchema, nullptr, nullptr, &msg);
            if (msg) sqlite3_free(msg);
            if (rc != SQLITE_OK) {
                e = mapSqlite(rc);
                c->run(S_ROLLBACK);
                return m.fail(e == TB_OK ? TB_ERR_IO : e);
            }
        }
        m.conn = c;  // verify() works on the session's connection
        c->txn = true;
        if (!m.verify()) {
            e = m.err;
            c->run(S_ROLLBACK);
            m.conn.reset();
            return m.fail(e);
        }
        m.conn.reset();
        if (objects == 0) {
            // The new schema stays in the session's transaction (under the
            // exclusive lock), so that it is committed with the session's
            // records in one go at close.
            c->wrote = true;
            c->lock = Lock::Update;
        } else {
            rc = c->run(S_COMMIT);
            c->endTxn();
            if (rc != SQLITE_OK) {
                c->run(S_ROLLBACK);
                return m.fail(mapSqlite(rc));
            }
            const int h = checkHeader(c->db, walMode);  // made by someone else meanwhile
            if (h != TB_OK) return m.fail(h);
        }
        if (::stat(path.c_str(), &st) != 0) return m.fail(TB_ERR_IO);
    } else {
        if (walMode) {
            // Our files keep a rollback journal, so a closed file is whole.
            sqlite3_exec(c->db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
        // Check the schema now when the file is free; behind a writer's
        // exclusive lock the check waits for the first access instead.
        m.conn = c;
        c->noWait = !awaitCreation;
        const bool verified = m.verify();
        c->noWait = false;
        m.conn.reset();
        if (!verified && (awaitCreation || m.err != TB_ERR_LOCK_TIMEOUT)) return false;
        if (awaitCreation) {
            const int h = checkHeader(c->db, walMode);
            if (h != TB_OK) return m.fail(h);
        }
    }
    c->dev = st.st_dev;
    c->ino = st.st_ino;
    c->path = path;
    c->definitionPath = definitionFile;
    c->def = def;
    c->sessions = 1;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        registry().push_back(c);
    }
    m.conn = c;
    m.def = def;
    m.clearSession();
    return m.ok();
}

bool CTabula::closeDatabase() {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    bool result = true;
    int error = TB_OK;
    if (!m.conn->aborted && (m.pending || (m.cur && m.dirty)) && (!m.begin() || !m.flushCurrent())) {
        result = false;
        error = m.err;
    }
    m.clearSession();  // while conn is set, so that a pending record is let go
    std::shared_ptr<Conn> c = std::move(m.conn);
    m.conn.reset();
    m.def.reset();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        last = --c->sessions == 0;
        if (last) {
            auto& r = registry();
            r.erase(std::remove(r.begin(), r.end(), c), r.end());
        }
    }
    if (c->aborted) {
        result = false;
        if (error == TB_OK) error = c->abortError;
    }
    if (last && c->txn) {
        if (c->aborted) {
            c->run(S_ROLLBACK);
        } else {
            const bool wrote = c->wrote;
            if (wrote) passCommitPoint();
            const int rc = c->run(S_COMMIT);
            if (wrote && rc == SQLITE_OK) passCommitPoint();
            if (rc != SQLITE_OK) {
                // Nothing of the session is stored then.
                if (error == TB_OK) error = mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc);
                result = false;
                if (!sqlite3_get_autocommit(c->db)) c->run(S_ROLLBACK);
            }
        }
        c->endTxn();
    }
    c.reset();  // the last owner closes the SQLite connection
    if (result) return m.ok();
    return m.fail(error);
}

bool CTabula::abandon() {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    m.conn->abandonTxn();
    closeDatabase();  // nothing is left to commit: this only lets the connection go
    return m.ok();
}

bool CTabula::isOpen() const {
    return m_impl->conn != nullptr;
}

bool CTabula::lockForRead() {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    Conn& c = *m.conn;
    if (c.aborted) return m.fail(c.abortError);
    if (c.lock != Lock::None) return m.ok();
    bool began = false;
    if (!c.txn) {
        const int rc = c.run(S_BEGIN);
        if (rc != SQLITE_OK) return m.fail(mapSqlite(rc));
        c.txn = true;
        c.wrote = false;
        began = true;
    }
    if (!m.verify()) {
        const int e = m.err;
        if (began && c.txn) {
            c.run(S_ROLLBACK);
            c.endTxn();
        }
        return m.fail(e);
    }
    c.lock = Lock::Read;
    return m.ok();
}

bool CTabula::lockForUpdate() {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    Conn& c = *m.conn;
    if (c.aborted) return m.fail(c.abortError);
    if (c.lock == Lock::Update) return m.ok();
    // A created record is inserted first, so that it stays under the lock held so far.
    if (c.txn && c.pendingOwner && !c.pendingOwner->flushPending()) return m.fail(c.pendingOwner->err);
    if (c.txn && c.wrote) {
        // Written already: SQLite holds the writer's lock and takes the
        // exclusive one at commit.
        c.lock = Lock::Update;
        return m.ok();
    }
    if (c.txn) {
        // Raised in place: the session stays one transaction, and no other
        // writer's commit can fall between what it read and what it writes.
        if (sqlite3_txn_state(c.db, "main") == SQLITE_TXN_NONE && !m.verify()) return false;
        int rc = c.raiseLock(SQLITE_LOCK_RESERVED);
        if (rc == SQLITE_OK) rc = c.raiseLock(SQLITE_LOCK_EXCLUSIVE);
        if (rc != SQLITE_OK) {
            c.lowerLockToShared();  // back to reading, as before the call
            return m.fail(mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc));
        }
        c.lock = Lock::Update;
        return m.ok();
    }
    const int rc = c.run(S_BEGIN_EXCLUSIVE);
    if (rc != SQLITE_OK) return m.fail(mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc));
    c.txn = true;
    c.wrote = false;
    c.lock = Lock::Update;
    if (!c.verified && !m.verify()) return false;
    return m.ok();
}

int CTabula::getLastError() const {
    return m_impl->err;
}

const char* CTabula::getLastErrorText() const {
    switch (m_impl->err) {
        case TB_OK:
            return "no error";
        case TB_ERR_NOT_OPEN:
            return "no open record file (or already open)";
        case TB_ERR_FILE_NOT_FOUND:
            return "record file not found";
        case TB_ERR_NOT_A_RECORD_FILE:
            return "not a record file of this library";
        case TB_ERR_CORRUPT:
            return "record file damaged";
        case TB_ERR_DEFINITION_MISSING:
            return "definition file cannot be read";
        case TB_ERR_DEFINITION_BAD:
            return "definition file malformed";
        case TB_ERR_LOCK_TIMEOUT:
            return "lock not granted in time";
        case TB_ERR_IO:
            return "file input/output failed";
        case TB_ERR_UNKNOWN_CLASS:
            return "class code not defined";
        case TB_ERR_NO_CURRENT_RECORD:
            return "no current record";
        case TB_ERR_RECORD_NOT_FOUND:
            return "record not found";
        case TB_ERR_RECORD_EXISTS:
            return "record exists already";
        case TB_ERR_UNDECLARED_FIELD:
            return "field not declared for the record's class";
        case TB_ERR_WRONG_TYPE:
            return "field declared with another type";
        case TB_ERR_FIELD_ABSENT:
            return "field absent";
        case TB_ERR_END_OF_SCAN:
            return "no further record";
        case TB_ERR_INVALID_ARGUMENT:
            return "invalid argument";
        case TB_ERR_READ_ONLY:
            return "record file is read-only";
        case TB_ERR_ABANDONED:
            return "session abandoned";
        case TB_ERR_CHANGED:
            return "record file changed since its copy was taken";
        default:
            return "internal error";
    }
}
