/*
 * Checks the rules for opening a record file and for calls made while a session on it is already
 * open. A call on the same thread joins the open session, while one from another thread has to
 * wait for the lock and fails when the time-out runs out. Many tests therefore set the time-out to
 * 0, which turns any attempt to wait into a failure. Nested calls must leave the outer session's
 * current record and scan position alone, and their writes must be in the file once that session
 * is closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "FileHeader.h"
#include "LockTimeoutGuard.h"
#include "MepTabulaUtil.h"
#include "RecordStoreFixture.h"
#include "Recorders.h"

namespace {

using namespace duvo;

using LockTimeout = test::LockTimeoutGuard;

class RecordSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ddt = test::ProjectDdt();
        m_data = m_dir.WFile("settings.db");
    }

    // Saves and closes before returning, so no lock is left when the test opens its own session.
    // The id doubles as the name in field 1601.
    void MakeMaterial(const wchar_t* id) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
        ASSERT_TRUE(tb.createRec("MTS", id));
        ASSERT_TRUE(tb.setWsz(1601, id));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    test::TempDir m_dir;
    std::wstring m_ddt;
    std::wstring m_data;
};

TEST_F(RecordSessionTest, OpeningNeedsPathsAndAConnection) {
    CTabula tb;
    // An empty data path, an empty definition path and a null connection are each refused, and the
    // connection stays closed.
    EXPECT_FALSE(MepTabulaUtil::OpenTabulaSession(L"", m_ddt, &tb, false, true));
    EXPECT_FALSE(MepTabulaUtil::OpenTabulaSession(m_data, L"", &tb, false, true));
    EXPECT_FALSE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, nullptr, false, true));
    EXPECT_FALSE(tb.isOpen());

    // Without permission to create, opening a missing file fails and leaves nothing behind on
    // disk.
    EXPECT_FALSE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, false, false));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.db")));
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
    EXPECT_TRUE(tb.isOpen());
    EXPECT_TRUE(tb.closeDatabase());
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("settings.db")));
}

TEST_F(RecordSessionTest, LockThatCannotBeTakenLeavesTheFileClosed) {
    MakeMaterial(L"m1");
    // Keeps the two refused attempts below short.
    LockTimeout timeout(50);
    std::promise<void> held;
    std::promise<void> release;
    // The lock has to be held by another thread, because a second open on this one would join the
    // session instead of being refused.
    std::thread writer([&] {
        CTabula other;
        const bool opened = MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &other, true, false);
        // Signalled even if opening failed, so that the main thread cannot hang; the expectations
        // below would then report the failure.
        held.set_value();
        release.get_future().wait();
        if (opened) other.closeDatabase();
    });
    held.get_future().wait();
    // Both kinds of session are tried: a reader is turned away as well while another thread holds
    // the file for update.
    for (const bool forUpdate : {true, false}) {
        CTabula tb;
        EXPECT_FALSE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, forUpdate, false));
        EXPECT_FALSE(tb.isOpen());
    }
    release.set_value();
    writer.join();
    // The same file opens once the writer is done, so the refusals came from the lock alone.
    CTabula tb;
    EXPECT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, false, false));
}

// One instance for the whole process: threads reaching it first at the same
// time get the same one, and what one thread notes another one reads.
TEST_F(RecordSessionTest, InstanceIsProcessWide) {
    std::vector<std::future<MepTabulaUtil*>> firstUses;
    std::promise<void> go;
    // All eight tasks wait on the same signal, which takes a shared future; each lambda holds its
    // own copy.
    std::shared_future<void> start = go.get_future().share();
    for (int i = 0; i < 8; ++i) {
        // Without launch::async a task could be deferred until get() and run on this thread, and
        // the race for the first use would not take place.
        firstUses.push_back(std::async(std::launch::async, [start] {
            start.wait();
            return &MepTabulaUtil::Get();
        }));
    }
    go.set_value();
    MepTabulaUtil* const mine = &MepTabulaUtil::Get();
    for (auto& use : firstUses) EXPECT_EQ(use.get(), mine);

    // The join orders the push before the read below, so the vector needs no lock here.
    std::thread([] { MepTabulaUtil::Get().m_recoverSystemTypeRecordIds.push_back(L"s1"); }).join();
    EXPECT_EQ(MepTabulaUtil::Get().m_recoverSystemTypeRecordIds, std::vector<std::wstring>{L"s1"});
    // The instance outlives the test, so the entry would otherwise be seen by later tests in the
    // same process.
    MepTabulaUtil::Get().m_recoverSystemTypeRecordIds.clear();
}

// A writer of a logged kind notes its change while its own session is open.
TEST_F(RecordSessionTest, WriterNotesItsChangeWhileItsSessionIsOpen) {
    LockTimeout timeout(0);  // any wait would fail at once
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
    ASSERT_TRUE(tb.createRec("MTS", L"m1"));
    ASSERT_TRUE(tb.setWsz(1601, L"PPR"));
    ASSERT_TRUE(tb.saveRec());
    // Works with a time-out of 0 although the settings file is locked: the note goes into the
    // separate settings_Status.db.
    EXPECT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "MTS", L"m1", 1, 1, 2));
    ASSERT_TRUE(tb.closeDatabase());

    short status = 0;
    // Field 1109 holds the kind of change passed above, 1.
    EXPECT_TRUE(test::ReadShortField(m_dir.WFile("settings_Status.db"), m_ddt, "MTS", L"m1", 1109, status));
    EXPECT_EQ(status, 1);
    bool changes = false;
    // The file now exists but has no header, hence -1, while the log reports the change.
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), -1);
    EXPECT_TRUE(changes);
}

// Header and reader calls made inside a writer's session on the same file join
// that session: they neither wait for its lock nor disturb its current record.
TEST_F(RecordSessionTest, HeaderCallsInsideAWritersSessionJoinIt) {
    LockTimeout timeout(0);
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
    ASSERT_TRUE(tb.createRec("MTS", L"m1"));
    // Set but not saved, so the nested calls below run while the current record has a pending
    // change that they must not lose.
    ASSERT_TRUE(tb.setWsz(1601, L"PPR"));  // not saved yet

    // Has to create the header, since the file is new, and yet m1 must stay the current record.
    EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 5));
    const std::wstring stamped = MepTabulaUtil::SetLastUpdateTimePoint(m_data, m_ddt);
    EXPECT_FALSE(stamped.empty());
    bool changes = true;
    // The nested reader sees the version at once, before the outer session has closed.
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 5);
    EXPECT_FALSE(changes);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), stamped);

    // The writer goes on with its own record.
    std::wstring id;
    ASSERT_TRUE(tb.getObjId(id));
    EXPECT_EQ(id, L"m1");
    // Added after the nested calls. The check at the end finds both this field and the name set
    // before them in m1, so one record took both.
    ASSERT_TRUE(tb.setShort(1104, 3));
    ASSERT_TRUE(tb.saveRec());
    ASSERT_TRUE(tb.closeDatabase());

    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 5);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), stamped);
    // A new session after closing reads what reached the file, not what the writer held in memory.
    CTabula check;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &check, false, false));
    ASSERT_TRUE(check.fetchEqualRec("MTS", L"m1"));
    std::wstring name;
    short type = 0;
    EXPECT_TRUE(check.getWsz(1601, name, 1));
    EXPECT_TRUE(check.getShort(1104, type));
    EXPECT_EQ(name, L"PPR");
    EXPECT_EQ(type, 3);
    check.closeDatabase();
}

// A session standing on the header while a nested call writes another header
// field: both writes survive.
TEST_F(RecordSessionTest, NestedHeaderWriteOnTheOutersCurrentRecordIsKept) {
    MakeMaterial(L"m1");
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, false));
    ASSERT_TRUE(PositionFileHeader(&tb, true));
    // The outer session now stands on the header with its time stamp set, and the nested call
    // below changes the version in that same record.
    const std::wstring stamped = SetFileHeaderTimePoint(&tb);
    ASSERT_FALSE(stamped.empty());
    EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 12));
    // Saving an outdated copy of the header here would wipe out version 12; the checks below
    // expect both fields.
    ASSERT_TRUE(tb.saveRec());
    ASSERT_TRUE(tb.closeDatabase());

    bool changes = false;
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 12);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), stamped);
}

// A reader's scan that calls a header writer and the log writer on the way: the
// scan goes on where it was and the writes are stored when the reader closes.
TEST_F(RecordSessionTest, WritesInsideAReadersScanAreStored) {
    MakeMaterial(L"m1");
    MakeMaterial(L"m2");
    LockTimeout timeout(0);
    CTabula tb;
    // Opened for reading only, yet the nested writers must succeed within it.
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, false, false));
    std::vector<std::wstring> seen;
    // The nested calls move to other records, so the next step works only if the scan's position
    // is restored after each of them.
    for (bool more = tb.fetchFirstMember("MTS"); more; more = tb.fetchNextMember()) {
        std::wstring id;
        ASSERT_TRUE(tb.getObjId(id));
        seen.push_back(id);
        // Writes 1 at m1 and 2 at m2, so 2 is the version expected at the end.
        EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, static_cast<int>(seen.size())));
        EXPECT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "MTS", id, 2, 1, 2));
    }
    ASSERT_TRUE(tb.closeDatabase());

    EXPECT_EQ(seen, (std::vector<std::wstring>{L"m1", L"m2"}));
    bool changes = false;
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 2);
    EXPECT_TRUE(changes);
}

}  // namespace
