// Deletions of downloaded change data: what each "del" table names goes,
// with the records that belong to it; what it does not name stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MepTabulaSyncAppliers.h"
#include "SyncTestSupport.h"

namespace {

using namespace duvo;
using Json = web::json::value;

// Each test writes records in one Applied call, deletes in a later one, and then compares the ids
// left at AppliedPath. The pairs in SyncApplyCount read as {applied, failed}.
class ApplierDeletionTest : public test::SyncTest {
protected:
    // A failed ASSERT in the lambda leaves only the lambda, and one in Seed leaves only Seed, so
    // the calling test still runs on and shows the damage in its own checks.
    void Seed(const char* classCode, const std::vector<std::wstring>& ids) const {
        ASSERT_TRUE(Applied([&](CTabula& tb) {
            for (const std::wstring& id : ids) {
                ASSERT_TRUE(tb.createRec(classCode, id));
                tb.setWsz(1601, id);
                tb.saveRec();
            }
        }));
    }
    std::vector<std::wstring> Left(const char* classCode) const { return Ids(AppliedPath(), classCode); }
};

TEST_F(ApplierDeletionTest, SystemTypesListedInTheirTable) {
    Seed("SYS", {L"a", L"b"});
    // Only "a" names a seeded pipe record; the other entries hold an id that was never stored, no
    // id, and a number. The duct table is a bare object instead of an array, although "b" does
    // exist.
    const Json del = test::Parse(R"({"PipeSystemType": [{"ID": "a"}, {"ID": "gone"}, {"name": "no id"}, {"ID": 4}],
        "DuctSystemType": {"ID": "b"}})");
    ASSERT_TRUE(Applied([&](CTabula& tb) {
        // Four entries add up to three here: one applied, two failed, and one that lands in
        // neither count.
        EXPECT_EQ(SyncDeletedSystemType(del, &tb, L"PipeSystemType"), (SyncApplyCount{1, 2}));
        EXPECT_EQ(SyncDeletedSystemType(del, &tb, L"DuctSystemType"), (SyncApplyCount{0, 1}));
        // A table name the data lacks, data that is no object, and a null CTabula all give {0, 0}:
        // there was nothing to do, which differs from a failure.
        EXPECT_EQ(SyncDeletedSystemType(del, &tb, L"HVACPipeSystemType"), (SyncApplyCount{0, 0}));
        EXPECT_EQ(SyncDeletedSystemType(test::Parse("[]"), &tb, L"PipeSystemType"), (SyncApplyCount{0, 0}));
        EXPECT_EQ(SyncDeletedSystemType(del, nullptr, L"PipeSystemType"), (SyncApplyCount{0, 0}));
    }));
    // "b" survives because its table was refused as a whole; the id inside the bare object is not
    // acted on.
    EXPECT_EQ(Left("SYS"), std::vector<std::wstring>{L"b"});
    EXPECT_TRUE(m_recorders.AnyContains(L"删除系统类型失败"));
}

TEST_F(ApplierDeletionTest, AMaterialSerieGoesWithItsConnectionSerie) {
    // Both series carry the same elbow rule, yet each gets a connection serie of its own. That is
    // why deleting "with" can take its COS record without touching the one "kept" uses.
    ASSERT_TRUE(Applied([](CTabula& tb) {
        for (const char* id : {"with", "kept"}) {
            const Json row = test::Parse(std::string(R"({"ID": ")") + id + R"(", "name": "n", "connective": 1,
                "Elbow": [{"id": "pe-1", "categoryCode": "c", "FittingPartType": 1}]})");
            ASSERT_TRUE(SyncMaterialSerie(row, &tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing));
        }
        // A serie whose connection serie is missing, and one without any.
        ASSERT_TRUE(tb.createRec("SMS", L"dangling"));
        // 1609 in an SMS record holds the id of its COS record; here it points to none.
        tb.setWsz(1609, L"no-such-cos");
        tb.saveRec();
        ASSERT_TRUE(tb.createRec("SMS", L"alone"));
        tb.saveRec();
    }));
    ASSERT_EQ(Left("COS").size(), 2u);
    // Read before the deletion, so that the COS record left at the end can be matched to this
    // serie by id and not just by number.
    const test::RecordSnapshot kept = Snapshot(AppliedPath(), "SMS", L"kept");
    const std::wstring keptConnection = test::SnapshotText(kept, 1609);

    const Json del = test::Parse(R"({"PipeType": [{"ID": "with"}, {"ID": "dangling"}, {"ID": "alone"},
        {"ID": "never"}, {"ID": null}]})");
    ASSERT_TRUE(Applied([&](CTabula& tb) {
        // The three stored series go, including the dangling one and the one without 1609: a
        // connection serie that cannot be found does not hold up the deletion. Of the last two
        // entries just one counts as failed.
        EXPECT_EQ(SyncDeletedMaterialSerie(del, &tb, L"PipeType"), (SyncApplyCount{3, 1}));
        EXPECT_EQ(SyncDeletedMaterialSerie(del, &tb, L"DuctType"), (SyncApplyCount{0, 0}));
        EXPECT_EQ(SyncDeletedMaterialSerie(test::Parse(R"({"PipeType": 1})"), &tb, L"PipeType"),
                  (SyncApplyCount{0, 1}));
    }));
    EXPECT_EQ(Left("SMS"), std::vector<std::wstring>{L"kept"});
    EXPECT_EQ(Left("COS"), std::vector<std::wstring>{keptConnection});
    EXPECT_TRUE(m_recorders.AnyContains(L"删除管配件组合失败"));
}

TEST_F(ApplierDeletionTest, ConfigTreeNodesByGroup) {
    ASSERT_TRUE(Applied([](CTabula& tb) {
        for (const char* node : {R"({"ID": "mat", "text": "m", "parentID": ""})",
                                 R"({"ID": "pipe", "text": "p", "parentID": "mat", "content": null})"}) {
            ASSERT_TRUE(SyncPipeSizeTableItem(&tb, MEPDiscipline_Plumbing, test::Parse(node)));
        }
        ASSERT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(
            &tb, L"ductSeriesType",
            test::Parse(R"({"ID": "duct", "text": "d", "content": {"shape": 1, "systemPress": 1, "series": "钢"}})")));
        ASSERT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(&tb, L"ductSeriesType",
                                                             test::Parse(R"({"ID": "bare-duct", "text": "d"})")));
        ASSERT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(
            &tb, L"cableTray", test::Parse(R"({"ID": "tray", "text": "t", "content": {"type": 1}})")));
        ASSERT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(&tb, L"pipeFittingGroup",
                                                             test::Parse(R"({"ID": "grp", "text": "g"})")));
    }));
    ASSERT_EQ(Left("MTS").size(), 2u);  // "mat" and the duct's material
    // Group names are matched by exact case. "CableTray" is not the "cableTray" the node was
    // stored under, so that entry counts among the five applied while its record stays.
    const Json del = test::Parse(R"({"ConfigTree": [
        {"ID": "pipe", "groupName": "MaterialSeries", "parentID": "mat"},
        {"ID": "duct", "groupName": "ductSeriesType"},
        {"ID": "bare-duct", "groupName": "ductSeriesType"},
        {"ID": "tray", "groupName": "CableTray"},
        {"ID": "grp", "groupName": "pipeFittingGroup"},
        {"ID": "mat", "groupName": "HVACMaterialSeries"}]})");
    ASSERT_TRUE(Applied([&](CTabula& tb) {
        // The last node has no "parentID": it fails, and "mat" stays.
        EXPECT_EQ(SyncDeletedConfigTreeNodes(del, &tb), (SyncApplyCount{5, 1}));
    }));
    EXPECT_EQ(Left("PSI"), std::vector<std::wstring>{L"tray"});
    // The duct's material went with the duct.
    EXPECT_EQ(Left("MTS"), std::vector<std::wstring>{L"mat"});
    EXPECT_TRUE(Left("MSG").empty());
}

}  // namespace
