// Files: definition files, missing files, files that are not ours, and
// damaged files.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TabkitTestUtil.h"

using namespace tabkit_test;
namespace fs = std::filesystem;

namespace {

// Checks which files CTabula opens, which it refuses, and how it behaves on damaged ones. The
// tests prepare files through CTabula, through SQLite directly or by writing raw bytes, and then
// look at the result, the error code and what is left on disk. Where a refusal must not touch a
// file, its bytes are compared before and after. Direct SQLite connections to a file are closed
// before CTabula opens it, so the two do not meet in a lock.
std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// One sqlite3_exec call runs the statements in sql in order, and sqlite3_open creates the file if
// it is missing. A failed ASSERT leaves only this helper, not the calling test.
void makeForeignSqlite(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// AAA records r0, r1 and r2, their long field 0, 1 and 2, in a closed file.
void writeThreeRecords(Fixture& fx, const char* name) {
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file(name), true, true));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tb.createRec("AAA", L"r" + std::to_wstring(i)));
        ASSERT_TRUE(tb.setLong(F_LONG, i));
        ASSERT_TRUE(tb.saveRec());
    }
    ASSERT_TRUE(tb.closeDatabase());
}

}  // namespace

TEST(TabulaFiles, MissingFileWithoutCreateFailsAndCreatesNothing) {
    Fixture fx;
    // Counting the folder's entries also catches a stray file under some other name, which a check
    // for missing.db alone would not see.
    const std::size_t before = entries(fx.dir());
    CTabula tb;
    EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file("missing.db"), false));
    EXPECT_EQ(tb.getLastError(), TB_ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(tb.isOpen());
    EXPECT_EQ(entries(fx.dir()), before);
    // After a failed open the object counts as closed, so the lock is refused with the error for
    // that and no longer with the one from the open.
    EXPECT_FALSE(tb.lockForRead());
    EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_OPEN);
    // With create the file is made, and a folder that does not exist fails.
    EXPECT_TRUE(tb.openDatabase(fx.def(), fx.file("made.db"), true));
    EXPECT_TRUE(tb.closeDatabase());
    EXPECT_TRUE(fs::exists(fx.path("made.db")));
    // Creating covers the file only; missing folders on the way are not made.
    EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file("no/such/dir.db"), true));
    EXPECT_EQ(tb.getLastError(), TB_ERR_IO);
    EXPECT_FALSE(tb.openDatabase(fx.def(), L"", true));
}

TEST(TabulaFiles, ClosedFileIsOneSelfContainedFile) {
    Fixture fx;
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, fx.file("one.db"), true, true));
        ASSERT_TRUE(tb.createRec("AAA", L"x"));
        ASSERT_TRUE(tb.closeDatabase());
    }
    // With a leftover journal or write-ahead log beside it, the main file alone might not hold the
    // complete state.
    EXPECT_FALSE(fs::exists(fx.path("one.db-journal")));
    EXPECT_FALSE(fs::exists(fx.path("one.db-wal")));
    // Only the main file is copied, so finding the record in the copy proves that nothing else is
    // needed.
    fs::copy_file(fx.path("one.db"), fx.path("copy.db"));
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("copy.db"), false, false));
    EXPECT_TRUE(tb.existRec("AAA", L"x"));
    // The stored id is UTF-8 text.
    sqlite3* db = nullptr;
    // A plain read-only connection looks at what is really stored. The open CTabula holds the
    // copy, not this file.
    ASSERT_EQ(sqlite3_open_v2(fx.path("one.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // typeof gives the storage class of the value itself, so an id stored as a blob would show
    // here. The file has a single record, so the first row is enough.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(oid), oid FROM tabkit_rec", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "text");
    // The statement is finalized before its variable is used again; sqlite3_close would refuse to
    // close with one still pending.
    sqlite3_finalize(st);
    // Write-ahead mode is remembered in the file, so "delete" shows that a closed file is not left
    // in that mode.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The definition has to be accepted before the record file is made, hence the check after each
// failure that a.db does not exist. One object serves all the attempts, so a failed open must
// leave it ready for the next.
TEST(TabulaFiles, DefinitionFileMissingOrMalformedFailsTheOpen) {
    Fixture fx;
    CTabula tb;
    EXPECT_FALSE(tb.openDatabase(fx.file("nope.ddt"), fx.file("a.db"), true));
    EXPECT_EQ(tb.getLastError(), TB_ERR_DEFINITION_MISSING);
    EXPECT_FALSE(fs::exists(fx.path("a.db")));
    const char* bad[] = {
        "",                                                // no class
        "# only a comment\n",                              //
        "field 1200 long\n",                               // field before class
        "class AB\n",                                      // code too short
        "class ABCD\n",                                    // code too long
        "class AAA\nfield 1200 int\n",                     // unknown type
        "class AAA\nfield x long\n",                       // bad id
        "class AAA\nfield 70000 long\n",                   // id out of range
        "class AAA\nfield 1611 items\n",                   // items without size
        "class AAA\nfield 1617 block 0\n",                 // zero size
        "class AAA\nfield 1617 block twelve\n",            //
        "class AAA\nfield 1200 long\nfield 1200 short\n",  // same id, two types in one class
        "class AAA\nrecord 12\n",                          // unknown keyword
        "class AAA\nfield 1200\n",                         // no type
        "class AAA\nfield 1501 text \xff\xfe\n",           // not UTF-8
    };
    for (const char* text : bad) {
        const std::wstring def = fx.writeDefinition("bad.ddt", text);
        EXPECT_FALSE(tb.openDatabase(def, fx.file("a.db"), true)) << text;
        EXPECT_EQ(tb.getLastError(), TB_ERR_DEFINITION_BAD) << text;
        EXPECT_FALSE(fs::exists(fx.path("a.db"))) << text;
    }
    // Puts the freedoms of the format into one text. The # right after the byte order mark also
    // ends the last hex escape, which would swallow a following letter from a to f.
    const char* good =
        "\xEF\xBB\xBF# with BOM, CRLF, labels and continued classes\r\n"
        "class SYS  system types\r\n"
        "  field 1501 text 64 Name with a size\r\n"
        "field 1101 short\r\n"
        "class 000\r\n"
        "field 1200 LONG LocalVersion\r\n"
        "class SYS\r\n"
        "field 1101 short   # repeated the same way: fine\r\n"
        "field 1621 items 8\r\n";
    const std::wstring def = fx.writeDefinition("good.ddt", good);
    ASSERT_TRUE(tb.openDatabase(def, fx.file("a.db"), true)) << tb.getLastError();
    // SYS is declared in two separate blocks. Setting 1501 from the first and 1621 from the second
    // shows that they add up to one class.
    ASSERT_TRUE(tb.createRec("SYS", L"s"));
    EXPECT_TRUE(tb.setWsz(1501, L"n"));
    EXPECT_TRUE(tb.setShort(1101, 1));
    // Eight characters make exactly one item of the declared size 8.
    EXPECT_TRUE(tb.setBinaryArray(1621, "12345678", 1, 0));
    ASSERT_TRUE(tb.createRec("000", "FileHeader"));
    EXPECT_TRUE(tb.setLong(1200, 3));
    EXPECT_TRUE(tb.closeDatabase());
}

TEST(TabulaFiles, AFileThatIsNotOursFailsAndIsNeverWritten) {
    Fixture fx;
    // Pairs a file name with the function that writes the file at the path it is given.
    struct Foreign {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // The entries fail at different depths: not a database at all, 15 characters that stop short
    // of a complete SQLite header, a real database with other tables, then tables without the
    // header marker and an application id without the tables. Neither of the last two is enough by
    // itself.
    const std::vector<Foreign> foreign = {
        {"text.db", [](const fs::path& p) { writeAll(p, "just some text, not a record file\n"); }},
        {"short.db", [](const fs::path& p) { writeAll(p, "SQLite format 3"); }},
        {"binary.db", [](const fs::path& p) { writeAll(p, std::string(8192, '\x5A')); }},
        {"other.db", [](const fs::path& p) { makeForeignSqlite(p, "CREATE TABLE t(a); INSERT INTO t VALUES(1);"); }},
        {"lookalike.db",
         [](const fs::path& p) {
             // Our tables, without our marker in the header.
             makeForeignSqlite(p,
                               "CREATE TABLE tabkit_meta(key TEXT PRIMARY KEY, value TEXT);"
                               "INSERT INTO tabkit_meta VALUES('format','tabkit-records-1');");
         }},
        {"appid-only.db",
         [](const fs::path& p) { makeForeignSqlite(p, "PRAGMA application_id=1413630769; CREATE TABLE t(a);"); }},
    };
    for (const Foreign& f : foreign) {
        const fs::path p = fx.path(f.name);
        f.make(p);
        // Taken before the first attempt, so the comparison after the loop covers both the open
        // without create and the one with it.
        const std::string before = readAll(p);
        // Asking to create must not turn into permission to take over an existing file with other
        // content.
        for (bool create : {false, true}) {
            CTabula tb;
            EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file(f.name), create)) << f.name;
            EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_A_RECORD_FILE) << f.name;
            EXPECT_FALSE(tb.lockForUpdate());
            EXPECT_FALSE(tb.createRec("AAA", L"x"));
        }
        EXPECT_EQ(readAll(p), before) << f.name;
        EXPECT_FALSE(fs::exists(fs::path(p.string() + "-journal"))) << f.name;
    }
    // An empty file is taken over only when creating.
    writeAll(fx.path("empty.db"), "");
    CTabula tb;
    EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file("empty.db"), false));
    EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_A_RECORD_FILE);
    // Unlike the foreign files above, a file of zero bytes has nothing to lose, so create may turn
    // it into a record file.
    EXPECT_TRUE(tb.openDatabase(fx.def(), fx.file("empty.db"), true));
    EXPECT_TRUE(tb.closeDatabase());
    // A folder is not a record file.
    EXPECT_FALSE(tb.openDatabase(fx.def(), fx.dir().wstring(), true));
    EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_A_RECORD_FILE);
}

TEST(TabulaFiles, ADamagedRecordFailsCleanly) {
    Fixture fx;
    // An ASSERT inside the helper ends just the helper; this wrapper stops the test as well, so it
    // does not go on with a half-written file.
    ASSERT_NO_FATAL_FAILURE(writeThreeRecords(fx, "d.db"));
    // Damage the middle record's field blob behind the library's back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(fx.path("d.db").string().c_str(), &db), SQLITE_OK);
    // The update goes through SQLite, so the database stays valid and SQLite reports no error. The
    // damage has to be noticed when the fields are decoded.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE tabkit_rec SET fields=X'01B0040399999999FF' WHERE oid='r1'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("d.db"), false, false));
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"r0"));
    EXPECT_FALSE(tb.fetchEqualRec("AAA", L"r1"));
    EXPECT_EQ(tb.getLastError(), TB_ERR_CORRUPT);
    ASSERT_TRUE(tb.fetchFirstMember("AAA"));
    // The failing step still moves the scan forward: from r0 it reports r1 as corrupt, and the
    // next call gives r2. Without that a reader could never get past a damaged record.
    EXPECT_FALSE(tb.fetchNextMember());
    EXPECT_EQ(tb.getLastError(), TB_ERR_CORRUPT);
    ASSERT_TRUE(tb.fetchNextMember());  // goes on past the damaged record
    CWsz id;
    ASSERT_TRUE(tb.getObjId(id));
    EXPECT_EQ(id, L"r2");
}

namespace {

// Looks up the row id through SQLite directly and returns 0 if the file does not open or the id is
// not there. SQLITE_STATIC makes no copy of oid, which is fine as the statement is finalized
// before the function returns.
std::int64_t ridOf(const fs::path& file, const char* oid) {
    sqlite3* db = nullptr;
    std::int64_t rid = 0;
    if (sqlite3_open(file.string().c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rid FROM tabkit_rec WHERE oid=?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, oid, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) rid = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // Also runs after a failed open, because sqlite3_open normally hands back a handle then too,
    // and it has to be released.
    sqlite3_close(db);
    return rid;
}

// Fills the string from its last byte to its first, taking the low eight bits each time: 258 puts
// 2 at index 7 and 1 at index 6, and the rest stay 0. This is the byte order in which SQLite
// stores integers in a record.
std::string bigEndian(std::int64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    return bytes;
}

}  // namespace

// The key index names another row for a key (a damaged page): a fetch of that
// key finds nothing rather than the other record, and a scan that returns to
// its current record after each one, as the readers do, still ends.
TEST(TabulaFiles, AKeyIndexNamingAnotherRowNeitherFetchesItNorTurnsAScanBack) {
    Fixture fx;
    ASSERT_NO_FATAL_FAILURE(writeThreeRecords(fx, "k.db"));
    // The index entry of r2 gets r1's row id; rows keep theirs (as varints,
    // where the index holds them as 8-byte integers).
    const fs::path file = fx.path("k.db");
    const std::string r1 = bigEndian(ridOf(file, "r1"));
    const std::string r2 = bigEndian(ridOf(file, "r2"));
    std::ostringstream read;
    // Binary mode keeps the bytes as they are on platforms that translate line ends; one changed
    // byte would shift everything after it.
    read << std::ifstream(file, std::ios::binary).rdbuf();
    std::string bytes = read.str();
    const std::size_t at = bytes.find(r2);
    // The pattern must occur exactly once. With a second hit it would be unclear which one is the
    // index entry, and the patch could change something else.
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(r2, at + 1), std::string::npos);
    // Eight bytes replace eight bytes, so no offset inside the file moves.
    bytes.replace(at, r1.size(), r1);
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the file is opened below.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("k.db"), false, false));
    // The damaged index leads to r1's row, so the key found there has to be compared with the one
    // asked for.
    EXPECT_FALSE(tb.fetchEqualRec("AAA", L"r2")) << "the fetch of r2 found r1";
    std::vector<std::wstring> seen;
    // The limit of 10 ends the loop if the scan is thrown back from r2 to r1 again and again; the
    // comparison below then shows the repeated ids.
    for (bool ok = tb.fetchFirstMember("AAA"); ok && seen.size() < 10; ok = tb.fetchNextMember()) {
        CWsz id;
        ASSERT_TRUE(tb.getObjId(id));
        seen.push_back(id.str());
        // The result is ignored on purpose: for r2 this fetch fails, and the scan must still come
        // to its end.
        tb.fetchEqualRec("AAA", id);  // back on the record, as after a jump
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"r0", L"r1", L"r2"}));
}

namespace {

// Reads whatever can be read; must never crash.
void readEverything(CTabula& tb) {
    // The results of the reads are ignored here and below, since on a damaged file success and
    // failure are both acceptable. What matters is that each call returns.
    long n = 0;
    tb.getNmbOfRecs(n);
    for (const char* cls : {"AAA", "BBB", "000"}) {
        // Damage could make a scan go in circles, so it is cut off after 5000 steps, far more than
        // the 300 records written.
        int guard = 0;
        for (bool ok = tb.fetchFirstMember(cls); guard < 5000; ok = tb.fetchNextMember(), ++guard) {
            // A corrupt record is skipped and the scan goes on; another failure, such as the end
            // of the class, leaves the loop. The loop condition itself does not look at ok.
            if (!ok && tb.getLastError() != TB_ERR_CORRUPT) break;
            if (!ok) continue;
            unsigned char b;
            short s;
            int l;
            float f;
            double d;
            CWsz w;
            CWszArray a;
            CByteBuffer buf;
            int count;
            CFloatArray fa;
            unsigned char block[12];
            tb.getByte(F_BYTE, b);
            tb.getShort(F_KIND, s);
            tb.getLong(F_LONG, l);
            // F_KIND is a short in AAA and a long in BBB, so it is read both ways, and one of the
            // two calls meets a type that does not match.
            tb.getLong(F_KIND, l);
            tb.getFloat(F_FLOAT, f);
            tb.getDouble(F_DOUBLE, d);
            tb.getWsz(F_NAME, w, 1);
            tb.getWsz(F_REF, w, 1);
            tb.getWszArray(F_TEXTS, a, 100, -1);
            tb.getBinaryArray(F_ITEMS, buf, count);
            tb.getBinaryArray(F_SMALL, buf, count);
            tb.getBinary(F_BLOCK, block, 0);
            tb.getFloatArray(F_FLOATS, fa);
            CWsz id;
            tb.getObjId(id);
            // Looks up the id just read, which also exercises the search by key with whatever text
            // the damage has left.
            tb.existRec(cls, id);
        }
    }
    // Tries rec0, rec7 and so on up to rec49. rec0 and rec35 were written as BBB, so hits and
    // misses both occur even without damage.
    for (int i = 0; i < 50; i += 7) tb.fetchEqualRec("AAA", L"rec" + std::to_wstring(i));
}

}  // namespace

TEST(TabulaFiles, RandomDamageOverARealFileFailsCleanly) {
    Fixture fx;
    const fs::path original = fx.path("real.db");
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, fx.file("real.db"), true, true));
        std::mt19937 rng(7);
        // Holds 40 items of 106 bytes. Records take i % 40 of them, at most 39, so the setter
        // never reads past the end.
        std::string items(106 * 40, '\0');
        for (char& c : items) c = static_cast<char>(rng());
        for (int i = 0; i < 300; ++i) {
            // Every fifth record is a BBB, which gives 60 of them and 240 of AAA, interleaved in
            // the file.
            ASSERT_TRUE(tb.createRec(i % 5 == 0 ? "BBB" : "AAA", L"rec" + std::to_wstring(i)));
            if (i % 5 == 0) {
                ASSERT_TRUE(tb.setWsz(F_NAME, L"bbb " + std::to_wstring(i)));
                ASSERT_TRUE(tb.setLong(F_KIND, i));
            } else {
                CWszArray names;
                // The lists have 0 to 8 names and the texts below 0 to 49 characters, so empty
                // values and records of many sizes are among those damaged.
                for (int k = 0; k < i % 9; ++k) names.append(L"n" + std::to_wstring(k));
                ASSERT_TRUE(tb.setShort(F_KIND, static_cast<short>(i % 3)));
                ASSERT_TRUE(tb.setWsz(F_NAME, std::wstring(static_cast<std::size_t>(i % 50), L'q')));
                ASSERT_TRUE(tb.setWszArray(F_TEXTS, names, -1));
                ASSERT_TRUE(tb.setBinaryArray(F_ITEMS, items.data(), i % 40, 0));
                ASSERT_TRUE(tb.setDouble(F_DOUBLE, i * 1.5));
            }
            ASSERT_TRUE(tb.saveRec());
        }
        ASSERT_TRUE(tb.closeDatabase());
    }
    const std::string pristine = readAll(original);
    ASSERT_GT(pristine.size(), 8192u);
    LockTimeoutGuard timeout(100);
    // The fixed seed repeats the same 120 rounds on each run, so a crash can be reproduced.
    std::mt19937 rng(12345);
    int opened = 0, refused = 0;
    for (int round = 0; round < 120; ++round) {
        std::string bytes = pristine;
        const int hits = 1 + static_cast<int>(rng() % 6);
        for (int h = 0; h < hits; ++h) {
            const std::size_t at = rng() % bytes.size();
            // Each hit covers 1 to 200 bytes but stops at the end of the file: one that starts 10
            // bytes before the end changes at most 10.
            const std::size_t len = std::min<std::size_t>(1 + rng() % 200, bytes.size() - at);
            for (std::size_t k = 0; k < len; ++k) bytes[at + k] = static_cast<char>(rng());
        }
        // Rounds 9, 19 and so on up to 119 are also shortened, to any length from 0 to one byte
        // less than the whole.
        if (round % 10 == 9) bytes.resize(rng() % bytes.size());  // cut short too
        const fs::path p = fx.path("damaged.db");
        // The journal has to go as well: SQLite could take one left from the previous round for an
        // interrupted write and roll it back into the new file.
        fs::remove(p);
        fs::remove(fs::path(p.string() + "-journal"));
        writeAll(p, bytes);
        CTabula tb;
        if (!tb.openDatabase(fx.def(), fx.file("damaged.db"), false)) {
            ++refused;
            // Any error code will do, but a refusal has to give one.
            EXPECT_NE(tb.getLastError(), TB_OK);
            continue;
        }
        ++opened;
        if (tb.lockForRead()) readEverything(tb);
        // The reading session ends before the writing one opens the same file, so the two do not
        // compete for its lock.
        tb.closeDatabase();
        // A write session on the damaged file either works or fails cleanly.
        CTabula w;
        if (w.openDatabase(fx.def(), fx.file("damaged.db"), false) && w.lockForUpdate()) {
            // Results are not checked in this session: the damage decides whether a create, save
            // or delete can work, and either outcome is accepted.
            if (w.createRec("AAA", L"after damage")) {
                w.setLong(F_LONG, 1);
                w.saveRec();
            }
            // rec3 was written as an AAA, so the delete aims at a record that exists unless the
            // damage hit it.
            w.deleteRec("AAA", L"rec3");
            // Reads once more after the changes, since writing into a damaged file may have moved
            // or linked data in new ways.
            readEverything(w);
        }
        w.closeDatabase();
    }
    // The header's first bytes carry our marker: some rounds hit it and are
    // refused, the others open and are read and written without a crash.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
    // Damage to the marker itself is refused without a write.
    std::string bytes = pristine;
    // In the SQLite header the application id starts at offset 68. XOR with a value other than
    // zero changes the byte whatever it held before.
    bytes[68] ^= 0x55;
    writeAll(fx.path("marker.db"), bytes);
    CTabula tb;
    // Create is passed as true to show that a file with a broken marker is not taken for an empty
    // one and started afresh.
    EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file("marker.db"), true));
    EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_A_RECORD_FILE);
    EXPECT_EQ(readAll(fx.path("marker.db")), bytes);
}
