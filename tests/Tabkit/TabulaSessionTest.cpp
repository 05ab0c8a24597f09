// Sessions that end without committing: abandoned, destroyed while open, or
// abandoned by a session joined with them.

#include <gtest/gtest.h>

#include <functional>

#include "TabkitTestUtil.h"

using namespace tabkit_test;
namespace fs = std::filesystem;

namespace {

// Counts the records through a session of its own. A failed open or count gives -1, which matches
// no count the tests expect, so the caller's comparison reports it.
long countOf(const Fixture& fx, const std::wstring& file) {
    CTabula tb;
    long n = -1;
    if (!openLocked(tb, fx, file, false, false) || !tb.getNmbOfRecs(n)) return -1;
    tb.closeDatabase();
    return n;
}

// The file is free again: an update lock is granted without waiting.
bool freeForUpdate(const Fixture& fx, const std::wstring& file) {
    // With a wait of 0 a lock still held makes the open fail at once instead of stalling the test;
    // the guard puts the earlier wait back on return.
    LockTimeoutGuard noWait(0);
    CTabula tb;
    const bool locked = openLocked(tb, fx, file, true, false);
    if (locked) tb.closeDatabase();
    return locked;
}

// A committed file holding the one record "kept".
void seedKept(const Fixture& fx, const std::wstring& file) {
    // The ASSERT macros return without a value, so this helper has to be void, and a failure here
    // leaves the helper rather than the calling test.
    CTabula seed;
    ASSERT_TRUE(openLocked(seed, fx, file, true, true));
    ASSERT_TRUE(seed.createRec("AAA", L"kept"));
    ASSERT_TRUE(seed.setLong(F_LONG, 7));
    ASSERT_TRUE(seed.closeDatabase());
}

// One way to end an open session without committing. The pointer is passed by reference so that an
// entry can destroy the session itself; afterwards it may be null, so callers don't use it again.
struct Ending {
    const char* name;
    std::function<void(std::unique_ptr<CTabula>&)> end;
};

const Ending kEndings[] = {
    {"abandoned",
     [](std::unique_ptr<CTabula>& tb) {
         // Abandoning works once: the second call answers false with TB_ERR_NOT_OPEN. The object
         // itself lives on, so the abandon alone has to free the file.
         EXPECT_TRUE(tb->abandon());
         EXPECT_FALSE(tb->isOpen());
         EXPECT_FALSE(tb->abandon());
         EXPECT_EQ(tb->getLastError(), TB_ERR_NOT_OPEN);
     }},
    {"destroyed without close", [](std::unique_ptr<CTabula>& tb) { tb.reset(); }},
};

}  // namespace

TEST(TabulaSessions, ASessionEndedWithoutCloseLeavesNothingItWrote) {
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        Fixture fx;
        const std::wstring file = fx.file("s.db");
        seedKept(fx, file);
        // The count can't prove the rollback by itself: adding "saved" and deleting "kept" would
        // also leave 1 + 1 - 1 = 1 record. Comparing the bytes of the whole file can.
        const std::string before = readAll(fx.path("s.db"));
        auto tb = std::make_unique<CTabula>();
        ASSERT_TRUE(openLocked(*tb, fx, file, true, false));
        ASSERT_TRUE(tb->createRec("AAA", L"saved"));
        ASSERT_TRUE(tb->saveRec());
        ASSERT_TRUE(tb->createRec("AAA", L"pending"));  // created, not inserted yet
        ASSERT_TRUE(tb->fetchEqualRec("AAA", L"kept"));
        ASSERT_TRUE(tb->setLong(F_LONG, 8));
        ASSERT_TRUE(tb->deleteRec("AAA", L"kept"));
        ending.end(tb);

        // This update session opens and closes before the bytes are compared, so it must leave the
        // file unchanged as well.
        EXPECT_TRUE(freeForUpdate(fx, file));
        EXPECT_EQ(readAll(fx.path("s.db")), before);
        EXPECT_EQ(countOf(fx, file), 1);
    }
}

TEST(TabulaSessions, AnAbandonedFirstSessionLeavesAFileThatIsCreatedAgain) {
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        Fixture fx;
        const std::wstring file = fx.file("new.db");
        auto tb = std::make_unique<CTabula>();
        ASSERT_TRUE(tb->openDatabase(fx.def(), file, true));
        // No record is saved explicitly and nothing is committed; the count of 0 below shows that
        // none of r0 to r1999 survived.
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(tb->createRec("AAA", L"r" + std::to_wstring(i)));
        ending.end(tb);
        // Checked before the file is opened again, so the result concerns the ended session alone.
        EXPECT_FALSE(fs::exists(fx.path("new.db-journal")));
        CTabula again;
        ASSERT_TRUE(openLocked(again, fx, file, true, true)) << again.getLastError();
        long n = -1;
        ASSERT_TRUE(again.getNmbOfRecs(n));
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(again.closeDatabase());
    }
}

// A joined session that abandons rolls the whole shared transaction back at
// once: the outer session's further calls fail and its close answers false.
TEST(TabulaSessions, AbandonInAJoinedSessionRollsBackTheWholeTransaction) {
    // The inner session updates in both rounds; in the second it joins an outer session that was
    // opened for reading.
    for (bool outerUpdates : {true, false}) {
        SCOPED_TRACE(outerUpdates ? "outer writer" : "outer reader");
        Fixture fx;
        const std::wstring file = fx.file("j.db");
        seedKept(fx, file);
        CTabula outer;
        ASSERT_TRUE(openLocked(outer, fx, file, outerUpdates, false));
        if (outerUpdates) {
            ASSERT_TRUE(outer.createRec("AAA", L"outer"));
        }
        {
            CTabula inner;
            ASSERT_TRUE(openLocked(inner, fx, file, true, false));
            ASSERT_TRUE(inner.createRec("AAA", L"inner"));
            ASSERT_TRUE(inner.saveRec());
            EXPECT_TRUE(inner.abandon());
        }
        EXPECT_FALSE(outer.createRec("AAA", L"later"));
        EXPECT_EQ(outer.getLastError(), TB_ERR_ABANDONED);
        // The lost outer session no longer finds "kept", although the record is still committed:
        // the second session below finds it while outer is still open.
        EXPECT_FALSE(outer.existRec("AAA", L"kept"));
        {
            CTabula second;  // a session opened meanwhile is not drawn into the lost one
            ASSERT_TRUE(openLocked(second, fx, file, false, false));
            EXPECT_TRUE(second.existRec("AAA", L"kept"));
            EXPECT_TRUE(second.closeDatabase());
        }
        EXPECT_FALSE(outer.closeDatabase());
        EXPECT_EQ(outer.getLastError(), TB_ERR_ABANDONED);
        EXPECT_EQ(countOf(fx, file), 1);
        // The outer object still exists here, so its failed close must have released the file too.
        EXPECT_TRUE(freeForUpdate(fx, file));
    }
}

// A joined session destroyed without close rolls the shared transaction back too.
TEST(TabulaSessions, AJoinedSessionDestroyedOpenRollsBackTheWholeTransaction) {
    Fixture fx;
    const std::wstring file = fx.file("d.db");
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, true, true));
    ASSERT_TRUE(outer.createRec("AAA", L"outer"));
    {
        // This session is still open when the block ends, so its destructor does the rollback.
        CTabula inner;
        ASSERT_TRUE(openLocked(inner, fx, file, true, false));
        ASSERT_TRUE(inner.createRec("AAA", L"inner"));
    }
    EXPECT_FALSE(outer.closeDatabase());
    CTabula check;
    // Opened with the same flags as the first session, since nothing was ever committed to this
    // file. A count of 0 means that neither "outer" nor "inner" was kept.
    ASSERT_TRUE(openLocked(check, fx, file, true, true));
    long n = -1;
    ASSERT_TRUE(check.getNmbOfRecs(n));
    EXPECT_EQ(n, 0);
}
