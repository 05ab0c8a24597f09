// Records: existence, positioning, creation, deletion and saving, and the
// current record's id and class.

#include <cwchar>

#include "TabulaSession.h"

// Answers from the database alone: it neither flushes nor replaces the current record, but it does
// overwrite idScratch.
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
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so idScratch must stay
    // unchanged until the step has run.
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
    // Unsaved edits have to go out before fields is replaced below; if that fails, the call ends
    // with nothing replaced.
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
    // Decoding goes into scratch, so a damaged row leaves fields as it was. With the column known
    // to be a blob no conversion takes place, and pointer and length agree whichever is evaluated
    // first.
    if (sqlite3_column_type(st, 1) != SQLITE_BLOB ||
        !scratch.decode(sqlite3_column_blob(st, 1), static_cast<std::size_t>(sqlite3_column_bytes(st, 1)))) {
        return fail(TB_ERR_CORRUPT);
    }
    // Swapping avoids a copy and hands the old buffers back to the scratch members for the next
    // lookup.
    fields.swap(scratch);
    oidUtf8.swap(idScratch);
    makeCurrent(sqlite3_column_int64(st, 0), c);
    return ok();
}

// Inserts no row: after the duplicate check the new record exists only in memory, marked as
// pending.
bool CTabula::Impl::create(const char* code, const wchar_t* id, std::size_t n) {
    if (!begin()) return false;
    const ClassDef* c = classOf(code);
    if (!c) return false;
    // Comes before the duplicate check, so that a record created earlier and still pending can be
    // found by it.
    if (!flushCurrent()) return false;
    int e = TB_OK;
    sqlite3_stmt* st = conn->get(S_EXIST, e);
    if (!st) return fail(e);
    idText(id, n);
    {
        // The inner scope ends the use of the statement before the record state is changed.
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
    // Row id 0 stands in until the record has a row of its own. It is no scan position, which is
    // why scanPos is put back right after.
    makeCurrent(0, c);
    scanPos = keepPos;
    pending = true;
    // Tells the shared connection which object holds the unwritten record.
    conn->pendingOwner = this;
    return ok();
}

// Deletes by class and id and learns from the statement which row went, so that the current record
// is dropped only if it was that one.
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
    // Finishing without a row means that nothing matched, reported as not found and not as
    // success.
    if (rc == SQLITE_DONE) return fail(TB_ERR_RECORD_NOT_FOUND);
    if (rc != SQLITE_ROW) return fail(stepFail(rc));
    const std::int64_t gone = sqlite3_column_int64(st, 0);
    // Stepped on to the end because a statement stopped at a row is not finished, and an error
    // after the first row would go unseen.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(stepFail(rc));
    conn->wrote = true;
    // A new generation makes stepScan discard rows it read ahead before the delete; without it a
    // scan could still return the deleted record.
    ++conn->gen;
    // Clearing dirty keeps unsaved edits from being written for a row that is gone. scanPos is
    // left alone, so a scan standing on the deleted record goes on after it.
    if (cur && rid == gone) {
        cur = false;
        dirty = false;
        fields.clear();
        changed.clear();
    }
    return ok();
}

// --- records ----------------------------------------------------------------------

namespace {
// Together with lenOf this turns a null id into an empty one: a valid pointer with length 0.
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
    // Held in a named local because only a pointer and a length are passed on, and they must stay
    // valid through the call.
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

// Writes the current record now and keeps it current. With nothing marked dirty it succeeds
// without calling writeCurrent.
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
    // Assigned only after the lookup succeeded, so the caller's value survives a failure.
    objId = CWsz(std::move(id));
    return true;
}

bool CTabula::getObjId(std::wstring& objId) const {
    // The method is const, but constness does not reach through m_impl, so the result status can
    // still be recorded.
    Impl& m = *m_impl;
    // Checked here because begin is not called: the id comes from memory and needs no database
    // access.
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    objId = fromUtf8(m.oidUtf8);
    return m.ok();
}

bool CTabula::getClassCode(std::string& classCode) const {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    // Takes exactly three characters and so does not depend on a terminator in the code array.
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
    // A count has to deliver a row, so even SQLITE_DONE is a failure here; the caller's count then
    // keeps its old value.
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
