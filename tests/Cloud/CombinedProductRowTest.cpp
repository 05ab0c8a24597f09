// Combined product rows both ways: the encoders' rows, read back by the download's
// reader, give the product that went in; a bad row fails alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombinedProductRowReader.h"
#include "CombinedProductSamples.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "MepProjectSettingHttpEncoders.h"
#include "Recorders.h"
#include "TempDir.h"

namespace duvo::test {
namespace {

// Reading a row needs the category data, which is held outside the fixture: it is loaded before
// each test and dropped after it, so a test that spoils it does not affect the next.
class CombinedProductRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing data file shows
        // up here and not as a puzzling failure of every row.
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(SourcePath("data/categories.txt").wstring()));
    }
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    RecordingScope m_recording;
};

// Encodes, puts the rows on the wire and reads every row back.
std::vector<DuvoCombinedProduct> ThroughTheCloud(const std::wstring& code,
                                                 const std::vector<DuvoCombinedProduct>& products) {
    // Going through text means the reader gets what a parser makes of the rows, not the encoder's
    // own objects, so faulty escaping would show up.
    const web::json::value received =
        web::json::value::parse(GetCreatedCombinationListJasonValue(code, products).serialize());
    std::vector<DuvoCombinedProduct> read;
    for (const web::json::value& row : received.at("rows").as_array()) {
        // A new product for every row: with a reused one, a field the reader failed to set could
        // pass with the value of the row before.
        DuvoCombinedProduct product;
        // Not fatal, and the product is added either way, so the result keeps one entry per row.
        EXPECT_TRUE(GetCombinedProductFromJson(code, row, product));
        read.push_back(std::move(product));
    }
    return read;
}

// Covers the two row forms, spacing and air terminal, each under two category codes, to show that
// the form does not hang on a single code.
TEST_F(CombinedProductRowTest, BothFormsComeBackFieldForField) {
    struct Case {
        const wchar_t* code;
        DuvoCombinedProduct product;
    };
    // Takes the sample of the same form and changes just its category. The code goes into both
    // CategoryStandardCode and CategoryText1, as the reader fills both.
    DuvoCombinedProduct otherSpacingCode = SpacingProductSample(L"散流器组");
    otherSpacingCode.CategoryStandardCode = otherSpacingCode.CategoryText1 = L"16353515";
    otherSpacingCode.CategoryText2 = L"散流器";
    DuvoCombinedProduct otherTerminalCode = AirTerminalProductSample(L"盘管组");
    otherTerminalCode.CategoryStandardCode = otherTerminalCode.CategoryText1 = L"16352020";
    otherTerminalCode.CategoryText2 = L"风机盘管";
    // Some names hold quotes and a backslash, which JSON has to escape and the reader must give
    // back unchanged.
    const Case cases[] = {
        {kSpacingCode, SpacingProductSample(L"组合'1'\"中\"")},
        {L"16353515", otherSpacingCode},
        {kAirTerminalCode, AirTerminalProductSample(L"风-\\1")},
        {L"16352020", otherTerminalCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.code)));
        const auto read = ThroughTheCloud(c.code, {c.product});
        // Fatal, because read[0] on an empty result would be undefined.
        ASSERT_EQ(read.size(), 1u);
        ExpectSameProduct(read[0], c.product);
    }
    EXPECT_TRUE(m_recording.Warnings().empty());
}

// Just the supply terminal's code is changed, yet the return terminal comes back with it as well,
// while its last two values stay its own. So a return terminal with a category of its own would
// not survive the trip.
TEST_F(CombinedProductRowTest, TheReturnTerminalSharesTheSupplyTerminalsCategory) {
    DuvoCombinedProduct product = AirTerminalProductSample(L"a");
    product.SupplyAirTerminal.CategoryStandardCode = L"00000000";  // not in the category data
    const auto read = ThroughTheCloud(kAirTerminalCode, {product});
    ASSERT_EQ(read.size(), 1u);
    // The code comes back as sent, but the two texts after it are empty because the category data
    // has no entry for it. An unknown code does not make the row fail.
    ExpectSamePart(read[0].SupplyAirTerminal, {L"00000000", L"", L"", L"送风口\"1\"", L"sa-type"}, "supply");
    ExpectSamePart(read[0].ReturnAirTerminal, {L"00000000", L"", L"", L"回风口", L"ra-type"}, "return");
    // The equipment keeps its own category and is not touched by the terminals' code.
    ExpectSamePart(read[0].Equipment, product.Equipment, "equipment");
}

// The row's Spacing is a text, which fails a row of the spacing form. Here it is not looked at:
// the row is accepted and the number stays 0.
TEST_F(CombinedProductRowTest, ACodeOfNeitherFormReadsOnlyIdAndName) {
    DuvoCombinedProduct product;
    EXPECT_TRUE(GetCombinedProductFromJson(
        L"16352000", web::json::value::parse(R"({"ID":"x","Name":"设备","Spacing":"not read"})"), product));
    EXPECT_EQ(product.CategoryStandardCode, L"16352000");
    // The row holds no category text; this one is looked up by the code.
    EXPECT_EQ(product.CategoryText2, L"暖通设备");
    EXPECT_EQ(product.ID, L"x");
    EXPECT_EQ(product.Name, L"设备");
    EXPECT_EQ(product.Spacing, 0);
}

// Each row fails alone, with a warning, and nothing escapes the reader.
TEST_F(CombinedProductRowTest, ABadRowAnswersFalseWithAWarning) {
    // Two good rows serve as the base. Each case but the last damages one of them in a single
    // place, so the warning can be traced to that damage.
    const std::string spacing =
        GetCreatedCombinationListJasonValue(kSpacingCode, {SpacingProductSample(L"s")}).at("rows").at(0).serialize();
    const std::string terminal = GetCreatedCombinationListJasonValue(kAirTerminalCode, {AirTerminalProductSample(L"t")})
                                     .at("rows")
                                     .at(0)
                                     .serialize();
    // Parses the text anew each time, so the cases can't change each other's base row.
    auto without = [](const std::string& json, const char* key) {
        web::json::value row = web::json::value::parse(json);
        row.erase(key);
        return row;
    };
    // Sets the key whether or not the row already has it.
    auto with = [](const std::string& json, const char* key, web::json::value value) {
        web::json::value row = web::json::value::parse(json);
        row[key] = std::move(value);
        return row;
    };
    struct Case {
        const char* name;
        const wchar_t* code;
        web::json::value row;
        const wchar_t* warning;  // the start of the warning
    };
    // A missing ID, Name, Spacing or List and an empty List are named in the warning. Values of
    // the wrong type, a missing SupplyHoseLength and a part without ComponentId end in one general
    // warning. A row that is a bare text has no members, so it is reported as lacking its ID.
    const Case cases[] = {
        {"no ID", kSpacingCode, without(spacing, "ID"), L"ID为空"},
        {"no Name", kAirTerminalCode, without(terminal, "Name"), L"Name为空"},
        {"no Spacing", kSpacingCode, without(spacing, "Spacing"), L"Spacing为空"},
        {"no List", kSpacingCode, without(spacing, "List"), L"List为空"},
        {"empty List", kSpacingCode, with(spacing, "List", web::json::value::array()), L"partList.size()为0"},
        {"ID not a text", kSpacingCode, with(spacing, "ID", web::json::value::number(7)), L"组合设备数据有误"},
        {"Spacing a text", kSpacingCode, with(spacing, "Spacing", web::json::value::string("3600")),
         L"组合设备数据有误"},
        {"List an object", kSpacingCode, with(spacing, "List", web::json::value::object()), L"组合设备数据有误"},
        {"part without ComponentId", kSpacingCode,
         with(spacing, "List", web::json::value::parse(R"([{"CategoryStandardCode":"1","ComponentTypeId":"t"}])")),
         L"组合设备数据有误"},
        {"no SupplyHoseLength", kAirTerminalCode, without(terminal, "SupplyHoseLength"), L"组合设备数据有误"},
        {"distance a text", kAirTerminalCode, with(terminal, "SupplyAirTerminalDist1", web::json::value::string("1")),
         L"组合设备数据有误"},
        {"row not an object", kAirTerminalCode, web::json::value::string("row"), L"ID为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the warnings of the case before, so the count of one below belongs to this row.
        m_recording.Clear();
        DuvoCombinedProduct product;
        EXPECT_FALSE(GetCombinedProductFromJson(c.code, c.row, product));
        const auto warnings = m_recording.Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        // rfind with position 0 can match at the start alone, so this tests for a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(warnings[0].message.rfind(c.warning, 0), 0u) << testing::PrintToString(warnings[0].message);
        EXPECT_EQ(warnings[0].function, L"GetCombinedProductFromJson");
    }
}

// A row that is otherwise good is refused when no category data is loaded.
TEST_F(CombinedProductRowTest, WithoutTheCategoryLibraryNoRowIsComplete) {
    // The failed load also drops the data SetUp had loaded; the warning below depends on that.
    ASSERT_FALSE(DuvoCategoryInfoUtilsHandler::Load(SourcePath("no-such-categories.txt").wstring()));
    // Leaves out whatever the failed load recorded, so that the reader's warning stands alone.
    m_recording.Clear();
    const web::json::value row =
        GetCreatedCombinationListJasonValue(kSpacingCode, {SpacingProductSample(L"s")}).at("rows").at(0);
    DuvoCombinedProduct product;
    EXPECT_FALSE(GetCombinedProductFromJson(kSpacingCode, row, product));
    EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>{L"pDuvoCategoryInfoUtils为空"});
    // The ID is filled before the category is looked up, so a product can be partly filled when
    // the reader answers false. A caller has to go by the return value, not by the fields.
    EXPECT_EQ(product.ID, L"s");
}

}  // namespace
}  // namespace duvo::test
