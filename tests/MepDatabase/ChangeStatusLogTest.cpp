#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ChangeStatusLog.h"
#include "MepTabulaUtil.h"
#include "RecordStoreFixture.h"
#include "Recorders.h"

namespace {

using namespace duvo;

TEST(ChangeStatusLogPath, StatusGoesBeforeTheLastDotOfTheFileName) {
    struct Case {
        const wchar_t* data;
        const wchar_t* log;
    };
    for (const Case& c : {Case{L"/p/settings.db", L"/p/settings_Status.db"}, Case{L"a.b.db", L"a.b_Status.db"},
                          Case{L"/p/a.v2/settings", L"/p/a.v2/settings_Status"},
                          Case{L"C:\\p.q\\settings.zset", L"C:\\p.q\\settings_Status.zset"},
                          Case{L"C:\\p.q\\settings", L"C:\\p.q\\settings_Status"},
                          Case{L"settings", L"settings_Status"}, Case{L"/p/.db", L"/p/_Status.db"}}) {
        EXPECT_EQ(LocalChangeStatusPath(c.data), c.log);
    }
}

TEST(ChangeStatusLogPath, MergeCopiesFollowTheSameRule) {
    EXPECT_EQ(SettingsFilePathWithSuffix(L"/p/plan.set", L"_temp"), L"/p/plan_temp.set");
    EXPECT_EQ(SettingsFilePathWithSuffix(L"/p/plan.set", L"_Status_temp"), L"/p/plan_Status_temp.set");
    EXPECT_EQ(SettingsFilePathWithSuffix(L"C:\\p.q\\plan", L"_temp"), L"C:\\p.q\\plan_temp");
}

struct LogEntry {
    short status;
    short mepType;
    short discipline;
    bool operator==(const LogEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const std::optional<LogEntry>& e) {
    if (!e) return os << "(no record)";
    return os << "{" << e->status << ", " << e->mepType << ", " << e->discipline << "}";
}

class ChangeStatusLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ddt = test::ProjectDdt();
        m_data = m_dir.WFile("settings.db");
        m_log = m_dir.WFile("settings_Status.db");
    }

    // Puts an entry straight into the log; a null status leaves 1109 out.
    void Seed(std::optional<short> status, short mepType, short discipline) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_log, m_ddt, &tb, true, true));
        ASSERT_TRUE(tb.createRec("SYS", L"s1"));
        if (status) {
            ASSERT_TRUE(tb.setShort(1109, *status));
        }
        ASSERT_TRUE(tb.setShort(1104, mepType));
        ASSERT_TRUE(tb.setShort(1181, discipline));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    std::optional<LogEntry> Entry() {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(m_log, m_ddt, &tb, false, false)) return std::nullopt;
        std::optional<LogEntry> entry;
        if (tb.fetchEqualRec("SYS", L"s1")) {
            LogEntry e{0, 0, 0};
            tb.getShort(1109, e.status);
            tb.getShort(1104, e.mepType);
            tb.getShort(1181, e.discipline);
            entry = e;
        }
        tb.closeDatabase();
        return entry;
    }

    test::TempDir m_dir;
    std::wstring m_ddt;
    std::wstring m_data;
    std::wstring m_log;
};

TEST_F(ChangeStatusLogTest, Transitions) {
    constexpr short kOldType = 1, kOldDiscipline = 2, kNewType = 6, kNewDiscipline = 3;
    const LogEntry oldValues = {0, kOldType, kOldDiscipline};
    auto with = [](short status, LogEntry e) {
        e.status = status;
        return e;
    };
    const LogEntry created = {1, kNewType, kNewDiscipline};
    struct Case {
        std::optional<short> seeded;  // no record when seedRecord is false
        bool seedRecord;
        int status;
        std::optional<LogEntry> expected;
    };
    const Case cases[] = {
        // First change of a setting.
        {std::nullopt, false, 1, created},
        {std::nullopt, false, 2, with(2, created)},
        {std::nullopt, false, 3, with(3, created)},
        // Over a creation.
        {1, true, 1, created},
        {1, true, 2, with(1, oldValues)},
        {1, true, 3, std::nullopt},
        // Over an edit: the cloud holds the setting, a creation stays an edit.
        {2, true, 1, with(2, created)},
        {2, true, 2, with(2, oldValues)},
        {2, true, 3, with(3, created)},
        // Over a removal not uploaded yet: written again, it is an edit of what the cloud holds.
        {3, true, 1, with(2, created)},
        {3, true, 2, with(3, oldValues)},
        {3, true, 3, with(3, oldValues)},
        // Other positive values only give way to a creation.
        {7, true, 1, created},
        {7, true, 2, with(7, oldValues)},
        {7, true, 3, with(7, oldValues)},
        // Not positive, or no status at all: never changed.
        {0, true, 1, with(0, oldValues)},
        {0, true, 3, with(0, oldValues)},
        {-1, true, 1, with(-1, oldValues)},
        {-1, true, 3, with(-1, oldValues)},
        {std::nullopt, true, 1, with(0, oldValues)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "old " << (c.seedRecord ? (c.seeded ? *c.seeded : 0) : -99) << " new "
                                        << c.status);
        std::filesystem::remove(m_dir.File("settings_Status.db"));
        if (c.seedRecord) Seed(c.seeded, kOldType, kOldDiscipline);
        EXPECT_TRUE(
            MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "SYS", L"s1", c.status, kNewType, kNewDiscipline));
        EXPECT_EQ(Entry(), c.expected);
    }
}

TEST_F(ChangeStatusLogTest, SequencesOfChanges) {
    auto write = [&](int status, short type, short discipline) {
        return MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "SYS", L"s1", status, type, discipline);
    };
    // Created and edited stays created; removing it then leaves no trace.
    ASSERT_TRUE(write(1, 1, 2));
    ASSERT_TRUE(write(2, 1, 2));
    EXPECT_EQ(Entry(), (LogEntry{1, 1, 2}));
    ASSERT_TRUE(write(3, 1, 2));
    EXPECT_EQ(Entry(), std::nullopt);
    // Edited then removed: removed, with the type and discipline of the removal.
    ASSERT_TRUE(write(2, 1, 2));
    ASSERT_TRUE(write(3, 2, 1));
    EXPECT_EQ(Entry(), (LogEntry{3, 2, 1}));
    // Other settings do not disturb one another.
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "MTS", L"s1", 1, 1, 2));
    EXPECT_EQ(Entry(), (LogEntry{3, 2, 1}));
    short status = 0;
    EXPECT_TRUE(test::ReadShortField(m_log, m_ddt, "MTS", L"s1", 1109, status));
    EXPECT_EQ(status, 1);
    // The settings file itself is never touched by the log writer.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.db")));
}

TEST_F(ChangeStatusLogTest, StatusOutsideOneToThreeIsRefused) {
    for (int status : {0, 4, -1}) {
        test::RecordingScope rec;
        EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "SYS", L"s1", status, 1, 2));
        ASSERT_EQ(rec.Warnings().size(), 1u);
        EXPECT_EQ(rec.Warnings()[0].function, L"MepTabulaUtil::WriteLocalChangeStatus");
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings_Status.db")));
}

TEST_F(ChangeStatusLogTest, FailuresAreReported) {
    // A record operation that fails inside the log: a class the definition lacks.
    EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "XYZ", L"s1", 1, 1, 2));
    // A log that cannot be opened.
    std::ofstream(m_dir.File("settings_Status.db"), std::ios::binary | std::ios::trunc) << "not a record file";
    EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "SYS", L"s1", 1, 1, 2));
    // No paths.
    EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(L"", m_ddt, "SYS", L"s1", 1, 1, 2));
    EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(m_data, L"", "SYS", L"s1", 1, 1, 2));
}

// A first note killed before its commit leaves an empty log file (and its
// journal); the next note lays the log out in it instead of failing, and so
// does every note after it.
TEST_F(ChangeStatusLogTest, AnEmptyLogLeftByAKilledFirstNoteTakesTheNextNotes) {
    std::ofstream(m_dir.File("settings_Status.db"), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(std::filesystem::exists(m_dir.File("settings_Status.db")));
    EXPECT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(m_data, m_ddt, "SYS", L"s1", 2, 1, 2));
    EXPECT_EQ(Entry(), (LogEntry{2, 1, 2}));
    bool changes = false;
    MepTabulaUtil::GetLocalVersion(m_data, m_ddt, changes);
    EXPECT_TRUE(changes);
}

// A note that fails half way leaves the log as it was: no record without its
// status (which would count as a local change) and no status without its type.
TEST_F(ChangeStatusLogTest, AFailedNoteChangesNothingInTheLog) {
    struct Case {
        const char* name;
        const char* definition;       // the log's classes, each lacking one field the note sets
        std::optional<short> seeded;  // status of an existing "SYS"/"s1" entry
        int status;                   // the note
    };
    const Case cases[] = {
        {"new entry without a status field", "class SYS\nfield 1104 short\nfield 1181 short\n", std::nullopt, 1},
        {"removal without a type field", "class SYS\nfield 1109 short\nfield 1181 short\n", short{2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::wstring ddt = test::WriteTextFile(dir, "log.ddt", c.definition);
        const std::wstring data = dir.WFile("settings.db");
        const std::wstring log = dir.WFile("settings_Status.db");
        if (c.seeded) {
            CTabula tb;
            ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(log, ddt, &tb, true, true));
            ASSERT_TRUE(tb.createRec("SYS", L"s1"));
            ASSERT_TRUE(tb.setShort(1109, *c.seeded));
            ASSERT_TRUE(tb.closeDatabase());
        }
        EXPECT_FALSE(MepTabulaUtil::WriteLocalChangeStatus(data, ddt, "SYS", L"s1", c.status, 1, 2));
        CTabula tb;
        long count = 0;
        if (c.seeded) {
            ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(log, ddt, &tb, false, false));
            ASSERT_TRUE(tb.getNmbOfRecs(count));
            EXPECT_EQ(count, 1);
            ASSERT_TRUE(tb.fetchEqualRec("SYS", L"s1"));
            short status = 0;
            EXPECT_TRUE(tb.getShort(1109, status));
            EXPECT_EQ(status, *c.seeded);
            EXPECT_TRUE(tb.closeDatabase());
        } else {
            // Nothing was ever stored: no log, so no local change.
            EXPECT_FALSE(std::filesystem::exists(dir.File("settings_Status.db")));
            bool changes = true;
            MepTabulaUtil::GetLocalVersion(data, ddt, changes);
            EXPECT_FALSE(changes);
        }
    }
}

}  // namespace
