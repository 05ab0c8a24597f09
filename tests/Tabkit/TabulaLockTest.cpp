// Locks between processes and threads, bounded waits, and a process killed
// in the middle of a session.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "TabkitTestUtil.h"

using namespace tabkit_test;
namespace fs = std::filesystem;

namespace {

// Room for a loaded machine (sanitizers under ctest -j) above a bounded wait.
constexpr long long kSlackMs = 10000;

// Sessions opened on one thread for the same file join one transaction, so these tests take the
// competing lock from a helper process or a second thread. The fixture commits one AAA record,
// "seed", before the test body runs, which is why record counts below start at 1. The timeout
// guard is a member, so its 300 ms already hold during SetUp and stay in force until the fixture
// is destroyed, unless a test sets another value.
class TabulaLocks : public ::testing::Test {
protected:
    void SetUp() override {
        file = fx.file("locks.db");
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        ASSERT_TRUE(tb.createRec("AAA", L"seed"));
        ASSERT_TRUE(tb.closeDatabase());
    }
    // The timeout travels as text in the last argument because the setting made in this process
    // does not reach the helper's process.
    std::vector<std::string> args(const std::string& cmd, const std::string& lock, int ms) {
        return {cmd, narrow(fx.def()), narrow(file), lock, std::to_string(ms)};
    }
    // A helper holding the lock until it is sent a line.
    std::vector<std::string> holdOn(const std::string& lock) {
        // No timeout is passed. Tests read "LOCKED" before they compete for the file; without that
        // step they could get the lock before the helper does. After "release" the helper answers
        // "CLOSED".
        return {"holdon", narrow(fx.def()), narrow(file), lock};
    }
    Fixture fx;
    std::wstring file;
    LockTimeoutGuard timeout{300};
};

// Whether the writer holds the lock byte that SQLite takes while it waits for
// the readers to leave (its pending byte). Read from /proc/locks: opening the
// file here and closing it again would drop this process's own locks on it.
bool writerIsWaiting(const std::filesystem::path& file, pid_t writer) {
    struct stat st {};
    // A file that cannot be examined counts as "not waiting", so a polling caller simply tries
    // again.
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, kind, advisory, type, device, start;
        long pid = 0;
        // A granted lock reads like "1: POSIX ADVISORY WRITE 4321 08:01:777 1073741824
        // 1073741824". A request that is still blocked has "->" after the number, which shifts the
        // fields by one: the pid is then read from the word WRITE, extraction fails and the line
        // is skipped. So a match means that the byte is held, not merely asked for.
        if (!(in >> number >> kind >> advisory >> type >> pid >> device >> start)) continue;
        // The field joins device and inode, so "08:01:777" gives "777", the part that can be
        // compared with st_ino.
        const std::string inode = device.substr(device.rfind(':') + 1);
        // Process and inode must both match, since the list covers other processes and files as
        // well. The start offset, 2^30, picks out the pending byte from SQLite's other lock bytes
        // in the same file.
        if (kind == "POSIX" && type == "WRITE" && pid == writer && inode == std::to_string(st.st_ino) &&
            start == "1073741824") {
            return true;
        }
    }
    return false;
}

}  // namespace

// The default is read before the guard replaces it, so this test depends on no earlier code having
// left another value behind.
TEST(TabulaLockTimeout, DefaultIsAFewSecondsAndSettable) {
    EXPECT_EQ(CTabula::lockTimeout(), 5000);
    LockTimeoutGuard guard(123);
    EXPECT_EQ(CTabula::lockTimeout(), 123);
    // A negative timeout is stored as zero, meaning no wait, and not as an endless one.
    CTabula::setLockTimeout(-1);
    EXPECT_EQ(CTabula::lockTimeout(), 0);
}

TEST_F(TabulaLocks, UpdateLockOfAnotherProcessKeepsReadersAndWritersOutForTheBoundedTime) {
    Helper h(holdOn("update"));
    ASSERT_EQ(h.line(), "LOCKED");
    // The first pass asks for a read lock and the second for an update lock, each with a fresh
    // session, so the second result owes nothing to the first refusal.
    for (bool update : {false, true}) {
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));  // the open itself does not wait
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(update ? tb.lockForUpdate() : tb.lockForRead());
        const long long waited = msSince(t0);
        EXPECT_EQ(tb.getLastError(), TB_ERR_LOCK_TIMEOUT);
        // The wait is set to 300 ms. The lower bound allows 50 ms for coarse timers yet still
        // proves that the call did wait; the upper bound is 10300 ms, so a slow machine does not
        // fail the test.
        EXPECT_GE(waited, 250);
        EXPECT_LT(waited, 300 + kSlackMs);
        tb.closeDatabase();
    }
    h.send("release");
    EXPECT_EQ(h.line(), "CLOSED");
    EXPECT_EQ(h.wait(), 0);
    // Once the helper has exited, the same file can be locked for update, so the refused attempts
    // above left nothing behind that blocks it.
    CTabula tb;
    EXPECT_TRUE(openLocked(tb, fx, file, true, false));
}

TEST_F(TabulaLocks, ReadLocksAreSharedAcrossProcessesAndExcludeUpdates) {
    Helper h(holdOn("read"));
    ASSERT_EQ(h.line(), "LOCKED");
    {
        // With a timeout of zero, a read lock that had to wait for the helper would fail, so
        // success here shows real sharing.
        LockTimeoutGuard noWait(0);  // shared: granted without any wait
        CTabula reader;
        ASSERT_TRUE(openLocked(reader, fx, file, false, false));
        EXPECT_TRUE(reader.existRec("AAA", L"seed"));
        ASSERT_TRUE(reader.closeDatabase());
    }
    // This process's own reader has closed, so the helper's read lock is what refuses the update.
    CTabula writer;
    ASSERT_TRUE(writer.openDatabase(fx.def(), file, false));
    EXPECT_FALSE(writer.lockForUpdate());
    EXPECT_EQ(writer.getLastError(), TB_ERR_LOCK_TIMEOUT);
    writer.closeDatabase();
    h.send("release");
    EXPECT_EQ(h.line(), "CLOSED");
    h.wait();
}

TEST_F(TabulaLocks, ALockIsGrantedWhenTheHolderLetsGoWithinTheWait) {
    Helper h(holdOn("update"));
    ASSERT_EQ(h.line(), "LOCKED");
    // The wait must outlast the time the helper takes to read the line and close its session; the
    // fixture's 300 ms could run out on a busy machine.
    LockTimeoutGuard longWait(60000);
    CTabula tb;
    ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));
    std::promise<void> asking;
    // The thread sends the release once the promise is set, just before the lock is requested. The
    // release may thus arrive before or during the wait, and the lock must be granted in both
    // cases. The database is opened before the thread starts, because an ASSERT that returned with
    // the thread still joinable would end the whole test program.
    std::thread releaser([&] {
        asking.get_future().wait();
        h.send("release");
    });
    asking.set_value();
    // EXPECT rather than ASSERT, so that a failure still reaches the join below.
    EXPECT_TRUE(tb.lockForRead()) << tb.getLastError();
    // Joined before the helper is used again, so that two threads do not work with it at the same
    // time.
    releaser.join();
    EXPECT_TRUE(tb.existRec("AAA", L"seed"));
    tb.closeDatabase();
    EXPECT_EQ(h.line(), "CLOSED");
    h.wait();
}

// Three stages: an update lock here refuses both kinds of lock elsewhere, a read lock here refuses
// updates alone, and with no session here the update succeeds. The sessions are not closed
// explicitly; leaving the scope ends them and frees the lock, as the last stage confirms.
TEST_F(TabulaLocks, OurLocksAreSeenByAnotherProcess) {
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, false));
        Helper r(args("try", "read", 200));
        // The reply is compared by its first six characters, so whatever follows them is free to
        // differ.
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
    // The helper can count while a record is pending here, so a session without a lock does not
    // keep readers out before its commit. It sees "seed" alone, and after the close two records.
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
    // The results start with values that fail the checks below. An ASSERT inside the lambda
    // returns from the lambda alone, so a thread that stops early is still noticed by the test.
    bool readOk = true, updateOk = true;
    int readErr = 0;
    long long waited = 0;
    // The attempts need a thread of their own: on the holder's thread a second session would join
    // the first one and be granted the lock.
    std::thread t([&] {
        CTabula tb;
        ASSERT_TRUE(tb.openDatabase(fx.def(), file, false));
        const auto t0 = std::chrono::steady_clock::now();
        readOk = tb.lockForRead();
        waited = msSince(t0);
        // The error is taken before the session is closed, so that it belongs to the refused lock.
        readErr = tb.getLastError();
        tb.closeDatabase();
        CTabula tb2;
        ASSERT_TRUE(tb2.openDatabase(fx.def(), file, false));
        updateOk = tb2.lockForUpdate();
        tb2.closeDatabase();
    });
    // The join also makes the variables written by the thread valid to read here.
    t.join();
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(updateOk);
    EXPECT_EQ(readErr, TB_ERR_LOCK_TIMEOUT);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 300 + kSlackMs);
    ASSERT_TRUE(holder.closeDatabase());

    // Two readers on two threads share.
    CTabula r1;
    ASSERT_TRUE(openLocked(r1, fx, file, false, false));
    // Becomes true when the second thread gets its lock and also finds the record while r1 still
    // holds its own read lock.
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
        // These three and "seed" make the four records expected after each kill.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(tb.createRec("AAA", L"committed" + std::to_wstring(i)));
        ASSERT_TRUE(tb.closeDatabase());
    }
    for (int n : {5, 40000}) {  // small: changes in memory only; large: pages spilled into the file
        Helper h({"hang", narrow(fx.def()), narrow(file), std::to_string(n)});
        ASSERT_EQ(h.line(), "WRITTEN");
        // The helper has reported its writes but has not committed them. SIGKILL cannot be caught,
        // so it gets no chance to close or clean up.
        h.kill9();
        LockTimeoutGuard recoveryWait(5000);
        CTabula tb;
        // Opening for reading has to be enough to restore the file: an interrupted write is undone
        // before the first record is read.
        ASSERT_TRUE(openLocked(tb, fx, file, false, false)) << tb.getLastError();
        long count = 0;
        ASSERT_TRUE(tb.getNmbOfRecs(count));
        // Four means that the killed session left no records. The sessions that follow commit no
        // changes, so the same number holds for the second pass.
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(tb.existRec("AAA", L"committed2"));
        EXPECT_FALSE(tb.existRec("AAA", L"hang-0"));
        ASSERT_TRUE(tb.closeDatabase());
        // An update lock must be available too, which shows that the dead process's locks are
        // gone.
        CTabula w;
        ASSERT_TRUE(openLocked(w, fx, file, true, false));
        EXPECT_TRUE(w.existRec("AAA", L"seed"));
        ASSERT_TRUE(w.closeDatabase());
        // Once a session has opened it again, the file alone holds that state
        // (a journal left behind is no longer needed).
        fs::remove(fx.path("alone.db"));
        // copy_file throws when the target exists, hence the removal before it, needed on the
        // second pass. Both sessions are closed by now; reading the file through another
        // descriptor while one was open would drop this process's POSIX locks on it. The journal
        // is not copied, so the four records must come from the database file itself.
        fs::copy_file(fx.path("locks.db"), fx.path("alone.db"));
        CTabula copy;
        ASSERT_TRUE(openLocked(copy, fx, fx.file("alone.db"), false, false));
        ASSERT_TRUE(copy.getNmbOfRecs(count));
        EXPECT_EQ(count, 4);
    }
}

TEST_F(TabulaLocks, ANestedUpgradeBehindAnotherReaderFailsInBoundedTimeAndKeepsTheOuterReading) {
    Helper h(holdOn("read"));
    ASSERT_EQ(h.line(), "LOCKED");
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, false, false));
    ASSERT_TRUE(outer.fetchFirstMember("AAA"));
    {
        CTabula inner;  // same thread, same file: joins the outer session
        ASSERT_TRUE(inner.openDatabase(fx.def(), file, false));
        const auto t0 = std::chrono::steady_clock::now();
        // The outer session already reads, so this asks to raise the shared read lock, and the
        // helper's read lock stands in the way.
        EXPECT_FALSE(inner.lockForUpdate());
        EXPECT_EQ(inner.getLastError(), TB_ERR_LOCK_TIMEOUT);
        const long long waited = msSince(t0);
        EXPECT_GE(waited, 250);
        EXPECT_LT(waited, 300 + kSlackMs);
        // Closing the inner session after its refusal must leave the transaction to the outer one,
        // which goes on reading below.
        inner.closeDatabase();
    }
    EXPECT_TRUE(outer.existRec("AAA", L"seed"));
    EXPECT_TRUE(outer.fetchEqualRec("AAA", L"seed"));
    // Fetching "seed" again puts the scan back on it. It is the sole AAA record, so the next step
    // ends the scan with the end-of-scan error and not with a lock error left from the failed
    // raise.
    EXPECT_FALSE(outer.fetchNextMember());
    EXPECT_EQ(outer.getLastError(), TB_ERR_END_OF_SCAN);
    EXPECT_TRUE(outer.closeDatabase());
    h.send("release");
    EXPECT_EQ(h.line(), "CLOSED");
    h.wait();
}

TEST_F(TabulaLocks, ARecordCreatedButNotSavedIsSeenByANestedSession) {
    CTabula outer;
    ASSERT_TRUE(openLocked(outer, fx, file, true, false));
    ASSERT_TRUE(outer.createRec("AAA", L"fresh"));
    // The value is set but not saved, and the nested session must still read 5, so pending field
    // values have to be visible to joined sessions.
    ASSERT_TRUE(outer.setLong(F_LONG, 5));
    {
        CTabula inner;
        // A read lock inside the thread's own update lock is granted, since both belong to one
        // transaction.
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
    // A second field is set after the nested session has come and gone. Both values must be in the
    // file at the end, so neither the nested read nor its close may discard the pending 5.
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
    // Atomic because one thread sets it while the other polls it.
    std::atomic<bool> created{false};
    std::thread creatorThread([&] {
        CTabula creator;
        ASSERT_TRUE(creator.openDatabase(fx.def(), fresh, true));  // new file: exclusive until close
        ASSERT_TRUE(creator.createRec("AAA", L"first"));
        // Set after the first record exists and before the close, so the reader starts while the
        // new file is still locked by its creator.
        created = true;
        // Keeps the transaction open long enough for the main thread to run into it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(creator.closeDatabase());
    });
    while (!created) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LockTimeoutGuard creationWait(60000);
    CTabula reader;  // another thread: its own connection, which waits for the creator
    // The result and the error are stored and checked after the join, because returning earlier
    // would destroy a running thread object.
    const bool opened = reader.openDatabase(fx.def(), fresh, false);
    const int error = reader.getLastError();
    creatorThread.join();
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(reader.lockForRead());
    EXPECT_TRUE(reader.existRec("AAA", L"first"));
}

// A first session of a new file killed after its pages spilled leaves a zero
// first page beside a hot journal; the next open rolls the journal back.
TEST_F(TabulaLocks, AKilledFirstSessionLeavesAFileThatOpensAgain) {
    LockTimeoutGuard recoveryWait(5000);
    // Each pass has its own file name, so the second does not start from a file that the first has
    // repaired.
    for (bool create : {false, true}) {
        SCOPED_TRACE(create ? "first open with create" : "first open without create");
        const std::string name = create ? "first-create.db" : "first-plain.db";
        Helper h({"hang", narrow(fx.def()), narrow(fx.file(name)), "40000"});
        ASSERT_EQ(h.line(), "WRITTEN");
        h.kill9();
        const std::string left = readAll(fx.path(name));
        // These three checks make sure that the intended situation exists before recovery is
        // tested. A SQLite file normally begins with a 100-byte header, so 100 zero bytes mean
        // that the first page was never written, although later pages have already enlarged the
        // file.
        ASSERT_GT(left.size(), 4096u);
        ASSERT_EQ(left.substr(0, 100), std::string(100, '\0'));
        ASSERT_TRUE(fs::exists(fx.path(name + "-journal")));

        CTabula tb;
        if (create) {
            ASSERT_TRUE(openLocked(tb, fx, fx.file(name), true, true)) << tb.getLastError();
        } else {
            // Rolled back to the empty file it was: not a record file yet.
            EXPECT_FALSE(tb.openDatabase(fx.def(), fx.file(name), false));
            // The open fails because the restored file is empty, not because it is locked or
            // damaged, and the size check confirms that the rollback took place.
            EXPECT_EQ(tb.getLastError(), TB_ERR_NOT_A_RECORD_FILE);
            EXPECT_EQ(fs::file_size(fx.path(name)), 0u);
            // The same object is used again after its failed open, this time allowed to create.
            ASSERT_TRUE(openLocked(tb, fx, fx.file(name), true, true)) << tb.getLastError();
        }
        // Starts at -1 so that the zero checked below must come from the call.
        long count = -1;
        ASSERT_TRUE(tb.getNmbOfRecs(count));
        EXPECT_EQ(count, 0);
        ASSERT_TRUE(tb.createRec("AAA", L"after"));
        ASSERT_TRUE(tb.closeDatabase());
        // After an ordinary commit no journal remains, so a later open has nothing to roll back.
        EXPECT_FALSE(fs::exists(fx.path(name + "-journal")));
        CTabula check;
        ASSERT_TRUE(openLocked(check, fx, fx.file(name), false, false)) << check.getLastError();
        EXPECT_TRUE(check.existRec("AAA", L"after"));
    }
}

// A writer waits for the update lock while this session reads. Raising the
// read lock (in the session itself or in one joined with it) must not let
// that writer commit inside the session: either the raise times out and the
// session goes on reading what it read, or nothing of the writer is in it.
TEST_F(TabulaLocks, RaisingAReadLockNeverLetsAWaitingWriterIn) {
    for (bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "update session joined with the reader" : "lockForUpdate after lockForRead");
        {
            // Restores the starting point for both passes. The writer of the first pass leaves "a"
            // at 100 and no "b", so "b" is created again and "a" is set back to 1. The existence
            // check is needed because creating a duplicate fails. No saveRec precedes the close;
            // the value 1 read later shows that closing stores the pending change.
            CTabula seed;
            ASSERT_TRUE(openLocked(seed, fx, file, true, false));
            for (const wchar_t* id : {L"a", L"b"}) {
                if (!seed.existRec("AAA", id)) {
                    ASSERT_TRUE(seed.createRec("AAA", id));
                }
            }
            ASSERT_TRUE(seed.fetchEqualRec("AAA", L"a"));
            ASSERT_TRUE(seed.setLong(F_LONG, 1));
            ASSERT_TRUE(seed.closeDatabase());
        }
        CTabula reader;
        ASSERT_TRUE(openLocked(reader, fx, file, false, false));
        ASSERT_TRUE(reader.fetchFirstMember("AAA"));  // on "seed"; "a" and "b" follow

        Helper writer({"overwrite", narrow(fx.def()), narrow(file)});
        ASSERT_EQ(writer.line(), "OPENED");
        const auto t0 = std::chrono::steady_clock::now();
        // "OPENED" tells that the writer has the file open, not that it is already waiting for its
        // lock. Polling for the pending byte makes sure that the raise below happens with a writer
        // in line.
        while (!writerIsWaiting(fx.path("locks.db"), writer.pid())) {
            ASSERT_LT(msSince(t0), 60000) << "the writer never started waiting";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

        // Both outcomes are accepted below, but a refusal must be a timeout. Were the read lock
        // given up and requested anew, the waiting writer could commit in between.
        LockTimeoutGuard raiseWait(1500);
        CTabula inner;
        bool raised = false;
        if (joined) {
            ASSERT_TRUE(inner.openDatabase(fx.def(), file, false));
            raised = inner.lockForUpdate();
            if (!raised) {
                EXPECT_EQ(inner.getLastError(), TB_ERR_LOCK_TIMEOUT);
            }
        } else {
            raised = reader.lockForUpdate();
            if (!raised) {
                EXPECT_EQ(reader.getLastError(), TB_ERR_LOCK_TIMEOUT);
            }
        }
        std::vector<std::wstring> seen;
        // The scan goes on from "seed", where it stood before the raise. If the writer had got in,
        // "b" would be missing here and "a" would hold 100.
        for (bool more = reader.fetchNextMember(); more; more = reader.fetchNextMember()) {
            CWsz id;
            ASSERT_TRUE(reader.getObjId(id));
            seen.push_back(id.str());
        }
        EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"b"}));
        ASSERT_TRUE(reader.fetchEqualRec("AAA", L"a"));
        int count = 0;
        EXPECT_TRUE(reader.getLong(F_LONG, count));
        EXPECT_EQ(count, 1);
        if (joined) {
            EXPECT_TRUE(inner.closeDatabase());
        }
        // The writer can finish once this close gives up the lock, so its "DONE" is read
        // afterwards; waiting for it earlier would block.
        EXPECT_TRUE(reader.closeDatabase());

        EXPECT_EQ(writer.line(), "DONE");
        EXPECT_EQ(writer.wait(), 0);
        CTabula check;
        ASSERT_TRUE(openLocked(check, fx, file, false, false));
        // The writer's changes arrive after the session and not within it: "a" is now 100 and "b"
        // is gone.
        ASSERT_TRUE(check.fetchEqualRec("AAA", L"a"));
        EXPECT_TRUE(check.getLong(F_LONG, count));
        EXPECT_EQ(count, 100);
        EXPECT_FALSE(check.existRec("AAA", L"b"));
        ASSERT_TRUE(check.closeDatabase());
    }
}
