// The combined-product sends against the loopback service.
#include <functional>
#include <string>
#include <vector>

#include "CloudTestFixture.h"
#include "CombinedProductSamples.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo::test {
namespace {

using Send = std::function<bool(DuvoProjectSettingHttpUtility&)>;
using Products = std::vector<DuvoCombinedProduct>;

// Takes the product by value, so clearing the list changes a copy and the sample passed in keeps
// its parts. It supplies the second row of kSpacingRows, where "List" must still be present as an
// empty array.
DuvoCombinedProduct WithoutParts(DuvoCombinedProduct product) {
    product.List.clear();
    return product;
}

// The rows as the service must see them: no category texts, no null row, the
// spacing form without terminals and the air-terminal form without a list.
constexpr char kSpacingRows[] = R"([
  {"ID":"组合'1'","Name":"喷头 \"A\" 组\\1","Spacing":3600,
   "List":[{"CategoryStandardCode":"16302510","ComponentId":"comp-'1'","ComponentTypeId":"type-\"1\""},
           {"CategoryStandardCode":"99999999","ComponentId":"构件二\n号","ComponentTypeId":"类型二"}]},
  {"ID":"空","Name":"喷头 \"A\" 组\\1","Spacing":3600,"List":[]}])";
// The whole row has 19 members, the count the edited-rows test checks again. The two distances
// test number formatting: 0.30000000000000004 needs 17 significant digits, and cutting it to 15
// would give 0.3, a different double. The negative exponent in -2.5e-7 covers very small values.
constexpr char kAirTerminalRow[] = R"(
  {"ID":"风-1","Name":"盘管 'FCU-1'",
   "EquipmentComponentId":"设备-1","EquipmentComponentTypeId":"eq-type","EquipmentCategoryStandardCode":"16352020",
   "SupplyAirTerminalComponentId":"送风口\"1\"","SupplyAirTerminalComponentTypeId":"sa-type",
   "AirTerminalCategoryStandardCode":"16353510",
   "ReturnAirTerminalComponentId":"回风口","ReturnAirTerminalComponentTypeId":"ra-type",
   "SupplySystemTypeId":"送风系统","SupplyAirTerminalDist1":0.30000000000000004,"SupplyAirTerminalDist2":-2.5e-7,
   "SupplyAirTerminalNumber":4,"SupplyDuctTypeId":"duct-1","SupplyHoseLength":1.25,
   "ReturnSystemTypeId":"回风系统","ReturnDuctTypeId":"duct-2","ReturnHoseLength":0.75})";

// One entry drives both the success test and the failure test, so a send added to the table is
// checked for its request and for its reports.
struct CombinationSend {
    const char* name;
    // Wraps a generic lambda, which lets sends with different argument lists share one table and
    // run later on whichever client the test passes in.
    Send send;
    // The path ends with the project id and then the category code.
    std::string target;
    std::string body;
    // The full warning text expected when the connection drops: the path followed by the failure
    // word, without host or project name.
    std::wstring failedPath;
};

// The three bodies differ in form. Created rows stand directly in "rows", edited rows are each
// wrapped as {"id", "data"}, and a removal carries "ids" alone, with no "duvo_version".
std::vector<CombinationSend> CombinationSends() {
    return {
        {"created",
         [](auto& c) {
             // The second product has no parts and must still arrive as a row of its own.
             return c.SendCreatedCombinationList(
                 kSpacingCode, {SpacingProductSample(L"组合'1'"), WithoutParts(SpacingProductSample(L"空"))});
         },
         "/api/CreateCombinations/proj-1/16302510",
         std::string(R"({"duvo_version":"2.4.0","rows":)") + kSpacingRows + "}",
         L"/api/CreateCombinations/proj-1/16302510 失败"},
        {"edited",
         [](auto& c) { return c.SendEditedCombinationList(kAirTerminalCode, {AirTerminalProductSample(L"风-1")}); },
         "/api/EditCombinations/proj-1/16352030",
         std::string(R"({"duvo_version":"2.4.0","rows":[{"id":"风-1","data":)") + kAirTerminalRow + "}]}",
         L"/api/EditCombinations/proj-1/16352030 失败"},
        {"removed",
         [](auto& c) {
             // The category code goes into the path only; the ids go into the body as plain
             // strings, quotes included.
             return c.SendRemovedCombinationList(L"16353515", {L"组合'1'", L"b"});
         },
         "/api/RemoveCombinations/proj-1/16353515", R"({"ids":["组合'1'","b"]})",
         L"/api/RemoveCombinations/proj-1/16353515 失败"},
    };
}

// Data is null in each scripted answer, so the code "10000" alone has to make a send succeed.
TEST_F(CloudClientTest, EachCombinationSendPostsItsPathHeadersAndBody) {
    for (const auto& c : CombinationSends()) {
        SCOPED_TRACE(c.name);
        // Drops the request of the previous pass; otherwise the check for a single request would
        // find two from the second entry on.
        m_server.ClearRequests();
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
        EXPECT_TRUE(c.send(Client()));
        ExpectOnlySendPosted(c.target, c.body);
    }
    // Nothing clears the recording inside the loop, so these two checks cover all three sends
    // together.
    EXPECT_TRUE(m_recording.Warnings().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
}

// Tells two failures apart. A refusal that arrives properly leaves one log line, while a dropped
// connection adds a warning that names the path.
TEST_F(CloudClientTest, CombinationSendFailuresAnswerFalseWithTheSendReports) {
    for (const auto& c : CombinationSends()) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole list below, so lines from the previous entry must be gone
        // first.
        m_recording.Clear();
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10003", "{}")));
        EXPECT_FALSE(c.send(Client()));
        EXPECT_TRUE(m_recording.Warnings().empty());
        EXPECT_EQ(m_recording.LogLines(), std::vector<std::wstring>{L"发送失败!"});

        m_recording.Clear();
        m_server.Enqueue(ScriptedResponse::Dropped());
        EXPECT_FALSE(c.send(Client()));
        // The path is the only thing that tells the three sends apart here, since the log line is
        // the same for each.
        EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>{c.failedPath});
        EXPECT_EQ(m_recording.LogLines(), std::vector<std::wstring>{L"发送失败!"});
        // Unlike the patch upload, these sends do not notify the user even when the connection is
        // lost.
        EXPECT_TRUE(m_recording.Notifications().empty());
    }
}

// Refusals happen before any request and leave no warning or log line, so the false result is the
// caller's only sign.
TEST_F(CloudClientTest, CombinationSendsRefuseWhatTheServiceCouldNotStore) {
    // The lambdas below capture this list by reference, so it has to outlive the loop that calls
    // them.
    const Products one{SpacingProductSample(L"a")};
    const std::pair<const char*, Send> cases[] = {
        {"created: no products", [](auto& c) { return c.SendCreatedCombinationList(kSpacingCode, {}); }},
        {"edited: no products", [](auto& c) { return c.SendEditedCombinationList(kSpacingCode, {}); }},
        {"removed: no ids", [](auto& c) { return c.SendRemovedCombinationList(kSpacingCode, {}); }},
        // Another code has no cloud table; its rows would all be null.
        {"created: other code", [&](auto& c) { return c.SendCreatedCombinationList(L"16352000", one); }},
        {"edited: other code", [&](auto& c) { return c.SendEditedCombinationList(L"16352000", one); }},
        {"removed: other code", [](auto& c) { return c.SendRemovedCombinationList(L"16352000", {L"a"}); }},
        {"created: empty code", [&](auto& c) { return c.SendCreatedCombinationList(L"", one); }},
        {"removed: empty code", [](auto& c) { return c.SendRemovedCombinationList(L"", {L"a"}); }},
    };
    for (const auto& [name, send] : cases) {
        SCOPED_TRACE(name);
        // No answer is queued for these calls, as none of them may reach the service. The request
        // count is checked once at the end.
        EXPECT_FALSE(send(Client()));
    }
    // No working project: nothing to send to.
    CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, L"", L"ds-1"});
    // Code, products and ids are valid in these three calls, which leaves the empty project id as
    // the only reason to refuse.
    EXPECT_FALSE(Client().SendCreatedCombinationList(kSpacingCode, one));
    EXPECT_FALSE(Client().SendEditedCombinationList(kSpacingCode, one));
    EXPECT_FALSE(Client().SendRemovedCombinationList(kSpacingCode, {L"a"}));

    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recording.Warnings().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
}

// Missing settings are reported, unlike an empty project id inside existing settings, which is
// refused silently.
TEST_F(CloudClientTest, CombinationSendsWithoutCollaborationSettingsWarnAndMakeNoRequest) {
    CollaborationProjectSettingForPS::Unconfigure();
    const std::wstring noHost = L"CollaborationProjectSettingForPS为空";
    EXPECT_FALSE(Client().SendCreatedCombinationList(kSpacingCode, {SpacingProductSample(L"a")}));
    EXPECT_FALSE(Client().SendEditedCombinationList(kSpacingCode, {SpacingProductSample(L"a")}));
    // The removal asks for the project before the host.
    EXPECT_FALSE(Client().SendRemovedCombinationList(kSpacingCode, {L"a"}));
    // Created and edited sends warn twice each, host first and then project; the removal stops at
    // the project and warns once. That gives 2 + 2 + 1 = 5 messages, and their order is part of
    // the check.
    EXPECT_EQ(m_recording.WarningMessages(),
              (std::vector<std::wstring>{noHost, L"pSettings为空", noHost, L"pSettings为空", L"pSettings为空"}));
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CloudClientTest, CombinationPathPartsStayOneSegmentEach) {
    // The project id holds a slash, a space and a non-ASCII character, each of which would break
    // the path if it went in as it is.
    CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, L"a/b 项", L"ds-1"});
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    EXPECT_TRUE(Client().SendRemovedCombinationList(kSpacingCode, {L"x"}));
    // The slash becomes %2F, so the project id stays one segment. The space becomes %20, and the
    // last character becomes its three UTF-8 bytes, %E9%A1%B9.
    EXPECT_EQ(OnlyRequest().target, "/api/RemoveCombinations/a%2Fb%20%E9%A1%B9/16302510");
}

TEST(CombinationRows, EditedRowsOfBothFormsAreWrappedUnderTheirId) {
    for (const DuvoCombinedProduct& product : {SpacingProductSample(L"s-1"), AirTerminalProductSample(L"a-1")}) {
        SCOPED_TRACE(product.CategoryStandardCode);
        // The row built for a created product serves as the reference, so the edited form is
        // checked against the other encoder and not against a second copy of the text.
        const web::json::value bare =
            GetCreatedCombinationListJasonValue(product.CategoryStandardCode, {product}).at("rows").at(0);
        const web::json::value wrapped =
            GetEditedCombinationListJasonValue(product.CategoryStandardCode, {product}).at("rows").at(0);
        EXPECT_EQ(wrapped, IdDataWrapper(product.ID, bare));
        EXPECT_EQ(bare.at("ID"), wrapped.at("id"));
        // The spacing form has ID, Name, Spacing and List. The air-terminal form has 19 members
        // and no list.
        EXPECT_EQ(bare.size(), product.CategoryStandardCode == kSpacingCode ? 4u : 19u);
    }
}

// The encoder does not filter: two products under a code without a form give two nulls. Keeping
// such rows from the service is up to the sends, which refuse the code beforehand.
TEST(CombinationRows, AnotherCodeLeavesOneNullRowPerProduct) {
    const web::json::value rows =
        GetCreatedCombinationListJasonValue(L"16352000", {SpacingProductSample(L"a"), SpacingProductSample(L"b")});
    EXPECT_EQ(rows.serialize(), R"({"rows":[null,null]})");
}

}  // namespace
}  // namespace duvo::test
