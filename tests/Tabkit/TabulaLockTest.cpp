// Locks between processes and threads, bounded waits, and a process killed
// in the middle of a session.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TabkitTestUtil.h"

using namespace tabkit_test;
namespace fs = std::filesystem;

namespace {

class TabulaLocks : public ::testing::Test {
protected:
    void SetUp() override {
        file = fx.file("locks.db");
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        ASSERT_TRUE(tb.createRec("AAA", L"seed"));
        ASSERT_TRUE(tb.closeDatabase());
        CTabula::setLockTimeout(300);
    }
    void TearDown() override { CTabula::setLockTimeout(5000); }
    std::vector<std::string> args(const std::string& cmd, const std::string& lock, int ms) {
        return {cmd, narrow(fx.def()), narrow(file), lock, std::to_string(ms)};
    }
    Fixture fx;
    std::wstring file;
};

}  // namespace

TEST(TabulaLockTimeout, DefaultIsAFewSecondsAndSettable) {
    EXPECT_EQ(CTabula::lockTimeout(), 5000);
    CTabula::setLockTimeout(123);
    EXPECT_EQ(CTabula::lockTimeout(), 123);
    CTabula::setLockTimeout(-1);
    EXPECT_EQ(CTabula::lockTimeout(), 0);
    CTabula::setLockTimeout(5000);
}

TEST_F(TabulaLocks, UpdateLockOfAnotherProcessKeepsReadersAndWritersOutForTheBoundedTime) {
    Helper h(args("hold", "update", 2500));
    ASSERT_EQ(h.line(), "LOCKED");
    for (bool update : {false, true}) {
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));  // the open itself does not wait
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(update ? tb.lockForUpdate() : tb.lockForRead());
        const long long waited = msSince(t0);
        EXPECT_EQ(tb.getLastError(), TB_ERR_LOCK_TIMEOUT);
        EXPECT_GE(waited, 250);
        EXPECT_LT(waited, 1500);
        tb.closeDatabase();
    }
    EXPECT_EQ(h.line(), "CLOSED");
    EXPECT_EQ(h.wait(), 0);
    CTabula tb;
    EXPECT_TRUE(openLocked(tb, fx, file, true, false));
}

TEST_F(TabulaLocks, ReadLocksAreSharedAcrossProcessesAndExcludeUpdates) {
    Helper h(args("hold", "read", 2000));
    ASSERT_EQ(h.line(), "LOCKED");
    {
        CTabula reader;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(openLocked(reader, fx, file, false, false));
        EXPECT_LT(msSince(t0), 200);
        EXPECT_TRUE(reader.existRec("AAA", L"seed"));
        ASSERT_TRUE(reader.closeDatabase());
    }
    CTabula writer;
    ASSERT_TRUE(writer.openDatabase(fx.def(), file, false));
    EXPECT_FALSE(writer.lockForUpdate());
    EXPECT_EQ(writer.getLastError(), TB_ERR_LOCK_TIMEOUT);
    writer.closeDatabase();
    EXPECT_EQ(h.line(), "CLOSED");
    h.wait();
}

TEST_F(TabulaLocks, ALockIsGrantedWhenTheHolderLetsGoWithinTheWait) {
    Helper h(args("hold", "update", 400));
    ASSERT_EQ(h.line(), "LOCKED");
    CTabula::setLockTimeout(5000);
    CTabula tb;
    ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(tb.lockForRead());
    EXPECT_LT(msSince(t0), 4000);
    EXPECT_TRUE(tb.existRec("AAA", L"seed"));
    tb.closeDatabase();
    h.wait();
}

TEST_F(TabulaLocks, OurLocksAreSeenByAnotherProcess) {
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, false));
        Helper r(args("try", "read", 200));
        EXPECT_EQ(r.line().substr(0, 6), "FAIL 7");
        r.wait();
        Helper u(args("try", "update", 200));
        EXPECT_EQ(u.line().substr(0, 6), "FAIL 7");
        u.wait();
    }
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, false, false));
        Helper r(args("try", "read", 200));
        EXPECT_EQ(r.line().substr(0, 2), "OK");
        r.wait();
        Helper u(args("try", "update", 200));
        EXPECT_EQ(u.line().substr(0, 6), "FAIL 7");
        u.wait();
    }
    Helper u(args("try", "update", 200));
    EXPECT_EQ(u.line().substr(0, 2), "OK");
    u.wait();
}

TEST_F(TabulaLocks, AnUncommittedSessionIsInvisibleToOthers) {
    CTabula tb;
    ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));  // no lock: still one transaction
    ASSERT_TRUE(tb.createRec("AAA", L"pending"));
    Helper c({"count", narrow(fx.def()), narrow(file)});
    EXPECT_EQ(c.line(), "COUNT 1");
    c.wait();
    ASSERT_TRUE(tb.closeDatabase());
    Helper c2({"count", narrow(fx.def()), narrow(file)});
    EXPECT_EQ(c2.line(), "COUNT 2");
    c2.wait();
}

TEST_F(TabulaLocks, ThreadsOfOneProcessExcludeEachOtherLikeProcesses) {
    CTabula holder;
    ASSERT_TRUE(openLocked(holder, fx, file, true, false));
    bool readOk = true, updateOk = true;
    int readErr = 0;
    long long waited = 0;
    std::thread t([&] {
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));
        const auto t0 = std::chrono::steady_clock::now();
        readOk = tb.lockForRead();
        waited = msSince(t0);
        readErr = tb.getLastError();
        tb.closeDatabase();
        CTabula tb2;
        ASSERT_TRUE(tb2.openDatabase(fx.def(), file, false));
        updateOk = tb2.lockForUpdate();
        tb2.closeDatabase();
    });
    t.join();
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(updateOk);
    EXPECT_EQ(readErr, TB_ERR_LOCK_TIMEOUT);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 1500);
    ASSERT_TRUE(holder.closeDatabase());

    // Two readers on two threads share.
    CTabula r1;
    ASSERT_TRUE(openLocked(r1, fx, file, false, false));
    bool shared = false;
    std::thread t2([&] {
        CTabula r2;
        shared = openLocked(r2, fx, file, false, false) && r2.existRec("AAA", L"seed");
    });
    t2.join();
    EXPECT_TRUE(shared);
}

TEST_F(TabulaLocks, AProcessKilledInTheMiddleOfASessionLeavesTheLastCommittedState) {
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, false));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(tb.createRec("AAA", L"committed" + std::to_wstring(i)));
        ASSERT_TRUE(tb.closeDatabase());
    }
    for (int n : {5, 40000}) {  // small: changes in memory only; large: pages spilled into the file
        Helper h({"hang", narrow(fx.def()), narrow(file), std::to_string(n)});
        ASSERT_EQ(h.line(), "WRITTEN");
        h.kill9();
        CTabula::setLockTimeout(2000);
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, false, false)) << tb.getLastError();
        long count = 0;
        ASSERT_TRUE(tb.getNmbOfRecs(count));
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(tb.existRec("AAA", L"committed2"));
        EXPECT_FALSE(tb.existRec("AAA", L"hang-0"));
        ASSERT_TRUE(tb.closeDatabase());
        CTabula w;
        ASSERT_TRUE(openLocked(w, fx, file, true, false));
        EXPECT_TRUE(w.existRec("AAA", L"seed"));
        ASSERT_TRUE(w.closeDatabase());
        // Once a session has opened it again, the file alone holds that state
        // (a journal left behind is no longer needed).
        fs::remove(fx.path("alone.db"));
        fs::copy_file(fx.path("locks.db"), fx.path("alone.db"));
        CTabula copy;
        ASSERT_TRUE(openLocked(copy, fx, fx.file("alone.db"), false, false));
        ASSERT_TRUE(copy.getNmbOfRecs(count));
        EXPECT_EQ(count, 4);
    }
}

TEST_F(TabulaLocks, ANestedUpgradeBehindAnotherReaderFailsInBoundedTimeAndKeepsTheOuterReading) {
    Helper h(args("hold", "read", 2000));
    ASSERT_EQ(h.line(), "LOCKED");
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, false, false));
    ASSERT_TRUE(outer.fetchFirstMember("AAA"));
    {
        CTabula inner;  // same thread, same file: joins the outer session
        ASSERT_TRUE(inner.openDatabase(fx.def(), file, false));
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(inner.lockForUpdate());
        EXPECT_EQ(inner.getLastError(), TB_ERR_LOCK_TIMEOUT);
        const long long waited = msSince(t0);
        EXPECT_GE(waited, 250);
        EXPECT_LT(waited, 1500);
        inner.closeDatabase();
    }
    EXPECT_TRUE(outer.existRec("AAA", L"seed"));
    EXPECT_TRUE(outer.fetchEqualRec("AAA", L"seed"));
    EXPECT_FALSE(outer.fetchNextMember());
    EXPECT_EQ(outer.getLastError(), TB_ERR_END_OF_SCAN);
    EXPECT_TRUE(outer.closeDatabase());
    EXPECT_EQ(h.line(), "CLOSED");
    h.wait();
}

TEST_F(TabulaLocks, ARecordCreatedButNotSavedIsSeenByANestedSession) {
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, true, false));
    ASSERT_TRUE(outer.createRec("AAA", L"fresh"));
    ASSERT_TRUE(outer.setLong(F_LONG, 5));
    {
        CTabula inner;
        ASSERT_TRUE(openLocked(inner, fx, file, false, false));
        EXPECT_TRUE(inner.existRec("AAA", L"fresh"));
        ASSERT_TRUE(inner.fetchEqualRec("AAA", L"fresh"));
        int v = 0;
        EXPECT_TRUE(inner.getLong(F_LONG, v));
        EXPECT_EQ(v, 5);
        long n = 0;
        EXPECT_TRUE(inner.getNmbOfRecs(n));
        EXPECT_EQ(n, 2);
        EXPECT_TRUE(inner.closeDatabase());
    }
    ASSERT_TRUE(outer.setShort(F_KIND, 2));
    ASSERT_TRUE(outer.saveRec());
    ASSERT_TRUE(outer.closeDatabase());
    CTabula check;
    ASSERT_TRUE(openLocked(check, fx, file, false, false));
    ASSERT_TRUE(check.fetchEqualRec("AAA", L"fresh"));
    short s = 0;
    int v = 0;
    EXPECT_TRUE(check.getShort(F_KIND, s));
    EXPECT_TRUE(check.getLong(F_LONG, v));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(v, 5);
}

TEST_F(TabulaLocks, AFileBeingCreatedByAnotherThreadIsWaitedFor) {
    const std::wstring fresh = fx.file("fresh.db");
    std::atomic<bool> created{false};
    std::thread creatorThread([&] {
        CTabula creator;
        ASSERT_TRUE(creator.openDatabase(fx.def(), fresh, true));  // new file: exclusive until close
        ASSERT_TRUE(creator.createRec("AAA", L"first"));
        created = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(creator.closeDatabase());
    });
    while (!created) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CTabula::setLockTimeout(3000);
    CTabula reader;  // another thread: its own connection, which waits for the creator
    const bool opened = reader.openDatabase(fx.def(), fresh, false);
    const int error = reader.getLastError();
    creatorThread.join();
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(reader.lockForRead());
    EXPECT_TRUE(reader.existRec("AAA", L"first"));
}
