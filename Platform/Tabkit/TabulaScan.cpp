// Filters and member scans: a scan reads the records of its class in row-id
// order in batches that grow while nothing changes under them.

#include <cstring>

#include "TabulaSession.h"

namespace {

// Byte is read as unsigned, Short and Long as signed: a Byte of FF gives 255, a Short of FF FF
// gives -1. Lengths need no check here, as decode has refused values of the wrong size.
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

// All filters must hold, and an empty list lets each record through. A record without the field
// fails even a filter for empty text.
bool passes(const std::vector<Filter>& filters, const Fields& fields) {
    for (const Filter& flt : filters) {
        const FieldRef* f = fields.find(flt.id);
        if (!f) return false;
        if (flt.isText) {
            // Comparing lengths first keeps memcmp within both buffers. The match is byte for
            // byte, so case counts.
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

}  // namespace

// Moves to the next matching record after scanPos, taking rows from the batch read ahead and
// querying again when it is used up or stale.
bool CTabula::Impl::stepScan() {
    Conn& c = *conn;
    // A local copy, so rows the filters reject do not move scanPos; a scan that ends without a
    // match stays where it was.
    std::int64_t pos = scanPos;
    for (;;) {
        // The batch counts only if it belongs to this class, nothing was written since, and it
        // continues exactly at pos. Moving to another record in between breaks the last condition
        // and forces a new read.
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
                // batchSize counts the rows filled, while the vector keeps its larger size from
                // earlier batches.
                Row& row = batch[batchSize++];  // reuses the strings' storage
                row.rid = sqlite3_column_int64(st, 0);
                const char* o = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                row.oid.assign(o ? o : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
                const char* b = static_cast<const char*>(sqlite3_column_blob(st, 2));
                // SQLite gives a null pointer for a blob of length zero; assign then gets the
                // empty literal with length 0.
                row.blob.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
            }
            if (rc != SQLITE_DONE) {
                dropBatch();
                return fail(stepFail(rc));
            }
            // A short batch proves the class is exhausted: 10 rows at a limit of 16 end it.
            // Exactly 16 prove nothing, and a further read has to come back short.
            batchEnd = static_cast<int>(batchSize) < batchLimit;
            batchIdx = 0;
            batchFrom = pos;
            batchGen = c.gen;
            batchCls = scanCls;
            // Grows 16, 64, 256, 1024 and stays there, so a short scan reads little ahead and a
            // long one needs few queries.
            if (batchLimit < 1024) batchLimit *= 4;
        }
        while (batchIdx < batchSize) {
            Row& row = batch[batchIdx++];
            // Advanced along with batchIdx, even for rejected rows, so that the two keep
            // describing the same place.
            batchFrom = row.rid;
            if (!scratch.decode(row.blob.data(), row.blob.size())) {
                scanPos = row.rid;  // the next step goes on past the damaged record
                return fail(TB_ERR_CORRUPT);
            }
            if (!passes(filters, scratch)) continue;
            fields.swap(scratch);
            // The row is not visited again, so its id can be swapped out instead of copied.
            oidUtf8.swap(row.oid);
            makeCurrent(row.rid, scanCls);
            return ok();
        }
        if (batchEnd) return fail(TB_ERR_END_OF_SCAN);
        // No match in this batch: read on after the last row visited.
        pos = batchFrom;
    }
}

// --- scans ---------------------------------------------------------------------------

bool CTabula::resetFilters() {
    // Also acts in the middle of a scan, since rows are tested when visited, not when read ahead.
    m_impl->filters.clear();
    return m_impl->ok();
}

namespace {
std::wstring wideOf(const wchar_t* s) {
    return s ? std::wstring(s) : std::wstring();
}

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
    // A negative id would wrap in the cast below, -1 becoming 65535.
    if (!isEquals(op) || fieldId < 0) return m.fail(TB_ERR_INVALID_ARGUMENT);
    Filter f;
    f.id = static_cast<std::uint16_t>(fieldId);
    f.isText = true;
    f.text = toUtf8(text);
    // Filters add up: two on the same field with different values match nothing.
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
    // The scan starts at the base of the class's row-id range, and stepScan stops the query at the
    // range's last id.
    m.scanPos = Impl::classBase(c);
    m.dropBatch();
    m.batchLimit = 16;
    return m.stepScan();
}

bool CTabula::fetchNextMember() {
    Impl& m = *m_impl;
    if (!m.begin()) return false;
    // Without a first fetch there is no class to scan, which is reported like a finished scan.
    if (!m.scanCls) return m.fail(TB_ERR_END_OF_SCAN);
    if (!m.flushCurrent()) return false;
    return m.stepScan();
}

bool CTabula::fetchNextRec() {
    return fetchNextMember();
}
