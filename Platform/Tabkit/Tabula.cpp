// CTabula on SQLite.
//
// File layout: one SQLite database in rollback-journal mode, marked by its
// application id and a format row in tabkit_meta. Every record is one row of
// tabkit_rec: class code, object id (UTF-8 text) and all its fields encoded in
// one blob, so a record is read and written with one statement. The row id
// carries the class in its upper bits (class code bytes << 32 | sequence), so
// the records of a class lie together in creation order and a member scan is
// a range scan of the table itself.
//
// Sessions and locks: the SQLite file locks are the only locks. lockForRead
// holds a shared lock (a read transaction), lockForUpdate an exclusive one
// (BEGIN EXCLUSIVE); SQLite's busy handler waits for them, bounded by the
// process-wide lock time-out. A session opened without a lock still runs in
// one transaction, started by its first access. A second session of the same
// thread on the same file shares the first one's connection and transaction.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <mutex>
#include <thread>

#include "Tabula.h"
#include "TabulaInternal.h"

using namespace tabkit;

namespace {

constexpr std::uint32_t kApplicationId = 0x54424B31;  // "TBK1"
constexpr const char* kFormatMarker = "tabkit-records-1";
constexpr unsigned char kBlobVersion = 1;

std::atomic<int> g_lockTimeoutMs{5000};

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

const char* const kSql[S_STATEMENT_COUNT] = {
    "BEGIN",
    "BEGIN EXCLUSIVE",
    "COMMIT",
    "ROLLBACK",
    "SELECT value FROM tabkit_meta WHERE key='format'",
    "SELECT 1 FROM tabkit_rec WHERE cls=?1 AND oid=?2",
    "SELECT rid, fields FROM tabkit_rec WHERE cls=?1 AND oid=?2",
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

enum class Lock { None, Read, Update };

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

// One SQLite connection, shared by the sessions of one thread on one file.
struct Conn {
    sqlite3* db = nullptr;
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

std::mutex g_registryMutex;
// Freed when the library unloads; it is empty by then, as every session has closed.
std::vector<std::shared_ptr<Conn>>& registry() {
    static std::vector<std::shared_ptr<Conn>> conns;
    return conns;
}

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

// --- little-endian values ------------------------------------------------------

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint16_t getU16(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}
std::uint32_t getU32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
           (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
std::uint64_t getU64(const char* p) {
    return static_cast<std::uint64_t>(getU32(p)) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}

// --- record fields ---------------------------------------------------------------

// The fields of one record: their bytes in one buffer, an index sorted by id.
struct FieldRef {
    std::uint16_t id = 0;
    FieldType type = FieldType::Byte;
    std::uint32_t off = 0;
    std::uint32_t len = 0;
};

bool validValue(FieldType type, const char* p, std::size_t n) {
    switch (type) {
        case FieldType::Byte:
            return n == 1;
        case FieldType::Short:
            return n == 2;
        case FieldType::Long:
        case FieldType::Float:
            return n == 4;
        case FieldType::Double:
            return n == 8;
        case FieldType::FloatArray:
            return n % 4 == 0;
        case FieldType::Text:
        case FieldType::Block:
            return true;
        case FieldType::Items: {
            if (n < 4) return false;
            const std::uint32_t size = getU32(p);
            return size > 0 && (n - 4) % size == 0;
        }
        case FieldType::TextArray: {
            if (n < 4) return false;
            std::uint32_t count = getU32(p);
            std::size_t at = 4;
            while (count-- > 0) {
                if (n - at < 4) return false;
                const std::uint32_t len = getU32(p + at);
                at += 4;
                if (n - at < len) return false;
                at += len;
            }
            return at == n;
        }
    }
    return false;
}

class Fields {
public:
    // Blob: version byte, then per field: id (u16), type (u8), length (u32),
    // bytes; ids strictly increasing. False when the blob is damaged.
    bool decode(const void* blob, std::size_t n) {
        clear();
        const char* src = static_cast<const char*>(blob);
        if (!src || n < 1 || static_cast<unsigned char>(src[0]) != kBlobVersion || n > 0xFFFFFFF0u) return false;
        m_arena.assign(src, n);
        const char* p = m_arena.data();
        std::size_t at = 1;
        int lastId = -1;
        while (at < n) {
            if (n - at < 7) return fail();
            const std::uint16_t id = getU16(p + at);
            const std::uint8_t type = static_cast<std::uint8_t>(p[at + 2]);
            const std::uint32_t len = getU32(p + at + 3);
            at += 7;
            if (static_cast<int>(id) <= lastId || type < 1 || type > kMaxFieldType || n - at < len) return fail();
            const FieldType t = static_cast<FieldType>(type);
            if (!validValue(t, p + at, len)) return fail();
            m_refs.push_back(FieldRef{id, t, static_cast<std::uint32_t>(at), len});
            lastId = id;
            at += len;
        }
        m_live = n;
        return true;
    }

    void encode(std::string& out) const {
        std::size_t total = 1;
        for (const FieldRef& f : m_refs) total += 7 + f.len;
        out.resize(total);
        char* p = out.data();
        *p++ = static_cast<char>(kBlobVersion);
        for (const FieldRef& f : m_refs) {
            p[0] = static_cast<char>(f.id & 0xFF);
            p[1] = static_cast<char>(f.id >> 8);
            p[2] = static_cast<char>(f.type);
            p[3] = static_cast<char>(f.len & 0xFF);
            p[4] = static_cast<char>((f.len >> 8) & 0xFF);
            p[5] = static_cast<char>((f.len >> 16) & 0xFF);
            p[6] = static_cast<char>(f.len >> 24);
            p += 7;
            if (f.len) std::memcpy(p, m_arena.data() + f.off, f.len);
            p += f.len;
        }
    }

    const FieldRef* find(std::uint16_t id) const {
        auto it = lower(id);
        return (it != m_refs.end() && it->id == id) ? &*it : nullptr;
    }
    const char* data(const FieldRef& r) const { return m_arena.data() + r.off; }

    // Room for a value of n bytes under id (replacing any earlier value); the
    // pointer is valid until the next change.
    char* put(std::uint16_t id, FieldType type, std::size_t n) {
        if (m_arena.size() > 4096 && m_arena.size() > 2 * m_live) compact();
        const std::size_t off = m_arena.size();
        m_arena.resize(off + n);
        auto it = lower(id);
        if (it != m_refs.end() && it->id == id) {
            m_live -= it->len;
            *it = FieldRef{id, type, static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(n)};
        } else {
            m_refs.insert(it, FieldRef{id, type, static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(n)});
        }
        m_live += n;
        return m_arena.data() + off;
    }
    void set(std::uint16_t id, FieldType type, const void* bytes, std::size_t n) {
        char* dst = put(id, type, n);
        if (n) std::memcpy(dst, bytes, n);
    }

    bool erase(std::uint16_t id) {
        auto it = lower(id);
        if (it == m_refs.end() || it->id != id) return false;
        m_live -= it->len;
        m_refs.erase(it);
        return true;
    }

    // Takes the value of id (or its absence) from another record.
    void copyFrom(const Fields& other, std::uint16_t id) {
        const FieldRef* r = other.find(id);
        if (r) {
            set(id, r->type, other.data(*r), r->len);
        } else {
            erase(id);
        }
    }

    void clear() {
        m_arena.clear();
        m_refs.clear();
        m_live = 0;
    }
    bool empty() const { return m_refs.empty(); }
    void swap(Fields& other) noexcept {
        m_arena.swap(other.m_arena);
        m_refs.swap(other.m_refs);
        std::swap(m_live, other.m_live);
    }

private:
    bool fail() {
        clear();
        return false;
    }
    std::vector<FieldRef>::iterator lower(std::uint16_t id) {
        return std::lower_bound(m_refs.begin(), m_refs.end(), id,
                                [](const FieldRef& f, std::uint16_t v) { return f.id < v; });
    }
    std::vector<FieldRef>::const_iterator lower(std::uint16_t id) const {
        return std::lower_bound(m_refs.begin(), m_refs.end(), id,
                                [](const FieldRef& f, std::uint16_t v) { return f.id < v; });
    }
    void compact() {
        std::string fresh;
        fresh.reserve(m_live + 64);
        fresh.push_back(static_cast<char>(kBlobVersion));
        for (FieldRef& f : m_refs) {
            const std::size_t off = fresh.size();
            fresh.append(m_arena.data() + f.off, f.len);
            f.off = static_cast<std::uint32_t>(off);
        }
        m_arena.swap(fresh);
        m_live = m_arena.size();
    }

    std::string m_arena;
    std::vector<FieldRef> m_refs;
    std::size_t m_live = 0;  // bytes of the arena still referenced
};

struct Filter {
    std::uint16_t id = 0;
    bool isText = false;
    long long number = 0;
    std::string text;  // UTF-8
};

bool numberOf(const Fields& fields, const FieldRef& f, long long& v) {
    const char* p = fields.data(f);
    switch (f.type) {
        case FieldType::Byte:
            v = static_cast<unsigned char>(p[0]);
            return true;
        case FieldType::Short:
            v = static_cast<std::int16_t>(getU16(p));
            return true;
        case FieldType::Long:
            v = static_cast<std::int32_t>(getU32(p));
            return true;
        default:
            return false;
    }
}

bool passes(const std::vector<Filter>& filters, const Fields& fields) {
    for (const Filter& flt : filters) {
        const FieldRef* f = fields.find(flt.id);
        if (!f) return false;
        if (flt.isText) {
            if (f->type != FieldType::Text || f->len != flt.text.size() ||
                std::memcmp(fields.data(*f), flt.text.data(), f->len) != 0) {
                return false;
            }
        } else {
            long long v = 0;
            if (!numberOf(fields, *f, v) || v != flt.number) return false;
        }
    }
    return true;
}

struct Row {
    std::int64_t rid = 0;
    std::string oid;
    std::string blob;
};

std::string narrowPath(const wchar_t* path) {
    return path ? toUtf8(path, std::wcslen(path)) : std::string();
}

// Reads the file header through the connection's own file handle, before
// SQLite reads anything: a file that is not ours is never handed to the pager
// (so never written, not even by a journal roll-back). No second descriptor is
// opened, since closing one would drop this process's locks on the file.
int checkHeader(sqlite3* db, bool& walMode) {
    walMode = false;
    sqlite3_file* fp = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &fp) != SQLITE_OK || !fp || !fp->pMethods) {
        return TB_ERR_IO;
    }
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

}  // namespace

// --- session state -----------------------------------------------------------------

struct CTabula::Impl {
    std::shared_ptr<Conn> conn;
    std::shared_ptr<const Definition> def;
    int err = TB_OK;

    // current record
    bool cur = false;
    std::int64_t rid = 0;
    const ClassDef* cls = nullptr;
    std::string oidUtf8;
    Fields fields;
    Fields scratch;         // a record being read, before it becomes current
    std::string idScratch;  // UTF-8 of an object id being looked up
    std::string textScratch;
    std::vector<std::uint16_t> changed;  // ids set or removed since the record was loaded or saved
    bool dirty = false;
    bool pending = false;  // created, not inserted yet
    std::string blobBuffer;
    std::uint64_t loadedGen = 0;

    // member scan
    const ClassDef* scanCls = nullptr;
    std::int64_t scanPos = 0;
    std::vector<Filter> filters;
    std::vector<Row> batch;  // rows are reused; batchSize of them are valid
    std::size_t batchSize = 0;
    std::size_t batchIdx = 0;
    std::int64_t batchFrom = -1;
    std::uint64_t batchGen = 0;
    const ClassDef* batchCls = nullptr;
    bool batchEnd = false;
    int batchLimit = 16;

    bool fail(int e) {
        err = e;
        return false;
    }
    bool ok() {
        err = TB_OK;
        return true;
    }

    void clearSession() {
        if (pending && conn && conn->pendingOwner == this) conn->pendingOwner = nullptr;
        pending = false;
        cur = false;
        rid = 0;
        cls = nullptr;
        oidUtf8.clear();
        fields.clear();
        changed.clear();
        dirty = false;
        scanCls = nullptr;
        scanPos = 0;
        filters.clear();
        dropBatch();
    }
    void dropBatch() {
        batchSize = 0;
        batchIdx = 0;
        batchFrom = -1;
        batchCls = nullptr;
        batchEnd = false;
    }

    // Open, not aborted, inside the session's transaction.
    bool begin() {
        if (!conn) return fail(TB_ERR_NOT_OPEN);
        Conn& c = *conn;
        if (c.aborted) return fail(c.abortError);
        if (!c.txn) {
            const int rc = c.run(S_BEGIN);
            if (rc != SQLITE_OK) return fail(mapSqlite(rc));
            c.txn = true;
            c.wrote = false;
        }
        if (!c.verified && !verify()) return false;
        if (c.pendingOwner && !c.pendingOwner->flushPending()) {
            if (c.pendingOwner != this) err = c.pendingOwner->err;
            return false;
        }
        return true;
    }

    // A record made by createRec is inserted, with the fields set so far, by
    // the next statement of any session on the connection (or by saveRec, or
    // at close); until then it exists for every caller through that flush.
    bool flushPending() {
        Conn& c = *conn;
        std::int64_t newRid = 0;
        if (!nextRowId(newRid)) return false;
        int e = TB_OK;
        sqlite3_stmt* st = c.get(S_INSERT, e);
        if (!st) return fail(e);
        fields.encode(blobBuffer);
        StmtUse use(st);
        sqlite3_bind_int64(st, 1, newRid);
        sqlite3_bind_text(st, 2, cls->code, 3, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, oidUtf8.data(), static_cast<int>(oidUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 4, blobBuffer.data(), static_cast<int>(blobBuffer.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return fail(stepFail(rc));
        rid = newRid;
        c.wrote = true;
        loadedGen = ++c.gen;
        pending = false;
        dirty = false;
        changed.clear();
        c.pendingOwner = nullptr;
        return true;
    }

    // Row ids of a class: its code in the upper bits, a sequence below.
    static std::int64_t classBase(const ClassDef* k) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(k->code);
        const std::uint32_t code =
            (static_cast<std::uint32_t>(b[0]) << 16) | (static_cast<std::uint32_t>(b[1]) << 8) | b[2];
        return static_cast<std::int64_t>(code) << 32;
    }
    static std::int64_t classLast(const ClassDef* k) { return classBase(k) | 0xFFFFFFFFLL; }

    bool nextRowId(std::int64_t& out) {
        Conn& c = *conn;
        const std::int64_t base = classBase(cls);
        const std::uint32_t key = static_cast<std::uint32_t>(base >> 32);
        for (auto& p : c.nextRid) {
            if (p.first == key) {
                if (p.second >= classLast(cls)) return fail(TB_ERR_INTERNAL);
                out = ++p.second;
                return true;
            }
        }
        int e = TB_OK;
        sqlite3_stmt* st = c.get(S_MAX_RID, e);
        if (!st) return fail(e);
        StmtUse use(st);
        sqlite3_bind_int64(st, 1, base);
        sqlite3_bind_int64(st, 2, classLast(cls));
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) return fail(stepFail(rc));
        std::int64_t last = sqlite3_column_type(st, 0) == SQLITE_NULL ? base : sqlite3_column_int64(st, 0);
        if (last < base || last >= classLast(cls)) return fail(last < base ? TB_ERR_CORRUPT : TB_ERR_INTERNAL);
        c.nextRid.emplace_back(key, last + 1);
        out = last + 1;
        return true;
    }

    // Reads the format marker: checks the schema and takes the shared lock.
    bool verify() {
        Conn& c = *conn;
        int e = TB_OK;
        sqlite3_stmt* st = c.get(S_MARKER, e);
        if (!st) return fail(e);
        StmtUse use(st);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* v = sqlite3_column_text(st, 0);
            if (!v || std::strcmp(reinterpret_cast<const char*>(v), kFormatMarker) != 0) {
                return fail(TB_ERR_NOT_A_RECORD_FILE);
            }
            c.verified = true;
            return true;
        }
        if (rc == SQLITE_DONE) return fail(TB_ERR_NOT_A_RECORD_FILE);
        c.noteFailure(rc);
        return fail(mapSqlite(rc));
    }

    int stepFail(int rc) {
        conn->noteFailure(rc);
        return mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc);
    }

    const ClassDef* classOf(const char* code) {
        const ClassDef* c = def ? def->find(code) : nullptr;
        if (!c) fail(TB_ERR_UNKNOWN_CLASS);
        return c;
    }

    // Writes the current record's changes; changes made meanwhile to the same
    // record by another session of this connection are kept.
    bool writeCurrent() {
        Conn& c = *conn;
        int e = TB_OK;
        if (c.gen != loadedGen) {
            sqlite3_stmt* ld = c.get(S_LOAD_ROW, e);
            if (!ld) return fail(e);
            StmtUse use(ld);
            sqlite3_bind_int64(ld, 1, rid);
            sqlite3_bind_text(ld, 2, cls->code, 3, SQLITE_STATIC);
            sqlite3_bind_text(ld, 3, oidUtf8.data(), static_cast<int>(oidUtf8.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(ld);
            if (rc == SQLITE_DONE) return fail(TB_ERR_RECORD_NOT_FOUND);
            if (rc != SQLITE_ROW) return fail(stepFail(rc));
            Fields stored;
            if (sqlite3_column_type(ld, 0) != SQLITE_BLOB ||
                !stored.decode(sqlite3_column_blob(ld, 0), static_cast<std::size_t>(sqlite3_column_bytes(ld, 0)))) {
                return fail(TB_ERR_CORRUPT);
            }
            for (std::uint16_t id : changed) stored.copyFrom(fields, id);
            fields.swap(stored);
        }
        sqlite3_stmt* st = c.get(S_UPDATE, e);
        if (!st) return fail(e);
        fields.encode(blobBuffer);
        StmtUse use(st);
        sqlite3_bind_blob(st, 1, blobBuffer.data(), static_cast<int>(blobBuffer.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, rid);
        sqlite3_bind_text(st, 3, cls->code, 3, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, oidUtf8.data(), static_cast<int>(oidUtf8.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return fail(stepFail(rc));
        if (sqlite3_changes(c.db) == 0) return fail(TB_ERR_RECORD_NOT_FOUND);
        c.wrote = true;
        loadedGen = ++c.gen;
        dirty = false;
        changed.clear();
        return true;
    }

    // Stores pending changes before another record becomes current. A record
    // that another session deleted meanwhile is let go with its changes.
    bool flushCurrent() {
        if (pending) return flushPending();
        if (!cur || !dirty) return true;
        if (writeCurrent()) return true;
        if (err == TB_ERR_RECORD_NOT_FOUND) {
            cur = false;
            dirty = false;
            changed.clear();
            return true;
        }
        return false;
    }

    // Makes a record current; its fields are in `fields` already (or cleared).
    void makeCurrent(std::int64_t r, const ClassDef* c) {
        cur = true;
        rid = r;
        cls = c;
        changed.clear();
        dirty = false;
        loadedGen = conn->gen;
        if (scanCls == c) scanPos = r;
    }

    // Object ids come as wide text (pointer and length) or, for the narrow
    // forms, as already widened text.
    bool exist(const char* code, const wchar_t* id, std::size_t n);
    bool fetchEqual(const char* code, const wchar_t* id, std::size_t n);
    bool create(const char* code, const wchar_t* id, std::size_t n);
    bool remove(const char* code, const wchar_t* id, std::size_t n);
    void idText(const wchar_t* id, std::size_t n) {
        idScratch.clear();
        appendUtf8(idScratch, id, n);
    }
    bool stepScan();

    // Field access on the current record.
    const FieldRef* field(short fieldId, FieldType type, const FieldDef** fd = nullptr) {
        if (!conn) return fail(TB_ERR_NOT_OPEN), nullptr;
        if (!cur) return fail(TB_ERR_NO_CURRENT_RECORD), nullptr;
        const FieldDef* d = cls->find(static_cast<std::uint16_t>(fieldId));
        if (!d) return fail(TB_ERR_UNDECLARED_FIELD), nullptr;
        if (d->type != type) return fail(TB_ERR_WRONG_TYPE), nullptr;
        if (fd) *fd = d;
        const FieldRef* f = fields.find(d->id);
        if (!f) return fail(TB_ERR_FIELD_ABSENT), nullptr;
        if (f->type != type) return fail(TB_ERR_WRONG_TYPE), nullptr;
        if (type == FieldType::Items && getU32(fields.data(*f)) != d->size) return fail(TB_ERR_WRONG_TYPE), nullptr;
        if (type == FieldType::Block && f->len != d->size) return fail(TB_ERR_WRONG_TYPE), nullptr;
        ok();
        return f;
    }
    const char* bytes(const FieldRef* f) const { return fields.data(*f); }

    const FieldDef* declared(short fieldId, FieldType type) {
        if (!conn) return fail(TB_ERR_NOT_OPEN), nullptr;
        if (!cur) return fail(TB_ERR_NO_CURRENT_RECORD), nullptr;
        const FieldDef* d = cls->find(static_cast<std::uint16_t>(fieldId));
        if (!d) return fail(TB_ERR_UNDECLARED_FIELD), nullptr;
        if (d->type != type) return fail(TB_ERR_WRONG_TYPE), nullptr;
        return d;
    }

    void markChanged(std::uint16_t id) {
        dirty = true;
        if (pending) return;  // the insert writes every field anyway
        auto it = std::lower_bound(changed.begin(), changed.end(), id);
        if (it == changed.end() || *it != id) changed.insert(it, id);
        dirty = true;
    }

    // Room for the value of a declared field; null (with the error) when the
    // field is not declared with this type for the current record.
    char* room(short fieldId, FieldType type, std::size_t n) {
        const FieldDef* d = declared(fieldId, type);
        if (!d) return nullptr;
        markChanged(d->id);
        ok();
        return fields.put(d->id, type, n);
    }

    bool setText(short fieldId, const wchar_t* text, std::size_t n) {
        textScratch.clear();
        appendUtf8(textScratch, text, n);
        char* p = room(fieldId, FieldType::Text, textScratch.size());
        if (!p) return false;
        if (!textScratch.empty()) std::memcpy(p, textScratch.data(), textScratch.size());
        return true;
    }

    template <typename U>
    bool setUnsigned(short fieldId, FieldType type, U bits) {
        char* p = room(fieldId, type, sizeof(U));
        if (!p) return false;
        for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        return true;
    }
};

bool CTabula::Impl::exist(const char* code, const wchar_t* id, std::size_t n) {
    if (!begin()) return false;
    const ClassDef* c = classOf(code);
    if (!c) return false;
    int e = TB_OK;
    sqlite3_stmt* st = conn->get(S_EXIST, e);
    if (!st) return fail(e);
    idText(id, n);
    StmtUse use(st);
    sqlite3_bind_text(st, 1, c->code, 3, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, idScratch.data(), static_cast<int>(idScratch.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return ok();
    if (rc == SQLITE_DONE) return fail(TB_ERR_RECORD_NOT_FOUND);
    return fail(stepFail(rc));
}

bool CTabula::Impl::fetchEqual(const char* code, const wchar_t* id, std::size_t n) {
    if (!begin()) return false;
    const ClassDef* c = classOf(code);
    if (!c) return false;
    if (!flushCurrent()) return false;
    int e = TB_OK;
    sqlite3_stmt* st = conn->get(S_FETCH_EQUAL, e);
    if (!st) return fail(e);
    idText(id, n);
    StmtUse use(st);
    sqlite3_bind_text(st, 1, c->code, 3, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, idScratch.data(), static_cast<int>(idScratch.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return fail(TB_ERR_RECORD_NOT_FOUND);
    if (rc != SQLITE_ROW) return fail(stepFail(rc));
    if (sqlite3_column_type(st, 1) != SQLITE_BLOB ||
        !scratch.decode(sqlite3_column_blob(st, 1), static_cast<std::size_t>(sqlite3_column_bytes(st, 1)))) {
        return fail(TB_ERR_CORRUPT);
    }
    fields.swap(scratch);
    oidUtf8.swap(idScratch);
    makeCurrent(sqlite3_column_int64(st, 0), c);
    return ok();
}

bool CTabula::Impl::create(const char* code, const wchar_t* id, std::size_t n) {
    if (!begin()) return false;
    const ClassDef* c = classOf(code);
    if (!c) return false;
    if (!flushCurrent()) return false;
    int e = TB_OK;
    sqlite3_stmt* st = conn->get(S_EXIST, e);
    if (!st) return fail(e);
    idText(id, n);
    {
        StmtUse use(st);
        sqlite3_bind_text(st, 1, c->code, 3, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, idScratch.data(), static_cast<int>(idScratch.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return fail(TB_ERR_RECORD_EXISTS);
        if (rc != SQLITE_DONE) return fail(stepFail(rc));
    }
    // A new record does not move a running scan: the scan still visits the
    // records after the one it stands on.
    const std::int64_t keepPos = scanPos;
    fields.clear();
    oidUtf8.swap(idScratch);
    makeCurrent(0, c);
    scanPos = keepPos;
    pending = true;
    conn->pendingOwner = this;
    return ok();
}

bool CTabula::Impl::remove(const char* code, const wchar_t* id, std::size_t n) {
    if (!begin()) return false;
    const ClassDef* c = classOf(code);
    if (!c) return false;
    int e = TB_OK;
    sqlite3_stmt* st = conn->get(S_DELETE, e);
    if (!st) return fail(e);
    idText(id, n);
    StmtUse use(st);
    sqlite3_bind_text(st, 1, c->code, 3, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, idScratch.data(), static_cast<int>(idScratch.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return fail(TB_ERR_RECORD_NOT_FOUND);
    if (rc != SQLITE_ROW) return fail(stepFail(rc));
    const std::int64_t gone = sqlite3_column_int64(st, 0);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(stepFail(rc));
    conn->wrote = true;
    ++conn->gen;
    if (cur && rid == gone) {
        cur = false;
        dirty = false;
        fields.clear();
        changed.clear();
    }
    return ok();
}

bool CTabula::Impl::stepScan() {
    Conn& c = *conn;
    std::int64_t pos = scanPos;
    for (;;) {
        const bool usable =
            batchCls == scanCls && batchGen == c.gen && batchFrom == pos && (batchIdx < batchSize || batchEnd);
        if (!usable) {
            // Rows changed under the read-ahead: start small again.
            if (batchCls == scanCls && batchGen != c.gen) batchLimit = 16;
            int e = TB_OK;
            sqlite3_stmt* st = c.get(S_SCAN, e);
            if (!st) return fail(e);
            StmtUse use(st);
            sqlite3_bind_int64(st, 1, pos);
            sqlite3_bind_int64(st, 2, classLast(scanCls));
            sqlite3_bind_int(st, 3, batchLimit);
            dropBatch();
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (sqlite3_column_type(st, 1) != SQLITE_TEXT || sqlite3_column_type(st, 2) != SQLITE_BLOB) {
                    dropBatch();
                    return fail(TB_ERR_CORRUPT);
                }
                if (batchSize == batch.size()) batch.emplace_back();
                Row& row = batch[batchSize++];  // reuses the strings' storage
                row.rid = sqlite3_column_int64(st, 0);
                const char* o = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                row.oid.assign(o ? o : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
                const char* b = static_cast<const char*>(sqlite3_column_blob(st, 2));
                row.blob.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
            }
            if (rc != SQLITE_DONE) {
                dropBatch();
                return fail(stepFail(rc));
            }
            batchEnd = static_cast<int>(batchSize) < batchLimit;
            batchIdx = 0;
            batchFrom = pos;
            batchGen = c.gen;
            batchCls = scanCls;
            if (batchLimit < 1024) batchLimit *= 4;
        }
        while (batchIdx < batchSize) {
            Row& row = batch[batchIdx++];
            batchFrom = row.rid;
            if (!scratch.decode(row.blob.data(), row.blob.size())) {
                scanPos = row.rid;  // the next step goes on past the damaged record
                return fail(TB_ERR_CORRUPT);
            }
            if (!passes(filters, scratch)) continue;
            fields.swap(scratch);
            oidUtf8.swap(row.oid);
            makeCurrent(row.rid, scanCls);
            return ok();
        }
        if (batchEnd) return fail(TB_ERR_END_OF_SCAN);
        pos = batchFrom;
    }
}

// --- CTabula ---------------------------------------------------------------------

CTabula::CTabula() : m_impl(std::make_unique<Impl>()) {}

CTabula::~CTabula() {
    if (m_impl && m_impl->conn) closeDatabase();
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

    std::shared_ptr<const Definition> def;
    std::string defError;
    const DefinitionStatus ds = loadDefinition(narrowPath(definitionPath), def, defError);
    if (ds == DefinitionStatus::Missing) return m.fail(TB_ERR_DEFINITION_MISSING);
    if (ds == DefinitionStatus::Bad) return m.fail(TB_ERR_DEFINITION_BAD);

    const std::string path = narrowPath(recordPath);
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists) {
        if (errno != ENOENT) return m.fail(TB_ERR_IO);
        if (!create) return m.fail(TB_ERR_FILE_NOT_FOUND);
    } else if (!S_ISREG(st.st_mode)) {
        return m.fail(TB_ERR_NOT_A_RECORD_FILE);
    }
    const bool empty = !exists || st.st_size == 0;
    // An empty file opened without create may be in creation by another
    // session; it is checked (waiting for that session) once the lock is free.
    const bool awaitCreation = empty && !create;

    const pid_t pid = ::getpid();
    const std::thread::id self = std::this_thread::get_id();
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
    bool walMode = false;
    if (!empty) {
        const int h = checkHeader(c->db, walMode);
        if (h != TB_OK) return m.fail(h);
    }
    const bool makeSchema = empty && create;
    sqlite3_busy_handler(c->db, busyHandler, c.get());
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
            const int rc = c->run(S_COMMIT);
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
    const Lock previous = c.lock;
    const bool hadTxn = c.txn;
    if (c.txn) {
        // A read transaction without writes is ended and taken again exclusively.
        const int rc = c.run(S_COMMIT);
        if (rc != SQLITE_OK) return m.fail(mapSqlite(rc));
        c.endTxn();
    }
    int rc = c.run(S_BEGIN_EXCLUSIVE);
    if (rc != SQLITE_OK) {
        const int e = mapSqlite(rc) == TB_OK ? TB_ERR_INTERNAL : mapSqlite(rc);
        if (hadTxn && c.run(S_BEGIN) == SQLITE_OK) {
            c.txn = true;
            c.wrote = false;
            if (previous == Lock::Read) {
                if (m.verify()) {
                    c.lock = Lock::Read;
                } else {
                    c.run(S_ROLLBACK);
                    c.endTxn();
                }
            }
        }
        return m.fail(e);
    }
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
        case TB_ERR_CHANGED:
            return "record file changed since its copy was taken";
        default:
            return "internal error";
    }
}

// --- records ----------------------------------------------------------------------

namespace {
std::wstring wideOf(const wchar_t* s) {
    return s ? std::wstring(s) : std::wstring();
}
const wchar_t* ptrOf(const wchar_t* s) {
    return s ? s : L"";
}
std::size_t lenOf(const wchar_t* s) {
    return s ? std::wcslen(s) : 0;
}
}  // namespace

bool CTabula::existRec(const char* classCode, const wchar_t* objId) {
    return m_impl->exist(classCode, ptrOf(objId), lenOf(objId));
}
bool CTabula::existRec(const char* classCode, const std::wstring& objId) {
    return m_impl->exist(classCode, objId.data(), objId.size());
}
bool CTabula::existRec(const char* classCode, const CWsz& objId) {
    return m_impl->exist(classCode, objId.str().data(), objId.str().size());
}
bool CTabula::existRec(const char* classCode, const char* objId) {
    const std::wstring w = widenNarrow(objId);
    return m_impl->exist(classCode, w.data(), w.size());
}

bool CTabula::fetchEqualRec(const char* classCode, const wchar_t* objId) {
    return m_impl->fetchEqual(classCode, ptrOf(objId), lenOf(objId));
}
bool CTabula::fetchEqualRec(const char* classCode, const std::wstring& objId) {
    return m_impl->fetchEqual(classCode, objId.data(), objId.size());
}
bool CTabula::fetchEqualRec(const char* classCode, const CWsz& objId) {
    return m_impl->fetchEqual(classCode, objId.str().data(), objId.str().size());
}
bool CTabula::fetchEqualRec(const char* classCode, const char* objId) {
    const std::wstring w = widenNarrow(objId);
    return m_impl->fetchEqual(classCode, w.data(), w.size());
}

bool CTabula::createRec(const char* classCode, const wchar_t* objId) {
    return m_impl->create(classCode, ptrOf(objId), lenOf(objId));
}
bool CTabula::createRec(const char* classCode, const std::wstring& objId) {
    return m_impl->create(classCode, objId.data(), objId.size());
}
bool CTabula::createRec(const char* classCode, const CWsz& objId) {
    return m_impl->create(classCode, objId.str().data(), objId.str().size());
}
bool CTabula::createRec(const char* classCode, const char* objId) {
    const std::wstring w = widenNarrow(objId);
    return m_impl->create(classCode, w.data(), w.size());
}

bool CTabula::deleteRec(const char* classCode, const wchar_t* objId) {
    return m_impl->remove(classCode, ptrOf(objId), lenOf(objId));
}
bool CTabula::deleteRec(const char* classCode, const std::wstring& objId) {
    return m_impl->remove(classCode, objId.data(), objId.size());
}
bool CTabula::deleteRec(const char* classCode, const CWsz& objId) {
    return m_impl->remove(classCode, objId.str().data(), objId.str().size());
}
bool CTabula::deleteRec(const char* classCode, const char* objId) {
    const std::wstring w = widenNarrow(objId);
    return m_impl->remove(classCode, w.data(), w.size());
}

bool CTabula::saveRec() {
    Impl& m = *m_impl;
    if (!m.begin()) return false;
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    if (!m.dirty) return m.ok();
    if (!m.writeCurrent()) return false;
    return m.ok();
}

bool CTabula::getObjId(CWsz& objId) const {
    std::wstring id;
    if (!getObjId(id)) return false;
    objId = CWsz(std::move(id));
    return true;
}

bool CTabula::getObjId(std::wstring& objId) const {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    objId = fromUtf8(m.oidUtf8);
    return m.ok();
}

bool CTabula::getClassCode(std::string& classCode) const {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    classCode.assign(m.cls->code, 3);
    return m.ok();
}

bool CTabula::getNmbOfRecs(long& count) {
    Impl& m = *m_impl;
    if (!m.begin()) return false;
    int e = TB_OK;
    sqlite3_stmt* st = m.conn->get(S_COUNT, e);
    if (!st) return m.fail(e);
    StmtUse use(st);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) return m.fail(m.stepFail(rc));
    count = static_cast<long>(sqlite3_column_int64(st, 0));
    return m.ok();
}

bool CTabula::getNmbOfRecs(int& count) {
    long n = 0;
    if (!getNmbOfRecs(n)) return false;
    count = static_cast<int>(n);
    return true;
}

// --- scans ---------------------------------------------------------------------------

bool CTabula::resetFilters() {
    m_impl->filters.clear();
    return m_impl->ok();
}

namespace {
bool isEquals(const char* op) {
    return op && (std::strcmp(op, "=") == 0 || std::strcmp(op, "==") == 0);
}
}  // namespace

bool CTabula::setFilter(short fieldId, const char* op, const wchar_t* text) {
    return setFilter(fieldId, op, wideOf(text));
}

bool CTabula::setFilter(short fieldId, const char* op, const CWsz& text) {
    return setFilter(fieldId, op, text.str());
}

bool CTabula::setFilter(short fieldId, const char* op, const std::wstring& text) {
    Impl& m = *m_impl;
    if (!isEquals(op) || fieldId < 0) return m.fail(TB_ERR_INVALID_ARGUMENT);
    Filter f;
    f.id = static_cast<std::uint16_t>(fieldId);
    f.isText = true;
    f.text = toUtf8(text);
    m.filters.push_back(std::move(f));
    return m.ok();
}

bool CTabula::setFilterNumber(short fieldId, const char* op, long long value) {
    Impl& m = *m_impl;
    if (!isEquals(op) || fieldId < 0) return m.fail(TB_ERR_INVALID_ARGUMENT);
    Filter f;
    f.id = static_cast<std::uint16_t>(fieldId);
    f.number = value;
    m.filters.push_back(std::move(f));
    return m.ok();
}

bool CTabula::fetchFirstMember(const char* classCode) {
    Impl& m = *m_impl;
    if (!m.begin()) return false;
    const ClassDef* c = m.classOf(classCode);
    if (!c) return false;
    if (!m.flushCurrent()) return false;
    m.scanCls = c;
    m.scanPos = Impl::classBase(c);
    m.dropBatch();
    m.batchLimit = 16;
    return m.stepScan();
}

bool CTabula::fetchNextMember() {
    Impl& m = *m_impl;
    if (!m.begin()) return false;
    if (!m.scanCls) return m.fail(TB_ERR_END_OF_SCAN);
    if (!m.flushCurrent()) return false;
    return m.stepScan();
}

bool CTabula::fetchNextRec() {
    return fetchNextMember();
}

// --- typed fields -------------------------------------------------------------------

bool CTabula::getByte(short fieldId, unsigned char& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Byte);
    if (!f) return false;
    value = static_cast<unsigned char>(m_impl->bytes(f)[0]);
    return true;
}

bool CTabula::getByte(short fieldId, char& value) const {
    unsigned char v = 0;
    if (!getByte(fieldId, v)) return false;
    value = static_cast<char>(v);
    return true;
}

bool CTabula::setByte(short fieldId, unsigned char value) {
    return m_impl->setUnsigned<std::uint8_t>(fieldId, FieldType::Byte, value);
}

bool CTabula::getShort(short fieldId, short& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Short);
    if (!f) return false;
    value = static_cast<short>(getU16(m_impl->bytes(f)));
    return true;
}

bool CTabula::setShort(short fieldId, short value) {
    return m_impl->setUnsigned<std::uint16_t>(fieldId, FieldType::Short, static_cast<std::uint16_t>(value));
}

bool CTabula::getLong(short fieldId, int& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Long);
    if (!f) return false;
    value = static_cast<std::int32_t>(getU32(m_impl->bytes(f)));
    return true;
}

bool CTabula::getLong(short fieldId, long& value) const {
    int v = 0;
    if (!getLong(fieldId, v)) return false;
    value = v;
    return true;
}

bool CTabula::setLong(short fieldId, long value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return m_impl->fail(TB_ERR_INVALID_ARGUMENT);
    }
    return m_impl->setUnsigned<std::uint32_t>(fieldId, FieldType::Long,
                                              static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

bool CTabula::getFloat(short fieldId, float& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Float);
    if (!f) return false;
    const std::uint32_t bits = getU32(m_impl->bytes(f));
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CTabula::setFloat(short fieldId, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return m_impl->setUnsigned<std::uint32_t>(fieldId, FieldType::Float, bits);
}

bool CTabula::getDouble(short fieldId, double& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Double);
    if (!f) return false;
    const std::uint64_t bits = getU64(m_impl->bytes(f));
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CTabula::setDouble(short fieldId, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return m_impl->setUnsigned<std::uint64_t>(fieldId, FieldType::Double, bits);
}

bool CTabula::getWsz(short fieldId, std::wstring& value, int /*n*/) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Text);
    if (!f) return false;
    value = fromUtf8(m_impl->bytes(f), f->len);
    return true;
}

bool CTabula::getWsz(short fieldId, CWsz& value, int n) const {
    std::wstring text;
    if (!getWsz(fieldId, text, n)) return false;
    value = CWsz(std::move(text));
    return true;
}

bool CTabula::setWsz(short fieldId, const wchar_t* text, int length) {
    if (!text) return setWsz(fieldId, std::wstring(), -1);
    std::size_t n = 0;
    if (length < 0) {
        n = std::wcslen(text);
    } else {
        while (n < static_cast<std::size_t>(length) && text[n] != L'\0') ++n;
    }
    return m_impl->setText(fieldId, text, n);
}

bool CTabula::setWsz(short fieldId, const std::wstring& text, int length) {
    const std::size_t n = length < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(length));
    return m_impl->setText(fieldId, text.data(), n);
}

bool CTabula::setWsz(short fieldId, const CWsz& text, int length) {
    return setWsz(fieldId, text.str(), length);
}

bool CTabula::getWszArray(short fieldId, CWszArray& values, int /*maxItems*/, int /*maxLength*/) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::TextArray);
    if (!f) return false;
    const char* p = m_impl->bytes(f);
    const std::size_t n = f->len;
    CWszArray out;
    std::uint32_t count = getU32(p);
    std::size_t at = 4;
    while (count-- > 0 && n - at >= 4) {
        const std::uint32_t len = getU32(p + at);
        at += 4;
        if (n - at < len) break;
        out.append(fromUtf8(p + at, len));
        at += len;
    }
    values = std::move(out);
    return true;
}

bool CTabula::setWszArray(short fieldId, const CWszArray& values, int /*n*/) {
    std::string b;
    putU32(b, static_cast<std::uint32_t>(values.length()));
    for (const std::wstring& s : values.items()) {
        const std::string u = toUtf8(s);
        putU32(b, static_cast<std::uint32_t>(u.size()));
        b += u;
    }
    char* p = m_impl->room(fieldId, FieldType::TextArray, b.size());
    if (!p) return false;
    std::memcpy(p, b.data(), b.size());
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items, int& count) const {
    const FieldDef* d = nullptr;
    const FieldRef* f = m_impl->field(fieldId, FieldType::Items, &d);
    if (!f) return false;
    const std::size_t bytes = f->len - 4;
    items.setData(m_impl->bytes(f) + 4, bytes);
    count = static_cast<int>(bytes / d->size);
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items, long& count) const {
    int n = 0;
    if (!getBinaryArray(fieldId, items, n)) return false;
    count = n;
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items) const {
    int n = 0;
    return getBinaryArray(fieldId, items, n);
}

bool CTabula::setBinaryArray(short fieldId, const void* items, int count, int itemSize) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Items);
    if (!d) return false;
    if (itemSize != 0 && static_cast<std::uint32_t>(itemSize) != d->size) return m.fail(TB_ERR_WRONG_TYPE);
    if (count < 0 || (count > 0 && !items)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    const std::size_t bytes = static_cast<std::size_t>(count) * d->size;
    if (bytes > 0x7FFFFFF0u) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::Items, 4 + bytes);
    if (!p) return false;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((d->size >> (8 * i)) & 0xFF);
    if (bytes) std::memcpy(p + 4, items, bytes);
    return true;
}

bool CTabula::setBinaryArray(short fieldId, const CByteBuffer& items, int count, int itemSize) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Items);
    if (!d) return false;
    if (count < 0 || static_cast<std::size_t>(count) * d->size > static_cast<std::size_t>(items.dataLen())) {
        return m.fail(TB_ERR_INVALID_ARGUMENT);
    }
    return setBinaryArray(fieldId, items.data(), count, itemSize);
}

int CTabula::getItemSize(short fieldId) const {
    const Impl& m = *m_impl;
    if (!m.cur) return 0;
    const FieldDef* d = m.cls->find(static_cast<std::uint16_t>(fieldId));
    if (!d || (d->type != FieldType::Items && d->type != FieldType::Block)) return 0;
    return static_cast<int>(d->size);
}

bool CTabula::getBinary(short fieldId, void* block, int size) const {
    Impl& m = *m_impl;
    const FieldDef* d = nullptr;
    const FieldRef* f = m.field(fieldId, FieldType::Block, &d);
    if (!f) return false;
    if (!block || (size != 0 && static_cast<std::uint32_t>(size) != d->size)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    std::memcpy(block, m.bytes(f), d->size);
    return true;
}

bool CTabula::getBinary(short fieldId, CByteBuffer& block) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Block);
    if (!f) return false;
    block.setData(m_impl->bytes(f), f->len);
    return true;
}

bool CTabula::setBinary(short fieldId, const void* block, int size) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Block);
    if (!d) return false;
    if (!block || (size != 0 && static_cast<std::uint32_t>(size) != d->size)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::Block, d->size);
    if (!p) return false;
    std::memcpy(p, block, d->size);
    return true;
}

bool CTabula::getFloatArray(short fieldId, CFloatArray& values) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::FloatArray);
    if (!f) return false;
    const std::size_t n = f->len / 4;
    const char* p = m_impl->bytes(f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = getU32(p + 4 * i);
        std::memcpy(&v[i], &bits, sizeof bits);
    }
    values = CFloatArray(v.data(), static_cast<int>(n));
    return true;
}

bool CTabula::setFloatArray(short fieldId, const float* values, int count) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::FloatArray);
    if (!d) return false;
    if (count < 0 || (count > 0 && !values) || count > 0x1FFFFFFC) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::FloatArray, static_cast<std::size_t>(count) * 4);
    if (!p) return false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int k = 0; k < 4; ++k) p[4 * i + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    }
    return true;
}

bool CTabula::setFloatArray(short fieldId, const CFloatArray& values) {
    return setFloatArray(fieldId, values.data(), values.length());
}

bool CTabula::removeAttribute(short fieldId) {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    const FieldDef* d = m.cls->find(static_cast<std::uint16_t>(fieldId));
    if (!d) return m.fail(TB_ERR_UNDECLARED_FIELD);
    if (m.fields.erase(d->id)) m.markChanged(d->id);
    return m.ok();
}

bool CTabula::hasField(short fieldId) const {
    const Impl& m = *m_impl;
    if (!m.cur || fieldId < 0) return false;
    return m.fields.find(static_cast<std::uint16_t>(fieldId)) != nullptr;
}
