/*
 * Exercises the header record of a settings file: its version, its time stamp and the flag for
 * local changes. Each test starts in its own temporary folder, builds a file through short update
 * sessions that are saved and closed, then calls the static helpers, which take paths and open the
 * file for themselves. The answers tell the states apart: -1 stands for no file, no header or a
 * negative version, and 0 for a header without a version. The changes flag comes from a separate
 * log file beside the settings file, so the last test checks it independently of the header.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "ChangeStatusLog.h"
#include "FileHeader.h"
#include "MepTabulaUtil.h"
#include "RecordStoreFixture.h"
#include "Recorders.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;

class FileHeaderTest : public ::testing::Test {
protected:
    // Only the paths are set here. The settings file does not exist until a helper or test creates
    // it, which the missing-file test relies on.
    void SetUp() override {
        m_ddt = test::ProjectDdt();
        m_data = m_dir.WFile("settings.db");
    }

    // A settings file holding one material and no header.
    void MakeFileWithoutHeader() {
        CTabula tb;
        // The last two arguments ask for an update session and allow the file to be created. The
        // record must be saved before the session is closed.
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
        ASSERT_TRUE(tb.createRec("MTS", L"m1"));
        ASSERT_TRUE(tb.setWsz(1601, L"PPR"));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    // A header record of the given id, with the version and time block when asked.
    void MakeHeader(const char* id, const int* version, const FileHeaderTimePoint* time) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
        ASSERT_TRUE(tb.createRec("000", id));
        // A null pointer leaves the field out altogether, which is a different case from storing
        // 0.
        if (version) {
            ASSERT_TRUE(tb.setLong(1200, *version));
        }
        if (time) {
            const auto block = time->Encode();
            ASSERT_TRUE(tb.setBinary(1617, block.data(), 0));
        }
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    // Drops the changes flag, so tests using this helper look at the version alone.
    int LocalVersion() {
        bool changes = true;
        return MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes);
    }

    test::TempDir m_dir;
    std::wstring m_ddt;
    std::wstring m_data;
};

// Another process writing the file: the header writers wait for its lock, as
// every writer does, instead of failing once they have read the header.
TEST_F(FileHeaderTest, HeaderWritersWaitForAnotherWriter) {
    const int first = 3;
    // The header already holds 3, so reading 7 at the end can only come from the write that had to
    // wait.
    MakeHeader("000", &first, nullptr);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(std::filesystem::path(m_data).string().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any change being made, so the
    // lock is held before the header writer starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::promise<void> writing;
    std::thread writer([&] {
        writing.get_future().wait();
        // Well inside the lock time-out, so that the header writer is waiting by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // Starts the 300 ms countdown just before the call below, which therefore meets a held lock
    // and can succeed only after the COMMIT.
    writing.set_value();
    const bool stored = MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 7);
    // The thread uses the connection, so it has to finish before the connection is closed.
    writer.join();
    sqlite3_close(other);
    EXPECT_TRUE(stored);
    EXPECT_EQ(LocalVersion(), 7);
}

TEST_F(FileHeaderTest, MissingFileReadsAsNothingAndIsNotCreated) {
    // Recording starts before the getters, so the count of two below also shows that reading a
    // missing file gives no warning.
    test::RecordingScope rec;
    EXPECT_EQ(LocalVersion(), -1);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), L"");

    EXPECT_FALSE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 5));
    EXPECT_EQ(MepTabulaUtil::SetLastUpdateTimePoint(m_data, m_ddt), L"");
    ASSERT_EQ(rec.Warnings().size(), 2u);
    EXPECT_EQ(rec.Warnings()[0].function, L"MepTabulaUtil::SetLocalVersion");
    EXPECT_EQ(rec.Warnings()[0].message, L"openDatabase 失败");
    EXPECT_EQ(rec.Warnings()[1].function, L"MepTabulaUtil::SetLastUpdateTimePoint");
    EXPECT_EQ(rec.Warnings()[1].message, L"openDatabase 失败");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.db")));
}

TEST_F(FileHeaderTest, HeaderIsCreatedByTheFirstWriter) {
    MakeFileWithoutHeader();
    EXPECT_EQ(LocalVersion(), -1);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), L"");

    // The first call has to create the header and the second has to reuse it; the member count at
    // the end would expose a duplicate.
    EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 5));
    EXPECT_EQ(LocalVersion(), 5);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), L"");

    EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 9));
    EXPECT_EQ(LocalVersion(), 9);

    // One header record, created with its narrow id.
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, false, false));
    EXPECT_TRUE(tb.existRec("000", "FileHeader"));
    // A first member with no next one means that two version writes left exactly one header
    // record.
    ASSERT_TRUE(tb.fetchFirstMember("000"));
    EXPECT_FALSE(tb.fetchNextMember());
    tb.closeDatabase();
}

TEST_F(FileHeaderTest, StoredVersionValues) {
    struct Case {
        const char* name;
        bool hasField;
        int stored;
        int expected;
    };
    // Absent and zero both read as 0, while a stored -3 is reported as -1, the same answer as for
    // no header.
    for (const Case& c : {Case{"absent field", false, 0, 0}, Case{"zero", true, 0, 0}, Case{"positive", true, 42, 42},
                          Case{"negative", true, -3, -1}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh file; otherwise the header of the case before would still be
        // there, and the first header found is the one used.
        std::filesystem::remove(m_dir.File("settings.db"));
        MakeHeader("FileHeader", c.hasField ? &c.stored : nullptr, nullptr);
        EXPECT_EQ(LocalVersion(), c.expected);
    }
}

// The header is found by its class "000", not by its id, for both reading and writing.
TEST_F(FileHeaderTest, FirstHeaderRecordIsUsedWhateverItsId) {
    const int version = 7;
    const FileHeaderTimePoint time{2024, 3, 5, 14, 7, 9};
    MakeHeader("OtherId", &version, &time);
    EXPECT_EQ(LocalVersion(), 7);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), L"2024/03/05 14:07:09");
    EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(m_data, m_ddt, 8));
    EXPECT_EQ(LocalVersion(), 8);
}

TEST_F(FileHeaderTest, HeaderIsFoundOnAConnectionWithScanFilters) {
    const int version = 4;
    MakeHeader("FileHeader", &version, nullptr);
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, false));
    // The header made above has no field 1104, so a scan obeying this filter would pass over it.
    // Positioning has to find it all the same.
    ASSERT_TRUE(tb.setFilter(1104, "=", 1));
    ASSERT_TRUE(PositionFileHeader(&tb, true));
    int stored = 0;
    EXPECT_TRUE(tb.getLong(1200, stored));
    EXPECT_EQ(stored, 4);
    // The filter must go before counting, or it could hide a second header created by mistake.
    ASSERT_TRUE(tb.resetFilters());
    ASSERT_TRUE(tb.fetchFirstMember("000"));
    EXPECT_FALSE(tb.fetchNextMember());
    tb.closeDatabase();
}

TEST_F(FileHeaderTest, TimeBlockIsSixLittleEndianShorts) {
    const FileHeaderTimePoint time{2024, 3, 5, 14, 7, 9};
    // Order is year, month, day, hour, minute, second, two bytes each with the low byte first:
    // 2024 is 0x07E8 and becomes E8 07.
    EXPECT_EQ(time.Encode(), (std::array<std::uint8_t, 12>{0xE8, 0x07, 3, 0, 5, 0, 14, 0, 7, 0, 9, 0}));
    const auto block = time.Encode();
    EXPECT_EQ(FileHeaderTimePoint::Decode(block.data()).Text(), L"2024/03/05 14:07:09");
}

// "YYYY/MM/DD hh:mm:ss"
bool LooksLikeTimeText(const std::wstring& text) {
    // A 0 in the shape accepts any digit and every other character must match exactly. "2024/03/05
    // 14:07:09" passes; "2024-03-05 14:07:09" fails at index 4. Only the form is checked, so month
    // 99 would pass too.
    const std::wstring shape = L"0000/00/00 00:00:00";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == L'0' ? !std::iswdigit(text[i]) : text[i] != shape[i]) return false;
    }
    return true;
}

TEST_F(FileHeaderTest, StampedTimeReadsBack) {
    MakeFileWithoutHeader();
    // The stamp cannot be predicted, so the test checks its form and then that the stored value
    // reads back as the same text.
    const std::wstring stamped = MepTabulaUtil::SetLastUpdateTimePoint(m_data, m_ddt);
    EXPECT_TRUE(LooksLikeTimeText(stamped)) << tesk::StringUtil::ToUtf8(stamped);
    EXPECT_EQ(MepTabulaUtil::GetLastUpdateTimePoint(m_data, m_ddt), stamped);
    // Stamping makes the header but gives it no version.
    EXPECT_EQ(LocalVersion(), 0);
}

TEST_F(FileHeaderTest, WriterThatCannotStoreAnswersFailure) {
    // A definition whose header class lacks both fields: every set is refused.
    const std::wstring ddt = test::WriteTextFile(m_dir, "bare.ddt", "class 000\nfield 1100 short other\n");
    {
        CTabula tb;
        // Creates the file first, so that the setters below get past opening and fail at storing
        // the field.
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, ddt, &tb, true, true));
        tb.closeDatabase();
    }
    EXPECT_FALSE(MepTabulaUtil::SetLocalVersion(m_data, ddt, 3));
    EXPECT_EQ(MepTabulaUtil::SetLastUpdateTimePoint(m_data, ddt), L"");
}

TEST_F(FileHeaderTest, LocalChangesComeFromTheLog) {
    const std::wstring log = LocalChangeStatusPath(m_data);
    // Starts as true so that the false expected below proves the call wrote to it.
    bool changes = true;

    // No log: no changes; and a missing settings file does not hide the log's answer.
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), -1);
    EXPECT_FALSE(changes);

    // Change kind 1 records a creation; the settings file itself still does not exist, hence -1
    // together with true.
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "MTS", L"m1", 1, 1, 2));
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), -1);
    EXPECT_TRUE(changes);

    // Created then removed: the log is empty again.
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "MTS", L"m1", 3, 1, 2));
    // The log file stays on disk after its entry is gone, so the answer has to come from its
    // contents and not from its existence.
    ASSERT_TRUE(std::filesystem::exists(m_dir.File("settings_Status.db")));
    // A header without a version turns the answer from -1 into 0 while the flag stays false.
    MakeHeader("FileHeader", nullptr, nullptr);
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 0);
    EXPECT_FALSE(changes);

    // A log that cannot be read might hold edits: it counts as changes.
    std::ofstream(m_dir.File("settings_Status.db"), std::ios::binary | std::ios::trunc) << "not a record file";
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes), 0);
    EXPECT_TRUE(changes);
}

}  // namespace
