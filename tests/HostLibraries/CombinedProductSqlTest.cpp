/*
 * Runs the combined-product calls of DuvoComponentSqlUtil against a database file in a temporary
 * directory: insert, read by category code, remove, and the renumbering of component ids inside
 * stored products. The fixture writes two components into c.db before each test, so products and
 * components share one database. Tests store products with InsertCombinedProduct, read them back
 * through the fixture's Read and compare them with freshly built samples. Log messages are
 * recorded for the whole test, which lets the failure tests look for the expected text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CombinedProductSamples.h"
#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoComponentSqlUtil.h"
#include "Recorders.h"
#include "TempDir.h"

using namespace duvo;
using test::AirTerminalProductSample;
using test::ExpectSameProduct;
using test::kAirTerminalCode;
using test::kSpacingCode;
using test::SpacingProductSample;

namespace {

using Ids = std::vector<std::wstring>;
using Products = std::vector<DuvoCombinedProduct>;

// Mixes both kinds of quotes with non-ASCII text, so a quoting mistake or a lossy text conversion
// changes the id and fails the comparison.
const std::wstring kQuotedId = L"组合'1'\"中\"";
// Would end the statement if it ever reached the SQL text.
const std::wstring kInjectionId = L"x'); DROP TABLE CombinedProduct; --";

class CombinedProductDb : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test works on a database that
    // could not be written.
    void SetUp() override {
        ASSERT_TRUE(
            test::WriteComponentDb(m_dir.File("c.db"), {
                                                           {L"设备-1", L"16352020", 1, 11, L"盘管", L"eq-type", {}},
                                                           {L"comp-'1'", L"16302510", 1, 12, L"喷头", L"t", {}},
                                                       }));
    }

    // Starts from an empty list on each call, so the sizes checked by the tests count just what
    // this read delivered. A function with a return value cannot use ASSERT_TRUE; after a failed
    // read the list is still returned and the caller's size check has to stop the test.
    Products Read(const std::wstring& code) const {
        Products products;
        EXPECT_TRUE(DuvoComponentSqlUtil::ReadCombinedProductList(m_db, code, products));
        return products;
    }

    // Must stay declared before m_db: members are initialised in declaration order, and the
    // initialiser of m_db calls m_dir.
    test::TempDir m_dir;
    std::wstring m_db = m_dir.WFile("c.db");
    test::RecordingScope m_rec;
};

}  // namespace

TEST_F(CombinedProductDb, InsertStoresEveryFieldAndReportsTheNewIds) {
    // The old entry shows that the call replaces the content of the output list instead of
    // appending to it.
    Ids created{L"left over"};
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(
        m_db, {SpacingProductSample(kQuotedId), AirTerminalProductSample(L"组合-2")}, created));
    EXPECT_EQ(created, (Ids{kQuotedId, L"组合-2"}));

    const Products spacing = Read(kSpacingCode);
    ASSERT_EQ(spacing.size(), 1u);
    ExpectSameProduct(spacing[0], SpacingProductSample(kQuotedId));
    const Products terminals = Read(kAirTerminalCode);
    ASSERT_EQ(terminals.size(), 1u);
    ExpectSameProduct(terminals[0], AirTerminalProductSample(L"组合-2"));

    // The components of the same database stay as they were.
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(test::SourcePath("data/categories.txt").wstring()));
    tesk::OwnerPtr<IDuvoCategoryInfo> category;
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Get().GetUtils()->FindCategoryByCode(L"16352020", category));
    std::vector<DuvoComponentSqlUtil::ComponentHandle> components;
    // No conditions and no child categories: 设备-1 is the one component written with this code,
    // while comp-'1' has another.
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, category.get(), {}, components, false));
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components[0]->GetId(), L"设备-1");
    // The categories were loaded through a static call and do not belong to the fixture, so they
    // are dropped here before another test runs.
    DuvoCategoryInfoUtilsHandler::Reset();
}

TEST_F(CombinedProductDb, InsertingAStoredIdReplacesItInPlaceAndIsNotReportedAsCreated) {
    Ids created;
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(
        m_db, {SpacingProductSample(L"first"), SpacingProductSample(kQuotedId)}, created));

    // The edit changes a name, drops the last part and empties a text. A replacement that merged
    // old and new data would bring back the dropped part or the old text.
    DuvoCombinedProduct edited = SpacingProductSample(kQuotedId);
    edited.Name = L"改过的";
    edited.List.pop_back();
    edited.List[0].CategoryText2.clear();
    // The same id under another category is another product.
    DuvoCombinedProduct sameIdOtherCategory = AirTerminalProductSample(kQuotedId);
    // Four products go in, but two ids are reported. The edited one replaces a stored product,
    // L"new" is created once and then replaced within the same call, and the quoted id counts as
    // created because its category code differs.
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(
        m_db, {edited, SpacingProductSample(L"new"), sameIdOtherCategory, SpacingProductSample(L"new")}, created));
    EXPECT_EQ(created, (Ids{L"new", kQuotedId}));

    const Products spacing = Read(kSpacingCode);
    ASSERT_EQ(spacing.size(), 3u);
    EXPECT_EQ(spacing[0].ID, L"first");
    // Index 1 is where the product stood before the edit, so replacing must not move it to the end
    // of the read order.
    ExpectSameProduct(spacing[1], edited);
    EXPECT_EQ(spacing[2].ID, L"new");
    ASSERT_EQ(Read(kAirTerminalCode).size(), 1u);
}

TEST_F(CombinedProductDb, AProductWithoutIdOrCodeStoresNothingOfTheCall) {
    // One round clears the id, the other the category code. The valid product comes first in the
    // list, so the empty read afterwards shows that it is not kept when a later one is refused.
    for (bool dropCode : {false, true}) {
        SCOPED_TRACE(dropCode ? "no code" : "no id");
        DuvoCombinedProduct bad = AirTerminalProductSample(L"bad");
        (dropCode ? bad.CategoryStandardCode : bad.ID).clear();
        Ids created{L"left over"};
        EXPECT_FALSE(DuvoComponentSqlUtil::InsertCombinedProduct(m_db, {SpacingProductSample(L"good"), bad}, created));
        EXPECT_TRUE(created.empty());
        EXPECT_TRUE(Read(kSpacingCode).empty());
        EXPECT_TRUE(m_rec.AnyContains(L"组合设备的分类编码或ID为空"));
    }
}

TEST_F(CombinedProductDb, RemoveTakesOnlyTheGivenIdsOfTheGivenCategory) {
    Ids created;
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(
        m_db,
        {SpacingProductSample(kQuotedId), SpacingProductSample(kInjectionId), SpacingProductSample(L"kept"),
         AirTerminalProductSample(kQuotedId)},
        created));
    // Four products are stored, but kQuotedId is used under two categories and is reported once,
    // which leaves three ids.
    ASSERT_EQ(created.size(), 3u);

    // An id without a stored product does not make the removal fail. If the text of kInjectionId
    // ran as a statement, the table would be gone and the reads below would fail.
    EXPECT_TRUE(DuvoComponentSqlUtil::RemoveCombinedProduct(m_db, kSpacingCode, kSpacingCode,
                                                            {kQuotedId, kInjectionId, L"never stored"}));
    const Products spacing = Read(kSpacingCode);
    ASSERT_EQ(spacing.size(), 1u);
    EXPECT_EQ(spacing[0].ID, L"kept");
    // The product with the same id under the other code is still there, complete with its parts:
    // removal matches category code and id together.
    const Products terminals = Read(kAirTerminalCode);
    ASSERT_EQ(terminals.size(), 1u);
    ExpectSameProduct(terminals[0], AirTerminalProductSample(kQuotedId));

    // A removed product that comes back starts without its old parts.
    DuvoCombinedProduct again = SpacingProductSample(kQuotedId);
    // Cut to a single part, so any part left behind by the removal would show up as an extra entry
    // in the comparison.
    again.List.resize(1);
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(m_db, {again}, created));
    EXPECT_EQ(created, Ids{kQuotedId});
    // The product that was added again is read after L"kept", hence back().
    ExpectSameProduct(Read(kSpacingCode).back(), again);
}

TEST_F(CombinedProductDb, RenumberingComponentIdsReachesTheStoredParts) {
    Ids created;
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(m_db, {AirTerminalProductSample(L"p")}, created));
    // The first map renames component ids, the second type ids, each from old to new. The type id
    // of the return air terminal is in neither map and has to stay as it was.
    ASSERT_TRUE(DuvoComponentSqlUtil::UpdateAllComponentId(m_db, {{L"设备-1", L"设备-9"}}, {{L"sa-type", L"sa-new"}}));
    const Products terminals = Read(kAirTerminalCode);
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_EQ(terminals[0].Equipment.ComponentId, L"设备-9");
    EXPECT_EQ(terminals[0].SupplyAirTerminal.ComponentTypeId, L"sa-new");
    EXPECT_EQ(terminals[0].ReturnAirTerminal.ComponentTypeId, L"ra-type");
}

TEST_F(CombinedProductDb, InsertCreatesAMissingDatabaseButRemoveAndReadDoNot) {
    const std::wstring fresh = m_dir.WFile("fresh.db");
    // Remove and read come before the insert, because the insert creates the file and the check
    // that it does not exist would then prove nothing.
    EXPECT_FALSE(DuvoComponentSqlUtil::RemoveCombinedProduct(fresh, L"", kSpacingCode, {L"a"}));
    Products none;
    EXPECT_FALSE(DuvoComponentSqlUtil::ReadCombinedProductList(fresh, kSpacingCode, none));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("fresh.db")));

    Ids created;
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(fresh, {SpacingProductSample(L"a")}, created));
    EXPECT_EQ(created, Ids{L"a"});
    EXPECT_TRUE(DuvoComponentSqlUtil::RemoveCombinedProduct(fresh, L"", kSpacingCode, {L"a"}));
}

TEST_F(CombinedProductDb, AFileThatIsNoDatabaseFailsWithAWarning) {
    std::ofstream(m_dir.File("text.db")) << "not a database, just text that is long enough to be read\n";
    const std::wstring text = m_dir.WFile("text.db");
    // A failed insert must also empty the output list, so that a caller does not take old ids for
    // created ones.
    Ids created{L"left over"};
    EXPECT_FALSE(DuvoComponentSqlUtil::InsertCombinedProduct(text, {SpacingProductSample(L"a")}, created));
    EXPECT_TRUE(created.empty());
    EXPECT_FALSE(DuvoComponentSqlUtil::RemoveCombinedProduct(text, L"", kSpacingCode, {L"a"}));
    EXPECT_TRUE(m_rec.AnyContains(L"构件库操作失败"));
}
