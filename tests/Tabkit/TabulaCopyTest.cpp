// Whole-file copies and putting them back: a write of another connection or
// process between copy and copy-back is never lost, and a refused copy-back
// leaves every original byte for byte as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>

#include "TabkitTestUtil.h"

using namespace tabkit_test;

namespace {

// Every test starts with a.db and b.db holding the record "seed". CopyBoth adds "merged" to the
// copies alone, so finding "merged" in an original shows that a copy was put back, and its absence
// that it was not.
class TabulaCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // A short wait lets refused locks fail quickly; tests that expect to wait a lock out raise
        // it themselves.
        CTabula::setLockTimeout(300);
        for (const char* name : {"a.db", "b.db"}) Seed(fx.file(name), {L"seed"});
    }
    // The timeout is static, so it would otherwise carry over into later tests of the process.
    void TearDown() override { CTabula::setLockTimeout(5000); }

    // Creates the file when it is missing and adds to it when it exists, so it serves for the
    // first filling, for changing a copy and for a competing write.
    void Seed(const std::wstring& file, std::vector<std::wstring> ids) const {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        for (const std::wstring& id : ids) ASSERT_TRUE(tb.createRec("AAA", id) && tb.setWsz(F_NAME, id));
        // The result is checked because closing is what ends the update session and commits its
        // records.
        ASSERT_TRUE(tb.closeDatabase());
    }
    // False also covers a file that could not be opened or locked, not just an absent record.
    bool Has(const std::wstring& file, const std::wstring& id) const {
        CTabula tb;
        const bool found = openLocked(tb, fx, file, false, false) && tb.existRec("AAA", id);
        tb.closeDatabase();
        return found;
    }
    // Copies a.db and b.db, and adds a record to each copy.
    std::vector<RecordFileCopy> CopyBoth() const {
        std::vector<RecordFileCopy> copies;
        for (const char* name : {"a", "b"}) {
            RecordFileCopy copy{fx.file(std::string(name) + ".db"), fx.file(std::string(name) + "_temp.db"), 0};
            int error = -1;
            // The counter filled in here travels with the two paths, so that replaceWithCopies can
            // tell whether the original was written since.
            EXPECT_TRUE(CTabula::copyRecordFile(copy.originalPath, copy.copyPath, copy.changeCounter, error));
            EXPECT_EQ(error, TB_OK);
            // The write goes to the copy, which leaves the original's counter as it was recorded.
            Seed(copy.copyPath, {L"merged"});
            copies.push_back(copy);
        }
        return copies;
    }
    // Compares raw bytes rather than records, so even a write that leaves the records equal would
    // show.
    std::vector<std::string> Originals() const { return {readAll(fx.path("a.db")), readAll(fx.path("b.db"))}; }
    // Puts command, definition and file first, the order the helper program expects, then the
    // extra arguments such as {"update", "200"}.
    std::vector<std::string> args(const std::string& cmd, const std::string& file, std::vector<std::string> rest) {
        std::vector<std::string> all = {cmd, narrow(fx.def()), narrow(fx.file(file))};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }

    Fixture fx;
};

}  // namespace

TEST_F(TabulaCopies, CopiesPutBackReplaceTheOriginalsInPlace) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    EXPECT_FALSE(Has(fx.file("a.db"), L"merged"));
    // A connection opened before the copy-back reads the new content afterwards.
    CTabula reader;
    // Opened but not yet locked, so it does not block the copy-back. Were the original swapped for
    // another file under the same name, this connection would still see the old one.
    ASSERT_TRUE(reader.openDatabase(fx.def(), fx.file("a.db"), false));

    int error = -1;
    ASSERT_TRUE(CTabula::replaceWithCopies(copies, error));
    EXPECT_EQ(error, TB_OK);
    for (const char* name : {"a.db", "b.db"}) {
        EXPECT_TRUE(Has(fx.file(name), L"merged")) << name;
        EXPECT_TRUE(Has(fx.file(name), L"seed")) << name;
        // A rollback journal left behind would mean the replacing transaction had not been
        // finished.
        EXPECT_FALSE(std::filesystem::exists(fx.path(std::string(name) + "-journal"))) << name;
    }
    ASSERT_TRUE(reader.lockForRead());
    EXPECT_TRUE(reader.existRec("AAA", L"merged"));
    reader.closeDatabase();
}

TEST_F(TabulaCopies, AWriteBetweenCopyAndCopyBackAbandonsTheCopyBack) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    // The changed file is the second of the two, so the untouched a.db must stay unreplaced as
    // well.
    Seed(fx.file("b.db"), {L"written-meanwhile"});
    // Taken after the competing write, so the comparison below expects that write to be kept.
    const std::vector<std::string> before = Originals();

    int error = -1;
    EXPECT_FALSE(CTabula::replaceWithCopies(copies, error));
    EXPECT_EQ(error, TB_ERR_CHANGED);
    EXPECT_EQ(Originals(), before);
    EXPECT_TRUE(Has(fx.file("b.db"), L"written-meanwhile"));
}

TEST_F(TabulaCopies, AnotherProcessWritingAtCopyBackIsWaitedForAndItsWriteKept) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    Helper writer(args("write", "a.db", {"other", "400"}));
    // Waiting for this line makes sure the other process already holds the update lock when the
    // copy-back begins.
    ASSERT_EQ(writer.line(), "WRITTEN");

    // Far longer than the 400 ms the writer holds its lock, so the copy-back ends by seeing the
    // change and not by timing out.
    CTabula::setLockTimeout(20000);
    int error = -1;
    EXPECT_FALSE(CTabula::replaceWithCopies(copies, error));
    EXPECT_EQ(error, TB_ERR_CHANGED);
    EXPECT_EQ(writer.line(), "CLOSED");
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_TRUE(Has(fx.file("a.db"), L"other"));
    EXPECT_FALSE(Has(fx.file("a.db"), L"merged"));
}

// A writer that holds the reserved lock when the copy-back comes finishes its
// commit at once: the copy-back waits without keeping a shared lock, which the
// writer's commit would have to wait out, and then finds the original changed.
TEST_F(TabulaCopies, AWriterAboutToCommitIsNotHeldUpByTheCopyBack) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(narrow(fx.file("a.db")).c_str(), &writer), SQLITE_OK);
    sqlite3_busy_timeout(writer, 3000);
    // BEGIN IMMEDIATE takes SQLite's reserved lock at once. Others may still read, but the commit
    // later needs the file without any shared lock.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO tabkit_meta(key, value) VALUES('probe', '1')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    CTabula::setLockTimeout(3000);
    // Shows that the thread is running before the pause starts, so a slow thread start does not
    // use up the 200 ms.
    std::promise<void> started;
    auto copyBack = std::async(std::launch::async, [&] {
        started.set_value();
        int error = -1;
        const bool replaced = CTabula::replaceWithCopies(copies, error);
        return std::make_pair(replaced, error);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the copy-back is waiting by now
    const auto commitStart = std::chrono::steady_clock::now();
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // The writer's busy timeout of 3000 ms is above this limit, so a commit held up by a shared
    // lock shows as a slow commit or a failed one.
    EXPECT_LT(msSince(commitStart), 1500) << "the writer's commit waited on the copy-back";
    sqlite3_close(writer);
    // get() also joins the thread's work, which borrows copies and started by reference.
    const auto [replaced, error] = copyBack.get();
    EXPECT_FALSE(replaced);
    EXPECT_EQ(error, TB_ERR_CHANGED);
}

TEST_F(TabulaCopies, ALockedOriginalRefusesTheCopyBackOfEveryFile) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    const std::vector<std::string> before = Originals();
    // The second original is held: the first must not be replaced either.
    Helper holder(args("hold", "b.db", {"update", "1500"}));
    ASSERT_EQ(holder.line(), "LOCKED");

    int error = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CTabula::replaceWithCopies(copies, error));
    // The limit lies between the 300 ms lock timeout and the 1500 ms hold, so returning in time
    // shows that the copy-back gave up rather than outlasted the holder.
    EXPECT_LT(msSince(start), 1200);
    EXPECT_EQ(error, TB_ERR_LOCK_TIMEOUT);
    EXPECT_EQ(Originals(), before);

    // Once the lock is back, another process gets the file at once.
    Helper tryer(args("try", "a.db", {"update", "200"}));
    // Tests only the start of the line, because the helper appends the waiting time, as in "OK 3".
    EXPECT_EQ(tryer.line().rfind("OK", 0), 0u);
    EXPECT_EQ(holder.line(), "CLOSED");
}

TEST_F(TabulaCopies, WhileCopiesGoBackOtherProcessesWait) {
    const std::vector<RecordFileCopy> copies = CopyBoth();
    // A reader holding the lock a little while delays the copy-back, which then goes through.
    Helper holder(args("hold", "a.db", {"read", "400"}));
    ASSERT_EQ(holder.line(), "LOCKED");
    CTabula::setLockTimeout(20000);
    int error = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CTabula::replaceWithCopies(copies, error));
    // The holder keeps its lock for 400 ms, but the clock starts only after its LOCKED line has
    // arrived, so 100 ms are allowed for that delay.
    EXPECT_GE(msSince(start), 300);
    EXPECT_EQ(holder.line(), "CLOSED");
    EXPECT_TRUE(Has(fx.file("a.db"), L"merged"));
}

TEST_F(TabulaCopies, ACopyNeedsARecordFileAndLeavesNothingBehindOnFailure) {
    writeAll(fx.path("text.db"), "not a record file");
    writeAll(fx.path("empty.db"), "");
    struct Case {
        const char* original;
        int error;
    };
    // A missing file has its own error, while text and an empty file both count as not being
    // record files. All three cases share one target name, so each must leave it absent for the
    // next.
    for (const Case& c : {Case{"missing.db", TB_ERR_FILE_NOT_FOUND}, Case{"text.db", TB_ERR_NOT_A_RECORD_FILE},
                          Case{"empty.db", TB_ERR_NOT_A_RECORD_FILE}}) {
        std::uint32_t counter = 0;
        int error = -1;
        EXPECT_FALSE(CTabula::copyRecordFile(fx.file(c.original), fx.file("copy.db"), counter, error)) << c.original;
        EXPECT_EQ(error, c.error) << c.original;
        EXPECT_FALSE(std::filesystem::exists(fx.path("copy.db"))) << c.original;
    }
    EXPECT_EQ(readAll(fx.path("text.db")), "not a record file");
}

TEST_F(TabulaCopies, AStaleCopyAndItsJournalAreReplacedByAFreshCopy) {
    writeAll(fx.path("a_temp.db"), "left by an earlier merge");
    // SQLite looks for a rollback journal under the database name plus "-journal", so an old one
    // beside a fresh copy would be taken as belonging to it.
    writeAll(fx.path("a_temp.db-journal"), std::string(512, '\x7f'));
    std::uint32_t counter = 0;
    int error = -1;
    ASSERT_TRUE(CTabula::copyRecordFile(fx.file("a.db"), fx.file("a_temp.db"), counter, error));
    EXPECT_TRUE(Has(fx.file("a_temp.db"), L"seed"));
    EXPECT_FALSE(std::filesystem::exists(fx.path("a_temp.db-journal")));
}

TEST_F(TabulaCopies, ACopyThatIsNotARecordFileReplacesNothing) {
    std::vector<RecordFileCopy> copies = CopyBoth();
    // The first copy stays valid and only the second is damaged, so a.db must come out unchanged
    // although its own copy could have been put back.
    writeAll(copies[1].copyPath, "damaged");
    const std::vector<std::string> before = Originals();
    int error = -1;
    EXPECT_FALSE(CTabula::replaceWithCopies(copies, error));
    EXPECT_EQ(error, TB_ERR_NOT_A_RECORD_FILE);
    EXPECT_EQ(Originals(), before);
}
