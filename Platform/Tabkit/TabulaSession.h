#pragma once
// Private to the Tabkit sources: the state of one session (CTabula::Impl): its
// connection, its current record with the fields set on it, and its member
// scan. The Tabkit sources all work in tabkit's names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Tabula.h"
#include "TabulaConnection.h"
#include "TabulaFields.h"
#include "TabulaInternal.h"

namespace tabkit {

struct Filter {
    std::uint16_t id = 0;
    bool isText = false;
    long long number = 0;
    std::string text;  // UTF-8
};

struct Row {
    std::int64_t rid = 0;
    std::string oid;
    std::string blob;
};

}  // namespace tabkit

using namespace tabkit;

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
