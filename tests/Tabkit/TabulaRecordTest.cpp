// Records: existence, positioning, creation, deletion, counts and sessions.

#include <gtest/gtest.h>

#include "TabkitTestUtil.h"

using namespace tabkit_test;

namespace {

// Returns a marker instead of an empty string when there is no current record, because an empty id
// is valid.
std::wstring currentId(CTabula& tb) {
    CWsz id;
    return tb.getObjId(id) ? id.str() : L"<none>";
}

// Creates, fills and saves a record, which stays the current one. The ASSERT macros need a void
// function and return from this helper alone, so a failure here does not stop the calling test.
void addRecord(CTabula& tb, const char* cls, const std::wstring& id, const std::wstring& name) {
    ASSERT_TRUE(tb.createRec(cls, id)) << tb.getLastError();
    ASSERT_TRUE(tb.setWsz(F_NAME, name));
    ASSERT_TRUE(tb.saveRec());
}

}  // namespace

// The expected count goes from 0 to 1 with the first record and to 3 after "x" in a second class
// and the header record; the refused duplicate in between adds nothing.
TEST(TabulaRecords, CreateMakesTheRecordExistAtOnce) {
    Fixture fx;
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("r.db"), true, true));
    long n = -1;
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(tb.createRec("AAA", L"x"));
    EXPECT_EQ(currentId(tb), L"x");
    EXPECT_TRUE(tb.existRec("AAA", L"x"));  // before any save
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 1);
    // Creating does not fall back to opening the existing record: a second "x" in the same class
    // is refused, with an error of its own.
    EXPECT_FALSE(tb.createRec("AAA", L"x"));
    EXPECT_EQ(tb.getLastError(), TB_ERR_RECORD_EXISTS);
    EXPECT_FALSE(tb.existRec("BBB", L"x"));  // the class is part of the key
    ASSERT_TRUE(tb.createRec("BBB", L"x"));
    // The id is given as narrow text here and looked up as wide text on the next line; both must
    // lead to the same key.
    ASSERT_TRUE(tb.createRec("000", "FileHeader"));
    EXPECT_TRUE(tb.existRec("000", L"FileHeader"));
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 3);                        // all classes
    ASSERT_TRUE(tb.createRec("AAA", L""));  // an empty id is an id too
    EXPECT_TRUE(tb.existRec("AAA", L""));
}

// The current record stays "a" throughout. Looking up another id, failing to fetch one, and
// starting a scan that finds nothing must all leave it in place, so that callers can go on using
// its fields after a miss.
TEST(TabulaRecords, ExistDoesNotMoveAndFailedFetchKeepsTheCurrentRecord) {
    Fixture fx;
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("r.db"), true, true));
    addRecord(tb, "AAA", L"a", L"first");
    addRecord(tb, "AAA", L"b", L"second");
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"a"));
    EXPECT_TRUE(tb.existRec("AAA", L"b"));
    EXPECT_FALSE(tb.existRec("AAA", L"nope"));
    EXPECT_EQ(currentId(tb), L"a");
    EXPECT_FALSE(tb.fetchEqualRec("AAA", L"nope"));
    EXPECT_EQ(tb.getLastError(), TB_ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(currentId(tb), L"a");
    CWsz name;
    // The fields must still be those of "a" too, not just the id.
    EXPECT_TRUE(tb.getWsz(F_NAME, name, 1));
    EXPECT_EQ(name, L"first");
    EXPECT_FALSE(tb.fetchFirstMember("BBB"));  // no BBB records
    EXPECT_EQ(currentId(tb), L"a");
    // The class has records this time, but the filter rejects them. A scan that examines records
    // and passes none must not leave the position on one it looked at.
    ASSERT_TRUE(tb.setFilter(F_NAME, "=", L"nothing like it"));
    EXPECT_FALSE(tb.fetchFirstMember("AAA"));
    EXPECT_EQ(currentId(tb), L"a");
}

// Deletes a record that is not current and then the one that is, because they affect the position
// differently. Reopening the file at the end shows that the deletions were committed.
TEST(TabulaRecords, DeleteRemovesTheRecord) {
    Fixture fx;
    const std::wstring file = fx.file("r.db");
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        addRecord(tb, "AAA", L"a", L"first");
        addRecord(tb, "AAA", L"b", L"second");
        ASSERT_TRUE(tb.fetchEqualRec("AAA", L"a"));
        // The current record is "a", so deleting "b" leaves the position alone. Deleting it a
        // second time reports that it was not found.
        ASSERT_TRUE(tb.deleteRec("AAA", L"b"));
        EXPECT_EQ(currentId(tb), L"a");
        EXPECT_FALSE(tb.deleteRec("AAA", L"b"));
        EXPECT_EQ(tb.getLastError(), TB_ERR_RECORD_NOT_FOUND);
        // With its current record gone the session has no position: asking for the id fails, and
        // so does saving, which therefore cannot bring the record back.
        ASSERT_TRUE(tb.deleteRec("AAA", L"a"));  // the current one
        CWsz id;
        EXPECT_FALSE(tb.getObjId(id));
        EXPECT_FALSE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    long n = -1;
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 0);
}

TEST(TabulaRecords, CloseCommitsAndDestructionOfAnOpenSessionRollsBack) {
    Fixture fx;
    const std::wstring file = fx.file("r.db");
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        addRecord(tb, "AAA", L"a", L"kept by close");
        ASSERT_TRUE(tb.closeDatabase());
        EXPECT_FALSE(tb.isOpen());
        // A second close returns false, since there is no open session left to commit.
        EXPECT_FALSE(tb.closeDatabase());
    }
    {
        // There is no closeDatabase in this block. Although the record was saved, the destructor
        // ends the session without committing, so "b" must be missing below.
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, false));
        addRecord(tb, "AAA", L"b", L"lost with the session");
    }
    {
        // No lock taken: still one transaction, committed at close.
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));
        ASSERT_TRUE(tb.createRec("000", "FileHeader"));
        ASSERT_TRUE(tb.setLong(F_LONG, 5));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    EXPECT_TRUE(tb.existRec("AAA", L"a"));
    EXPECT_FALSE(tb.existRec("AAA", L"b"));
    EXPECT_TRUE(tb.existRec("000", L"FileHeader"));
}

// Three sessions on one thread are nested: writer, reader, writer. They share one transaction that
// belongs to the outermost, so closing an inner session commits nothing and gives up no lock. A
// helper process checks this before and after the nesting, and the final count of 2 appears once
// the outer session has closed.
TEST(TabulaRecords, NestedSessionOfTheSameThreadSharesTheOpenTransaction) {
    Fixture fx;
    const std::wstring file = fx.file("nested.db");
    LockTimeoutGuard timeout(300);
    {
        CTabula outer;
        ASSERT_TRUE(openLocked(outer, fx, file, true, true));
        addRecord(outer, "AAA", L"outer", L"written by the outer session");
        {
            // The helper gets its own limit of 200 ms, since the guard above applies to this
            // process alone. Its refusal shows that the outer session really is exclusive before
            // another one joins it.
            Helper h({"try", narrow(fx.def()), narrow(file), "read", "200"});
            EXPECT_EQ(h.line().substr(0, 6), "FAIL 7") << "before nesting";
            h.wait();
        }
        {
            // A reader inside the writer sees the uncommitted record at once.
            const auto t0 = std::chrono::steady_clock::now();
            CTabula reader;
            ASSERT_TRUE(openLocked(reader, fx, file, false, false));
            // Less than the 300 ms timeout, so a nested session that first waited for the outer
            // lock would fail this check.
            EXPECT_LT(msSince(t0), 200);
            ASSERT_TRUE(reader.fetchEqualRec("AAA", L"outer"));
            CWsz name;
            EXPECT_TRUE(reader.getWsz(F_NAME, name, 1));
            EXPECT_EQ(name, L"written by the outer session");
            {
                // A writer inside the reader inside the writer.
                CTabula writer;
                // The create flag does no harm on a file that exists: "outer" is still found
                // below.
                ASSERT_TRUE(openLocked(writer, fx, file, true, true));
                addRecord(writer, "AAA", L"inner", L"written by the inner session");
                ASSERT_TRUE(writer.fetchEqualRec("AAA", L"outer"));
                // The outer session has this same record as its current one, loaded before the
                // change, which sets up the merge checked at the end.
                ASSERT_TRUE(writer.setLong(F_LONG, 42));  // another field of the outer's current record
                ASSERT_TRUE(writer.saveRec());
                EXPECT_TRUE(writer.closeDatabase());
            }
            // The inner writer has closed, and its record is visible through the shared
            // transaction although nothing is committed yet.
            EXPECT_TRUE(reader.existRec("AAA", L"inner"));
            EXPECT_TRUE(reader.closeDatabase());
        }
        // The outer's current record is still "outer"; its own change merges
        // with the inner session's field instead of overwriting it.
        ASSERT_TRUE(outer.setShort(F_KIND, 7));
        ASSERT_TRUE(outer.saveRec());
        EXPECT_TRUE(outer.existRec("AAA", L"inner"));
        // Still one exclusive transaction: another process cannot read yet.
        Helper h({"try", narrow(fx.def()), narrow(file), "read", "200"});
        // The same refusal as before the nesting: closing the two inner sessions has not released
        // the exclusive lock.
        EXPECT_EQ(h.line().substr(0, 6), "FAIL 7");
        h.wait();
        ASSERT_TRUE(outer.closeDatabase());
    }
    Helper h({"count", narrow(fx.def()), narrow(file)});
    EXPECT_EQ(h.line(), "COUNT 2");
    h.wait();
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"outer"));
    int l = 0;
    short s = 0;
    // Both changes to the one record must survive: 42 from the inner session and 7 from the outer.
    EXPECT_TRUE(tb.getLong(F_LONG, l));
    EXPECT_EQ(l, 42);
    EXPECT_TRUE(tb.getShort(F_KIND, s));
    EXPECT_EQ(s, 7);
}

// A nested session joins whatever it names the file by, and reads the file
// through the definition it was opened with.
TEST(TabulaRecords, NestedSessionJoinsByFileAndKeepsItsOwnDefinition) {
    Fixture fx;
    const std::wstring file = fx.file("nested-names.db");
    // The added "/./" changes the text of the path but not the file it leads to, so comparing
    // names as plain strings would not recognise it.
    const std::wstring otherSpelling = fx.dir().wstring() + L"/./nested-names.db";
    // This definition lacks class AAA, which makes it possible to tell whose definition a nested
    // session uses.
    const std::wstring withoutAaa = fx.writeDefinition("no-aaa.ddt", "class BBB\nfield 1501 text Name\n");
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, true, true));
    addRecord(outer, "AAA", L"outer", L"not committed yet");
    struct Case {
        const wchar_t* what;
        std::wstring definition;
        std::wstring path;
        bool seesAaa;
    };
    // The first two cases must find the uncommitted record, which is possible only inside the
    // outer transaction. The third joins the same file but must not know the class.
    const Case cases[] = {
        {L"same names", fx.def(), file, true},
        {L"another spelling of the file", fx.def(), otherSpelling, true},
        {L"another definition file", withoutAaa, file, false},
    };
    for (const Case& c : cases) {
        CTabula inner;
        ASSERT_TRUE(inner.openDatabase(c.definition, c.path, false)) << c.what;
        ASSERT_TRUE(inner.lockForRead()) << c.what;
        EXPECT_EQ(inner.existRec("AAA", L"outer"), c.seesAaa) << c.what;
        if (!c.seesAaa) {
            // The error must be about the class. "Not found" would mean that the class had been
            // looked up in the outer session's definition.
            EXPECT_EQ(inner.getLastError(), TB_ERR_UNKNOWN_CLASS) << c.what;
        }
        EXPECT_TRUE(inner.closeDatabase()) << c.what;
    }
    // The outer transaction is still open and whole.
    EXPECT_TRUE(outer.existRec("AAA", L"outer"));
    EXPECT_TRUE(outer.closeDatabase());
}

// The outer session holds a read lock, and a nested session raises it for the whole transaction.
// Nobody else reads the file here, so the raise succeeds.
TEST(TabulaRecords, NestedWriterInsideAReaderUpgradesTheSharedTransaction) {
    Fixture fx;
    const std::wstring file = fx.file("upgrade.db");
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        addRecord(tb, "AAA", L"a", L"a");
        ASSERT_TRUE(tb.closeDatabase());
    }
    {
        CTabula reader;
        ASSERT_TRUE(openLocked(reader, fx, file, false, false));
        // Puts the reader's scan on "a", the one record so far, before the writer adds another.
        ASSERT_TRUE(reader.fetchFirstMember("AAA"));
        CTabula writer;
        ASSERT_TRUE(openLocked(writer, fx, file, true, false));
        addRecord(writer, "AAA", L"b", L"b");
        ASSERT_TRUE(writer.closeDatabase());
        // The scan had reached the last record when "b" was added. Scans follow creation order, so
        // "b" comes next, which shows that the end is not fixed when a scan starts.
        ASSERT_TRUE(reader.fetchNextMember());  // sees the new record
        EXPECT_EQ(currentId(reader), L"b");
        ASSERT_TRUE(reader.closeDatabase());
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    long n = 0;
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 2);
}

// Two open sessions on one thread are joined by file, not by thread alone. Both files take a
// record with the same class and id, which a shared transaction would refuse as a duplicate.
TEST(TabulaRecords, SecondSessionOnAnotherFileIsIndependent) {
    Fixture fx;
    CTabula settings;
    ASSERT_TRUE(openLocked(settings, fx, fx.file("s.db"), true, true));
    addRecord(settings, "AAA", L"a", L"a");
    CTabula log;
    ASSERT_TRUE(openLocked(log, fx, fx.file("s_Status.db"), true, true));
    addRecord(log, "AAA", L"a", L"log");
    // Closed while the other session is still open, so this commit must not depend on that one.
    // The count of 1 read later confirms it.
    EXPECT_TRUE(log.closeDatabase());
    EXPECT_TRUE(settings.closeDatabase());
    CTabula check;
    ASSERT_TRUE(openLocked(check, fx, fx.file("s_Status.db"), false, false));
    long n = 0;
    ASSERT_TRUE(check.getNmbOfRecs(n));
    EXPECT_EQ(n, 1);
}
