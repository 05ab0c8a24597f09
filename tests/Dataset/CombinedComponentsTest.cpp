// Adding and removing combined products through the dataset: the component
// library's database first, then the cloud, and a word to the user when the cloud
// was not told.
#include <gtest/gtest.h>

// After the test framework: the REST library's macros would clash with its names.
#include <cpprest/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CollaborationProjectSettingForPS.h"
#include "CombinedProductSamples.h"
#include "DuvoComponentSqlUtil.h"
#include "DuvoProject.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "LoopbackHttpServer.h"
#include "RecordTestFixture.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using Ids = std::vector<std::wstring>;
using Products = std::vector<DuvoCombinedProduct>;

// The paths contain the project id that SetUp configures, "proj-1". If the two disagree, the
// scripted answers no longer match the requests.
constexpr char kCreatePath[] = "/api/CreateCombinations/proj-1/16302510";
constexpr char kEditPath[] = "/api/EditCombinations/proj-1/16302510";
constexpr char kRemovePath[] = "/api/RemoveCombinations/proj-1/16302510";
constexpr char kAccepted[] = R"({"code":"10000","data":null})";
// Differs from the accepted answer in the code alone, so the sender has to look into the body to
// notice the refusal.
constexpr char kRefused[] = R"({"code":"10003","data":null})";

// SetUp scripts all three paths to accept, so a test only has to script the one it wants refused.
// Results are checked on two sides: what the local database holds and what the server recorded.
class CombinedComponentsTest : public RecordTest {
protected:
    void SetUp() override {
        DuvoUserSessionUtils::SetSignedInUser(L"user-1", L"token-1");
        DuvoVersionUtils::SetProductVersion(L"2.4.0");
        CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, L"proj-1", L"ds-1"});
        m_dataset = DuvoDataset::Create(DataPath(), m_dir.WFile("component.db"), m_combinedDb, m_dir.WFile("binary"));
        // A fatal failure in SetUp makes gtest skip the test body, which dereferences the dataset
        // without checking it.
        ASSERT_TRUE(m_dataset);
        for (const char* path : {kCreatePath, kEditPath, kRemovePath})
            m_server.AnswerPath(path, ScriptedResponse::Json(kAccepted));
    }
    void TearDown() override { CollaborationProjectSettingForPS::Unconfigure(); }

    // Reads the database directly and not through the dataset, so the check does not depend on the
    // code under test. The result of the read is not looked at; callers judge by the list alone.
    Products Stored() const {
        Products products;
        DuvoComponentSqlUtil::ReadCombinedProductList(m_combinedDb, kSpacingCode, products);
        return products;
    }
    static Ids IdsOf(const Products& products) {
        Ids ids;
        for (const auto& product : products) ids.push_back(product.ID);
        return ids;
    }
    // The "ID" of each row (or wrapped row) a request carried.
    static Ids SentRowIds(const RecordedRequest& request) {
        // Accepts rows with the product fields at the top level as well as rows that hold them
        // under "data", so one helper serves both the create and the edit request. A missing
        // "rows" or "ID" makes at() throw, which gtest reports as a failure.
        Ids ids;
        const web::json::value body = web::json::value::parse(request.body);
        for (const auto& row : body.at("rows").as_array()) {
            const web::json::value& data = row.has_field("data") ? row.at("data") : row;
            ids.push_back(tesk::StringUtil::FromUtf8(data.at("ID").as_string()));
        }
        return ids;
    }
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& request : m_server.Requests()) targets.push_back(request.target);
        return targets;
    }
    // Keeps the notifications of type 2, the type the failure messages carry, so that other
    // messages to the user do not upset the counts.
    std::vector<tesk::Notification> FailureNotifications() const {
        std::vector<tesk::Notification> failures;
        for (const auto& notification : m_recorders.Notifications())
            if (notification.type == 2) failures.push_back(notification);
        return failures;
    }

    LoopbackHttpServer m_server;
    // Initialised from m_dir, which belongs to the base class and so already exists at this point.
    std::wstring m_combinedDb = m_dir.WFile("combined.db");
    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

TEST_F(CombinedComponentsTest, NewProductsGoToTheCreatedListAndStoredOnesToTheEditedList) {
    Ids created;
    // Puts one product in the database beforehand without the dataset, so nothing is sent for it.
    // The single quotes in its id would break an SQL text that did not escape them; the double
    // quotes in a new id below do the same for JSON.
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(m_combinedDb, {SpacingProductSample(L"旧'1'")}, created));

    // Same id, new name: the id decides that the product counts as stored, and the changed name
    // shows that the row was really updated.
    DuvoCombinedProduct edited = SpacingProductSample(L"旧'1'");
    edited.Name = L"改名";
    EXPECT_TRUE(m_dataset->AddCombinedComponents(
        kSpacingCode, {SpacingProductSample(L"新\"1\""), edited, SpacingProductSample(L"新2")}));

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, kCreatePath);
    EXPECT_EQ(SentRowIds(requests[0]), (Ids{L"新\"1\"", L"新2"}));
    EXPECT_EQ(requests[1].target, kEditPath);
    EXPECT_EQ(SentRowIds(requests[1]), Ids{L"旧'1'"});
    const Products stored = Stored();
    // The edited product keeps its place in front, and the new ones follow in the order they were
    // passed.
    EXPECT_EQ(IdsOf(stored), (Ids{L"旧'1'", L"新\"1\"", L"新2"}));
    ExpectSameProduct(stored[0], edited);
    EXPECT_TRUE(m_recorders.Notifications().empty());
}

TEST_F(CombinedComponentsTest, OnlyTheListThatHasProductsIsSent) {
    EXPECT_TRUE(m_dataset->AddCombinedComponents(kSpacingCode, {SpacingProductSample(L"a")}));
    EXPECT_EQ(Targets(), std::vector<std::string>{kCreatePath});
    m_server.ClearRequests();
    // The call above stored "a", so the very same product now goes to the edit path, and no empty
    // create request goes with it.
    EXPECT_TRUE(m_dataset->AddCombinedComponents(kSpacingCode, {SpacingProductSample(L"a")}));
    EXPECT_EQ(Targets(), std::vector<std::string>{kEditPath});
}

TEST_F(CombinedComponentsTest, AnyFailedSendAnswersFalseAndTellsTheUser) {
    struct Case {
        const char* refusedPath;
        bool storedBefore;  // "a" is stored already: it is sent as edited
    };
    // In the last case "a" is stored and goes to the accepted edit path, while the new "b" goes to
    // the refused create path. One refusal is enough for false, even though the other send
    // succeeded.
    for (const Case& c : {Case{kCreatePath, false}, Case{kEditPath, true}, Case{kCreatePath, true}}) {
        SCOPED_TRACE(std::string(c.refusedPath) + (c.storedBefore ? " with a stored product" : ""));
        // Starts each case with no database, or products left by the previous case would count as
        // stored and take the edit path.
        std::filesystem::remove(m_dir.File("combined.db"));
        Ids created;
        if (c.storedBefore) {
            ASSERT_TRUE(
                DuvoComponentSqlUtil::InsertCombinedProduct(m_combinedDb, {SpacingProductSample(L"a")}, created));
        }
        // Both paths are scripted again on every round, because the refusal of the previous case
        // would otherwise stay in force.
        for (const char* path : {kCreatePath, kEditPath})
            m_server.AnswerPath(path,
                                ScriptedResponse::Json(std::string(path) == c.refusedPath ? kRefused : kAccepted));
        m_recorders.Clear();
        m_server.ClearRequests();

        const Products products = c.storedBefore ? Products{SpacingProductSample(L"a"), SpacingProductSample(L"b")}
                                                 : Products{SpacingProductSample(L"a")};
        EXPECT_FALSE(m_dataset->AddCombinedComponents(kSpacingCode, products));
        // The other send is still made, and the local library keeps the products.
        EXPECT_EQ(m_server.RequestCount(), c.storedBefore ? 2u : 1u);
        EXPECT_EQ(IdsOf(Stored()), IdsOf(products));
        const auto failures = FailureNotifications();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].text, L"组合设备已保存到本地，但上传到云端失败！");
    }
}

TEST_F(CombinedComponentsTest, AFailingDatabaseSendsNothing) {
    // A folder at this path cannot be opened as a database, which makes both the add and the
    // removal fail at the local step, before the cloud is involved.
    std::filesystem::create_directories(m_dir.File("combined.db"));  // a folder where the database should be
    EXPECT_FALSE(m_dataset->AddCombinedComponents(kSpacingCode, {SpacingProductSample(L"a")}));
    EXPECT_FALSE(m_dataset->RemoveCombinedComponents(kSpacingCode, kSpacingCode, {L"a"}));
    // A product the library refuses stores and sends nothing either.
    std::filesystem::remove(m_dir.File("combined.db"));
    DuvoCombinedProduct noId = SpacingProductSample(L"");
    // "b" is valid and comes first, yet it must not be stored either: one product without an id
    // rejects the whole list.
    EXPECT_FALSE(m_dataset->AddCombinedComponents(kSpacingCode, {SpacingProductSample(L"b"), noId}));
    EXPECT_TRUE(Stored().empty());

    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_FALSE(m_recorders.Warnings().empty());
}

TEST_F(CombinedComponentsTest, RemovalDropsTheLocalProductsAndTellsTheCloud) {
    Ids created;
    ASSERT_TRUE(DuvoComponentSqlUtil::InsertCombinedProduct(
        m_combinedDb, {SpacingProductSample(L"a'1'"), SpacingProductSample(L"b"), SpacingProductSample(L"留")},
        created));
    EXPECT_TRUE(m_dataset->RemoveCombinedComponents(kSpacingCode, kSpacingCode, {L"a'1'", L"b"}));
    EXPECT_EQ(IdsOf(Stored()), Ids{L"留"});
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, kRemovePath);
    // Compares parsed values, so spacing in the request does not matter, but the order of the ids
    // does.
    EXPECT_EQ(web::json::value::parse(requests[0].body), web::json::value::parse(R"({"ids":["a'1'","b"]})"));
    EXPECT_TRUE(m_recorders.Notifications().empty());

    m_server.AnswerPath(kRemovePath, ScriptedResponse::Json(kRefused));
    // A refused removal is not rolled back: the call answers false and the user is told, but the
    // local product stays deleted.
    EXPECT_FALSE(m_dataset->RemoveCombinedComponents(kSpacingCode, kSpacingCode, {L"留"}));
    EXPECT_TRUE(Stored().empty());
    const auto failures = FailureNotifications();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].text, L"组合设备已从本地删除，但从云端删除失败！");
}

// Covers an empty product list, an empty code, a code without a cloud table and an empty id list.
// All answer false without a notification, and the missing database file shows that the arguments
// are checked before it is opened.
TEST_F(CombinedComponentsTest, NothingToDoTouchesNeitherTheDatabaseNorTheCloud) {
    EXPECT_FALSE(m_dataset->AddCombinedComponents(kSpacingCode, {}));
    EXPECT_FALSE(m_dataset->AddCombinedComponents(L"", {SpacingProductSample(L"a")}));
    // No cloud table takes this code, so the product would never leave this computer.
    EXPECT_FALSE(m_dataset->AddCombinedComponents(L"16352000", {SpacingProductSample(L"a")}));
    EXPECT_FALSE(m_dataset->RemoveCombinedComponents(L"", kSpacingCode, {}));
    EXPECT_FALSE(m_dataset->RemoveCombinedComponents(L"", L"16352000", {L"a"}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("combined.db")));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recorders.Notifications().empty());
}

}  // namespace
}  // namespace duvo::test
