// Member scans: filters, the scan cursor, jumps to other records and back,
// and changes made while a scan runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TabkitTestUtil.h"

using namespace tabkit_test;

namespace {

// The marker for "no current record" cannot be confused with an id created in this file.
std::wstring currentId(CTabula& tb) {
    CWsz id;
    return tb.getObjId(id) ? id.str() : L"<none>";
}

// The numbers are not padded, so as text "a10" sorts before "a2". A scan ordered by id would
// therefore differ from one in creation order, and the tests would notice.
std::wstring aId(int i) {
    return L"a" + std::to_wstring(i);
}
std::wstring bId(int i) {
    return L"b" + std::to_wstring(i);
}

// Twelve AAA records (kind i % 3, discipline 1 + i % 2, referencing BBB i % 4)
// and four BBB records.
void fill(CTabula& tb) {
    // The BBB records come first, so that each reference made below names an existing record. For
    // example, AAA record 5 gets kind 2, discipline 2 and a reference to "b1".
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(tb.createRec("BBB", bId(i)));
        ASSERT_TRUE(tb.setWsz(F_NAME, L"B name " + std::to_wstring(i)));
        ASSERT_TRUE(tb.saveRec());
    }
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(tb.createRec("AAA", aId(i)));
        ASSERT_TRUE(tb.setShort(F_KIND, static_cast<short>(i % 3)));
        ASSERT_TRUE(tb.setShort(F_DISC, static_cast<short>(1 + i % 2)));
        ASSERT_TRUE(tb.setWsz(F_NAME, L"name " + std::to_wstring(i)));
        ASSERT_TRUE(tb.setWsz(F_REF, bId(i % 4)));
        ASSERT_TRUE(tb.saveRec());
    }
}

// Runs under whatever filters are set at the time and changes none of them. Afterwards the scan
// stands at its end.
std::vector<std::wstring> scanAll(CTabula& tb, const char* cls) {
    std::vector<std::wstring> ids;
    for (bool ok = tb.fetchFirstMember(cls); ok; ok = tb.fetchNextMember()) ids.push_back(currentId(tb));
    return ids;
}

// The session stays open for the whole test and is not closed by the fixture, so its records are
// never committed. Members are destroyed in reverse order, which ends the session before the
// fixture object that supplied its file goes away.
class TabulaScan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openLocked(tb, fx, fx.file("scan.db"), true, true));
        fill(tb);
    }
    Fixture fx;
    CTabula tb;
};

}  // namespace

TEST_F(TabulaScan, VisitsEveryRecordOfTheClassInCreationOrder) {
    std::vector<std::wstring> want;
    for (int i = 0; i < 12; ++i) want.push_back(aId(i));
    EXPECT_EQ(scanAll(tb, "AAA"), want);
    EXPECT_EQ(scanAll(tb, "BBB").size(), 4u);
    // Asking again at the end must fail again and not start over from the first record.
    EXPECT_FALSE(tb.fetchNextMember());  // stays at the end
    EXPECT_EQ(tb.getLastError(), TB_ERR_END_OF_SCAN);
    long n = 0;
    ASSERT_TRUE(tb.getNmbOfRecs(n));
    EXPECT_EQ(n, 16);  // every class
}

TEST_F(TabulaScan, FiltersMatchEveryConditionAndPersistUntilReset) {
    ASSERT_TRUE(tb.resetFilters());
    ASSERT_TRUE(tb.setFilter(F_KIND, "=", static_cast<short>(1)));
    EXPECT_EQ(scanAll(tb, "AAA"), (std::vector<std::wstring>{aId(1), aId(4), aId(7), aId(10)}));
    // Conditions add up. Kind 1 gives records 1, 4, 7 and 10; discipline 2 belongs to the odd
    // numbers, which leaves 1 and 7.
    ASSERT_TRUE(tb.setFilter(F_DISC, "=", 2));
    EXPECT_EQ(scanAll(tb, "AAA"), (std::vector<std::wstring>{aId(1), aId(7)}));
    // Still set for the next scan; they leave positioning by id alone.
    EXPECT_TRUE(tb.fetchEqualRec("AAA", aId(0)));
    // "a0" has kind 0 and discipline 1, so it fails both conditions, yet fetching it or asking for
    // it by id still works.
    EXPECT_TRUE(tb.existRec("AAA", aId(0)));
    EXPECT_EQ(scanAll(tb, "AAA"), (std::vector<std::wstring>{aId(1), aId(7)}));
    ASSERT_TRUE(tb.resetFilters());
    ASSERT_TRUE(tb.setFilter(F_NAME, "=", L"name 5"));
    EXPECT_EQ(scanAll(tb, "AAA"), (std::vector<std::wstring>{aId(5)}));
    ASSERT_TRUE(tb.resetFilters());
    ASSERT_TRUE(tb.setFilter(F_NAME, "=", CWsz(L"B name 2")));
    EXPECT_EQ(scanAll(tb, "BBB"), (std::vector<std::wstring>{bId(2)}));
    ASSERT_TRUE(tb.resetFilters());
    EXPECT_EQ(scanAll(tb, "AAA").size(), 12u);
    // An operator that is not supported is refused when the filter is set, not later during a
    // scan.
    EXPECT_FALSE(tb.setFilter(F_KIND, ">", 1));
    EXPECT_EQ(tb.getLastError(), TB_ERR_INVALID_ARGUMENT);
    // A filter on a field that the records lack passes nothing.
    ASSERT_TRUE(tb.setFilter(F_TYPE, "=", 0));
    EXPECT_TRUE(scanAll(tb, "AAA").empty());
}

// Discipline 1 selects the even numbers, so the references alternate between "b0" and "b2". Each
// step leaves the class, fails one lookup, returns and sets the filter anew; none of this may
// restart the scan or lose its place.
TEST_F(TabulaScan, JumpsToReferencedRecordsAndBackContinueTheScan) {
    ASSERT_TRUE(tb.setFilter(F_DISC, "=", 1));
    std::vector<std::wstring> seen, names;
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        const std::wstring self = currentId(tb);
        seen.push_back(self);
        CWsz ref;
        ASSERT_TRUE(tb.getWsz(F_REF, ref, 1));
        ASSERT_TRUE(tb.fetchEqualRec("BBB", ref));
        CWsz name;
        ASSERT_TRUE(tb.getWsz(F_NAME, name, 1));
        names.push_back(name.str());
        EXPECT_FALSE(tb.fetchEqualRec("BBB", L"missing"));
        // Returning to the record the scan stood on leaves its place unchanged, so the next step
        // goes on with the following match.
        ASSERT_TRUE(tb.fetchEqualRec("AAA", self));  // back
        // Callers set the filters again after their jump; that is harmless.
        ASSERT_TRUE(tb.resetFilters());
        ASSERT_TRUE(tb.setFilter(F_DISC, "=", 1));
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{aId(0), aId(2), aId(4), aId(6), aId(8), aId(10)}));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B name 0", L"B name 2", L"B name 0", L"B name 2", L"B name 0",
                                                L"B name 2"}));
}

TEST_F(TabulaScan, AJumpWithoutReturningGoesOnAfterTheLastScannedRecord) {
    ASSERT_TRUE(tb.fetchFirstMember("AAA"));
    ASSERT_TRUE(tb.fetchNextMember());
    EXPECT_EQ(currentId(tb), aId(1));
    // The current record is now in another class, but the scan keeps its own place after "a1" and
    // so continues with "a2".
    ASSERT_TRUE(tb.fetchEqualRec("BBB", bId(3)));
    ASSERT_TRUE(tb.fetchNextMember());
    EXPECT_EQ(currentId(tb), aId(2));
    // Positioning on another record of the scanned class moves the scan there.
    ASSERT_TRUE(tb.fetchEqualRec("AAA", aId(8)));
    // The fetch of "a8" changed the scan's place as well, because it is in the scanned class;
    // records 2 to 7 are passed over.
    ASSERT_TRUE(tb.fetchNextMember());
    EXPECT_EQ(currentId(tb), aId(9));
}

TEST_F(TabulaScan, SavesDuringAScanNeitherSkipNorRepeat) {
    std::vector<std::wstring> seen;
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        seen.push_back(currentId(tb));
        // The value is the number of records visited so far, so record i ends up with i + 1. The
        // loop at the end uses this to show that each was visited once and in order.
        ASSERT_TRUE(tb.setLong(F_LONG, static_cast<long>(seen.size())));
        ASSERT_TRUE(tb.saveRec());
        // Edit another record (ahead of the scan) through an upsert.
        ASSERT_TRUE(tb.existRec("BBB", bId(1)));
        // Saves a record of another class in the middle of the scan, so the return to the scanned
        // record below is part of what is tested.
        ASSERT_TRUE(tb.fetchEqualRec("BBB", bId(1)));
        ASSERT_TRUE(tb.setLong(F_KIND, static_cast<long>(seen.size())));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.fetchEqualRec("AAA", seen.back()));
    }
    ASSERT_EQ(seen.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], aId(i));
        ASSERT_TRUE(tb.fetchEqualRec("AAA", aId(i)));
        int v = 0;
        EXPECT_TRUE(tb.getLong(F_LONG, v));
        EXPECT_EQ(v, i + 1);
    }
}

TEST_F(TabulaScan, CreatesDuringAScanNeitherSkipNorRepeatTheOthers) {
    std::map<std::wstring, int> visits;
    int created = 0;
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        const std::wstring self = currentId(tb);
        ++visits[self];
        // New records are appended, so the scan reaches them after the first twelve. Creating
        // nothing for them is what lets the loop end: 12 visits create 12 records, and 24 remain.
        if (self.rfind(L"new", 0) == 0) continue;
        // The new record becomes current; the scan still goes on after "self".
        ASSERT_TRUE(tb.createRec("AAA", L"new" + std::to_wstring(created++)));
        ASSERT_TRUE(tb.setShort(F_KIND, 9));
        ASSERT_TRUE(tb.saveRec());
        // This leaves a BBB record current at the end of the step, so the scan has to continue
        // from its own place and not from the current record.
        ASSERT_TRUE(tb.createRec("BBB", L"newB" + std::to_wstring(created)));
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(visits[aId(i)], 1) << i;
    for (const auto& v : visits) EXPECT_EQ(v.second, 1);
    EXPECT_EQ(created, 12);
    EXPECT_EQ(scanAll(tb, "AAA").size(), 24u);
}

TEST_F(TabulaScan, DeletesDuringAScanNeitherSkipNorRepeatTheOthers) {
    std::vector<std::wstring> seen;
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        const std::wstring self = currentId(tb);
        seen.push_back(self);
        if (self == aId(2)) {
            // The scan stands on the record being deleted and must still find "a3" next. "a5"
            // disappears before it is reached, while "a0" was already visited: 11 visits in total
            // and 9 records left.
            ASSERT_TRUE(tb.deleteRec("AAA", self));    // the current one
            ASSERT_TRUE(tb.deleteRec("AAA", aId(5)));  // one ahead
            ASSERT_TRUE(tb.deleteRec("AAA", aId(0)));  // one behind
        }
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{aId(0), aId(1), aId(2), aId(3), aId(4), aId(6), aId(7), aId(8), aId(9),
                                               aId(10), aId(11)}));
    EXPECT_EQ(scanAll(tb, "AAA").size(), 9u);
}

// The inner session joins the scanning one, as both run on the same thread. It changes "a11",
// which lies ahead until the last step, and adds BBB records; the scan must still visit its
// twelve.
TEST_F(TabulaScan, ANestedSessionWritingDuringTheScanDoesNotDisturbIt) {
    std::vector<std::wstring> seen;
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        seen.push_back(currentId(tb));
        CTabula inner;
        ASSERT_TRUE(openLocked(inner, fx, fx.file("scan.db"), true, true));
        ASSERT_TRUE(inner.fetchEqualRec("AAA", aId(11)));
        ASSERT_TRUE(inner.setLong(F_LONG, static_cast<long>(seen.size())));
        ASSERT_TRUE(inner.saveRec());
        ASSERT_TRUE(inner.createRec("BBB", L"inner" + std::to_wstring(seen.size())));
        ASSERT_TRUE(inner.closeDatabase());
    }
    ASSERT_EQ(seen.size(), 12u);
    ASSERT_TRUE(tb.fetchEqualRec("AAA", aId(11)));
    int v = 0;
    EXPECT_TRUE(tb.getLong(F_LONG, v));
    // The inner session wrote the number of the current step each time, so the last step leaves
    // 12. The scanning session must read that value and not one it had fetched earlier.
    EXPECT_EQ(v, 12);
}

TEST_F(TabulaScan, LargeScansReadAheadAndStillSeeChanges) {
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(tb.createRec("BBB", L"bulk" + std::to_wstring(i)));
        ASSERT_TRUE(tb.setLong(F_KIND, i));
        ASSERT_TRUE(tb.saveRec());
    }
    // The value is stored with setLong and filtered as an int. The four BBB records from the
    // fixture have no such field, so "bulk1500" alone matches.
    ASSERT_TRUE(tb.setFilter(F_KIND, "=", 1500));
    EXPECT_EQ(scanAll(tb, "BBB"), (std::vector<std::wstring>{L"bulk1500"}));
    ASSERT_TRUE(tb.resetFilters());
    int n = 0;
    for (bool ok = tb.fetchFirstMember("BBB"); ok; ok = tb.fetchNextMember()) {
        ++n;
        // The scan begins with the four fixture records, so step 2000 stands on "bulk1995".
        if (n == 2000) {
            ASSERT_TRUE(tb.deleteRec("BBB", L"bulk2500"));
            // Records that may have been read ahead must be dropped here. The scan goes on with
            // "bulk2601", which leaves 399 more steps and a total of 2399.
            ASSERT_TRUE(tb.fetchEqualRec("BBB", L"bulk2600"));  // moves the scan there
        }
    }
    EXPECT_EQ(n, 2000 + 399);  // bulk2601 .. bulk2999
}
