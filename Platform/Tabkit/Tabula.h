#pragma once
// CTabula: record-database connections of the Tabkit module.
//
// A record file is opened against a definition file (our own text format, see
// below). Records are addressed by a three-character class code and an object id,
// fields by short numeric ids whose type the definition file declares per class.
//
// Definition file: UTF-8 text, '#' starts a comment, blank lines ignored.
//   class CODE                    starts a record class (CODE: three characters)
//   field ID TYPE [SIZE] [NAME...]
//     TYPE: byte, short, long (32-bit), float, floatarray, double, text,
//           textarray, items SIZE (binary list of SIZE-byte items),
//           block SIZE (one fixed binary block of SIZE bytes).
//
// Sessions: one open CTabula is one transaction, committed by closeDatabase()
// and rolled back by abandon(). An open CTabula destroyed without either rolls
// back, as a killed process would: a killed process leaves the last committed
// state. lockForRead() is shared and lockForUpdate() exclusive
// between processes and between threads; a lock is waited for at most
// lockTimeout() milliseconds, then the call answers false (TB_ERR_LOCK_TIMEOUT).
// A session that creates a new file holds the exclusive lock from the open on.
// A session opened without a lock still reads and writes in one transaction.
//
// Nested sessions: a second session opened on the same file by the same thread
// while the first is open joins the first one's connection and transaction: it
// sees the first one's uncommitted records, its lock calls succeed at once when
// the transaction already holds that lock (a reader inside a writer), a writer
// inside a reader upgrades the shared transaction in place (waiting as for any
// lock; on a time-out the transaction goes on reading), and its closeDatabase()
// commits nothing; the commit comes with the close of the last session of the
// thread on that file. abandon() in a joined session rolls the whole shared
// transaction back at once: the other sessions' calls fail from then on
// (TB_ERR_ABANDONED) and the outermost closeDatabase() answers false.
//
// Operations answer bool (true: done) unless said; they raise no exception of
// their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#if defined(TABKIT_BUILDING)
#define TABKIT_API __declspec(dllexport)
#else
#define TABKIT_API __declspec(dllimport)
#endif
#else
#define TABKIT_API __attribute__((visibility("default")))
#endif

// Wide text value; never yields a null pointer.
class TABKIT_API CWsz {
public:
    CWsz() = default;
    CWsz(const wchar_t* text);              // NOLINT: implicit by design
    CWsz(const wchar_t* text, int length);  // length -1: up to the terminating zero
    CWsz(const std::wstring& text);         // NOLINT: implicit by design
    CWsz(std::wstring&& text) noexcept;     // NOLINT: implicit by design
    // Narrow (ANSI) text widened; the second argument is 0 (kept for the callers'
    // form). Valid UTF-8 is decoded as UTF-8, anything else byte by byte (Latin-1).
    CWsz(const char* narrow, int zero);
    CWsz(const CWsz&) = default;
    CWsz(CWsz&&) noexcept = default;
    CWsz& operator=(const CWsz&) = default;
    CWsz& operator=(CWsz&&) noexcept = default;
    CWsz& operator=(const wchar_t* text);
    CWsz& operator=(const std::wstring& text);
    ~CWsz() = default;

    operator const wchar_t*() const { return m_text.c_str(); }  // NOLINT: implicit by design
    const wchar_t* c_str() const { return m_text.c_str(); }
    const wchar_t* wsz() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }
    int length() const { return static_cast<int>(m_text.size()); }
    bool isEmpty() const { return m_text.empty(); }
    void reset() { m_text.clear(); }

    friend bool operator==(const CWsz& a, const CWsz& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CWsz& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
    friend bool operator==(const CWsz& a, const std::wstring& b) { return a.m_text == b; }
    friend bool operator!=(const CWsz& a, const CWsz& b) { return !(a == b); }
    friend bool operator!=(const CWsz& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const CWsz& a, const std::wstring& b) { return !(a == b); }

private:
    std::wstring m_text;
};

// Ordered list of wide texts.
class TABKIT_API CWszArray {
public:
    CWszArray() = default;
    void append(const wchar_t* text);  // null appends an empty text
    void append(const std::wstring& text);
    void append(const CWsz& text);
    int find(const wchar_t* text) const;  // index of the first equal text, or -1
    int find(const std::wstring& text) const;
    int length() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const wchar_t* wszAt(int index) const;  // L"" when out of range
    void reset() { m_items.clear(); }
    const std::vector<std::wstring>& items() const { return m_items; }

private:
    std::vector<std::wstring> m_items;
};

// Binary bytes.
class TABKIT_API CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const void* bytes, std::size_t length);
    const unsigned char* data() const { return m_bytes.data(); }
    unsigned char* data() { return m_bytes.data(); }
    int dataLen() const { return static_cast<int>(m_bytes.size()); }
    void setData(const void* bytes, std::size_t length);
    void reset() { m_bytes.clear(); }

private:
    std::vector<unsigned char> m_bytes;
};

// Ordered list of floats.
class TABKIT_API CFloatArray {
public:
    CFloatArray() = default;
    CFloatArray(const float* values, int count);
    int length() const { return static_cast<int>(m_values.size()); }
    float valueAt(int index) const;  // 0 when out of range
    const float* data() const { return m_values.data(); }
    void append(float value) { m_values.push_back(value); }
    void reset() { m_values.clear(); }

private:
    std::vector<float> m_values;
};

// Error codes answered by CTabula::getLastError().
enum TabulaError : int {
    TB_OK = 0,
    TB_ERR_NOT_OPEN = 1,            // no open file (or already open for openDatabase)
    TB_ERR_FILE_NOT_FOUND = 2,      // record file missing and create not asked
    TB_ERR_NOT_A_RECORD_FILE = 3,   // not ours: not SQLite, or SQLite without our schema
    TB_ERR_CORRUPT = 4,             // our file, but damaged
    TB_ERR_DEFINITION_MISSING = 5,  // definition file cannot be read
    TB_ERR_DEFINITION_BAD = 6,      // definition file malformed
    TB_ERR_LOCK_TIMEOUT = 7,        // a lock was not granted within lockTimeout()
    TB_ERR_IO = 8,                  // file cannot be created, read or written
    TB_ERR_UNKNOWN_CLASS = 9,       // class code not in the definition file
    TB_ERR_NO_CURRENT_RECORD = 10,
    TB_ERR_RECORD_NOT_FOUND = 11,
    TB_ERR_RECORD_EXISTS = 12,
    TB_ERR_UNDECLARED_FIELD = 13,  // field not declared for the current record's class
    TB_ERR_WRONG_TYPE = 14,        // field declared with another type (or size)
    TB_ERR_FIELD_ABSENT = 15,
    TB_ERR_END_OF_SCAN = 16,
    TB_ERR_INVALID_ARGUMENT = 17,
    TB_ERR_READ_ONLY = 18,  // file is write-protected
    TB_ERR_INTERNAL = 19,
    TB_ERR_ABANDONED = 20,  // a session of the shared transaction was abandoned
    TB_ERR_CHANGED = 21     // the original changed since its copy was taken
};

// A copy of a record file (CTabula::copyRecordFile) and the original's change
// counter when it was taken.
struct RecordFileCopy {
    std::wstring originalPath;
    std::wstring copyPath;
    std::uint32_t changeCounter = 0;
};

class TABKIT_API CTabula {
public:
    CTabula();
    ~CTabula();  // abandons an open session: nothing it wrote stays
    CTabula(const CTabula&) = delete;
    CTabula& operator=(const CTabula&) = delete;

    // Longest wait for a lock, in milliseconds, for every connection of the
    // process (default 5000; 0: do not wait).
    static void setLockTimeout(int milliseconds);
    static int lockTimeout();

    // --- session ---------------------------------------------------------
    bool openDatabase(const wchar_t* definitionPath, const wchar_t* recordPath, bool create);
    bool openDatabase(const std::wstring& definitionPath, const std::wstring& recordPath, bool create);
    bool closeDatabase();  // commits; false when the commit failed (then nothing was stored)
    // Closes without committing: nothing the session (and any session joined
    // with it) wrote stays. False only when no session was open.
    bool abandon();
    bool isOpen() const;
    bool lockForRead();
    bool lockForUpdate();
    int getLastError() const;
    const char* getLastErrorText() const;  // a short English description of getLastError()

    // --- records -----------------------------------------------------------
    bool existRec(const char* classCode, const wchar_t* objId);  // does not move the current record
    bool existRec(const char* classCode, const std::wstring& objId);
    bool existRec(const char* classCode, const CWsz& objId);
    bool existRec(const char* classCode, const char* objId);

    bool fetchEqualRec(const char* classCode, const wchar_t* objId);  // on false the previous stays current
    bool fetchEqualRec(const char* classCode, const std::wstring& objId);
    bool fetchEqualRec(const char* classCode, const CWsz& objId);
    bool fetchEqualRec(const char* classCode, const char* objId);

    bool createRec(const char* classCode, const wchar_t* objId);  // exists at once, becomes current
    bool createRec(const char* classCode, const std::wstring& objId);
    bool createRec(const char* classCode, const CWsz& objId);
    bool createRec(const char* classCode, const char* objId);  // narrow id, e.g. "FileHeader"

    // Stores the current record's changed fields. Fields set and not saved are
    // stored too when another record becomes current or the session closes.
    bool saveRec();

    bool deleteRec(const char* classCode, const wchar_t* objId);
    bool deleteRec(const char* classCode, const std::wstring& objId);
    bool deleteRec(const char* classCode, const CWsz& objId);
    bool deleteRec(const char* classCode, const char* objId);

    bool getObjId(CWsz& objId) const;
    bool getObjId(std::wstring& objId) const;
    bool getClassCode(std::string& classCode) const;
    bool getNmbOfRecs(long& count);  // every record of the file, all classes
    bool getNmbOfRecs(int& count);

    // --- scans ---------------------------------------------------------------
    // Filters apply to member scans only and stay until resetFilters(). Only the
    // operator "=" is known. A number matches byte, short and long fields, a
    // text matches text fields; a record without the field does not match.
    bool resetFilters();
    bool setFilter(short fieldId, const char* op, const wchar_t* text);
    bool setFilter(short fieldId, const char* op, const std::wstring& text);
    bool setFilter(short fieldId, const char* op, const CWsz& text);
    template <typename T, typename std::enable_if<std::is_integral<T>::value || std::is_enum<T>::value, int>::type = 0>
    bool setFilter(short fieldId, const char* op, T value) {
        return setFilterNumber(fieldId, op, static_cast<long long>(value));
    }
    bool setFilterNumber(short fieldId, const char* op, long long value);

    // The first passing record of the class becomes current (false at the end,
    // and the previous record stays current). The next call goes on after
    // whichever record of the scanned class was made current last (by a scan
    // step or by fetchEqualRec), so a caller may visit other records and return.
    bool fetchFirstMember(const char* classCode);
    bool fetchNextMember();
    bool fetchNextRec();  // the same as fetchNextMember()

    // --- typed fields of the current record -----------------------------------
    // A get answers false, leaving the out value untouched, when the field is
    // absent, undeclared for the record's class, or declared with another type.
    // A set answers false when the field is undeclared or of another type.
    bool getByte(short fieldId, unsigned char& value) const;
    bool getByte(short fieldId, char& value) const;
    bool setByte(short fieldId, unsigned char value);

    bool getShort(short fieldId, short& value) const;
    bool setShort(short fieldId, short value);

    bool getLong(short fieldId, int& value) const;   // 32-bit
    bool getLong(short fieldId, long& value) const;  // the 32-bit value, widened
    bool setLong(short fieldId, long value);         // false outside the 32-bit range

    bool getFloat(short fieldId, float& value) const;
    bool setFloat(short fieldId, float value);

    bool getDouble(short fieldId, double& value) const;
    bool setDouble(short fieldId, double value);

    // The last argument of getWsz (1 or -1 at call sites) is accepted and
    // ignored: the whole text is returned. setWsz: length -1 for the whole text.
    bool getWsz(short fieldId, CWsz& value, int n = -1) const;
    bool getWsz(short fieldId, std::wstring& value, int n = -1) const;
    bool setWsz(short fieldId, const wchar_t* text, int length = -1);
    bool setWsz(short fieldId, const std::wstring& text, int length = -1);
    bool setWsz(short fieldId, const CWsz& text, int length = -1);

    // The whole array is returned whatever maxItems and maxLength say.
    bool getWszArray(short fieldId, CWszArray& values, int maxItems = 100, int maxLength = -1) const;
    bool setWszArray(short fieldId, const CWszArray& values, int n = -1);

    // Binary item lists ("items SIZE" fields): count items of the declared size.
    // itemSize 0 means the declared size; another value must equal it.
    bool getBinaryArray(short fieldId, CByteBuffer& items, int& count) const;
    bool getBinaryArray(short fieldId, CByteBuffer& items, long& count) const;
    bool getBinaryArray(short fieldId, CByteBuffer& items) const;
    bool setBinaryArray(short fieldId, const void* items, int count, int itemSize = 0);
    bool setBinaryArray(short fieldId, const CByteBuffer& items, int count, int itemSize = 0);
    int getItemSize(short fieldId) const;  // declared item or block size for the current class, 0 if none

    // Fixed blocks ("block SIZE" fields): size 0 means the declared size;
    // another value must equal it.
    bool getBinary(short fieldId, void* block, int size = 0) const;
    bool getBinary(short fieldId, CByteBuffer& block) const;
    bool setBinary(short fieldId, const void* block, int size = 0);

    bool getFloatArray(short fieldId, CFloatArray& values) const;
    bool setFloatArray(short fieldId, const float* values, int count);
    bool setFloatArray(short fieldId, const CFloatArray& values);

    // Removes a field of the current record; later gets of it fail. True also
    // when the declared field was already absent.
    bool removeAttribute(short fieldId);
    bool hasField(short fieldId) const;  // present on the current record

    // --- whole-file copies (TabulaCopy.cpp) ------------------------------------
    // Copies a record file over copyPath under the read lock of the original and
    // notes the original's change counter of that moment. False, with no copy
    // left, when the original is missing, not a record file or locked past the
    // time-out, or the copy cannot be written.
    static bool copyRecordFile(const std::wstring& recordPath, const std::wstring& copyPath,
                               std::uint32_t& changeCounter, int& error);
    // Puts the copies back over their originals, in the given order, holding the
    // update lock of every original throughout. Nothing is replaced when an
    // original changed since its copy was taken (TB_ERR_CHANGED), cannot be
    // locked, read or written; a replacement that fails part-way puts back the
    // originals replaced before it. No session of the calling thread may be open
    // on an original.
    static bool replaceWithCopies(const std::vector<RecordFileCopy>& copies, int& error);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
