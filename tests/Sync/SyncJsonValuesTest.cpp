/*
 * Pins down how texts and JSON values turn into numbers when rows are applied, and how a field is
 * looked up. Conversions with many input forms run through tables of cases, each checked against
 * several target types, while refusals and wrap-arounds are checked one by one. The cases separate
 * three outcomes that callers must tell apart: a converted value, a target left as it was, and an
 * exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "MepTabulaSyncAppliers.h"
#include "Recorders.h"
#include "SyncTestSupport.h"

namespace {

using namespace duvo;

// Expected values are held as double so that one row serves all target types; asFloat is narrowed
// before it is compared. The long conversion has no flag here because it is called without one.
struct TextCase {
    const wchar_t* text;
    double asShort;
    bool shortOk;
    double asLong;
    double asFloat;
    bool floatOk;
};

TEST(SyncJsonValuesTest, StringToNumberReadsTheLeadingNumberOfEachType) {
    // A number that does not fit is clamped and reported as failed: "40000" gives 32767 as a short
    // but converts fully as a long. Integer targets stop at the point or the exponent, so "2.5e2"
    // gives 2 and fails, while as a float it is 250 and succeeds.
    const TextCase cases[] = {
        {L"  12  ", 12, true, 12, 12, true},
        {L"12abc", 12, false, 12, 12, false},
        {L"", 0, false, 0, 0, false},
        {L"   ", 0, false, 0, 0, false},
        {L"abc", 0, false, 0, 0, false},
        {L"1.5", 1, false, 1, 1.5, true},
        {L"-7", -7, true, -7, -7, true},
        {L"+8", 8, true, 8, 8, true},
        {L"40000", 32767, false, 40000, 40000, true},
        {L"-99999999999", -32768, false, -2147483648.0, -99999999999.0f, true},
        {L"2.5e2", 2, false, 2, 250, true},
        {L"0x10", 0, false, 0, 0, false},
        {L"1e40", 1, false, 1, std::numeric_limits<float>::max(), false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // Starts as the opposite of the expected flag, so a conversion that never writes it fails
        // the test.
        bool ok = !c.shortOk;
        EXPECT_EQ(StringToNumber<std::int16_t>(c.text, &ok), c.asShort);
        EXPECT_EQ(ok, c.shortOk);
        EXPECT_EQ(StringToNumber<std::int32_t>(c.text), c.asLong);
        ok = !c.floatOk;
        EXPECT_EQ(StringToNumber<float>(c.text, &ok), static_cast<float>(c.asFloat));
        EXPECT_EQ(ok, c.floatOk);
    }
}

TEST(SyncJsonValuesTest, FieldLookupWarnsOnlyForAbsentMembers) {
    test::RecordingScope recording;
    const web::json::value row = test::Parse(R"({"ID": "a", "gone": null})");
    web::json::value out;
    EXPECT_TRUE(GetJsonValueAtField(row, L"ID", out));
    EXPECT_EQ(out.as_string(), "a");
    // A null member counts as not found but gives no warning, and it overwrites the "a" left in
    // out by the lookup before.
    EXPECT_FALSE(GetJsonValueAtField(row, L"gone", out));
    EXPECT_TRUE(out.is_null());
    EXPECT_TRUE(recording.Warnings().empty());
    EXPECT_FALSE(GetJsonValueAtField(row, L"missing", out));
    // An array has no members, so this lookup warns as well and makes the second of the two
    // warnings.
    EXPECT_FALSE(GetJsonValueAtField(test::Parse("[1]"), L"ID", out));
    ASSERT_EQ(recording.Warnings().size(), 2u);
    EXPECT_EQ(recording.Warnings()[0].message, L"此field为空：missing");
}

struct RuleCase {
    const char* json;
    float f;
    float p;
    float c;
    std::int32_t i;
};

TEST(SyncJsonValuesTest, SizeRulesTakeNumbersAndTextsAndLeaveOtherKinds) {
    // The same input differs by rule: 40000 comes out of ReadNumberRuleP as -25536, which is 40000
    // - 65536, while 50.5 keeps its fraction there. ReadNumberRuleI drops fractions, so 12.9 gives
    // 12.
    const RuleCase cases[] = {
        {"40000", 40000.0f, -25536.0f, 40000.0f, 40000},
        {"50.5", 50.5f, 50.5f, 50.5f, 50},
        {R"("25")", 25.0f, 25.0f, 25.0f, 25},
        {"12.9", 12.9f, 12.9f, 12.9f, 12},
        {"null", -1.0f, -1.0f, -1.0f, -1},
        {"true", -1.0f, -1.0f, -1.0f, -1},
        {"[]", -1.0f, -1.0f, -1.0f, -1},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.json);
        const web::json::value value = test::Parse(c.json);
        // No convertible case gives -1, so finding it afterwards shows that the rule left its
        // target alone, as for null, true and [].
        float f = -1.0f, p = -1.0f, conduit = -1.0f;
        std::int32_t i = -1;
        ReadNumberRuleF(value, f);
        ReadNumberRuleP(value, p);
        ReadNumberRuleC(value, conduit);
        ReadNumberRuleI(value, i);
        EXPECT_EQ(f, c.f);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(conduit, c.c);
        EXPECT_EQ(i, c.i);
    }
}

TEST(SyncJsonValuesTest, NumbersTheTargetCannotHoldAreRefused) {
    EXPECT_THROW(JsonInt32(test::Parse("1e12")), web::json::json_exception);
    EXPECT_THROW(JsonCreateTime(test::Parse("1e300")), web::json::json_exception);
    // A numeric text is refused here, although ReadNumberRuleI accepts one.
    EXPECT_THROW(JsonInt32(test::Parse(R"("5")")), web::json::json_exception);
    std::int32_t i = 0;
    EXPECT_THROW(ReadNumberRuleI(test::Parse("-3e10"), i), web::json::json_exception);
    // Integral numbers keep their low bits, as the short fields keep enumerations.
    EXPECT_EQ(JsonInt32(test::Parse("4294967297")), 1);
    // 65561 is 65536 + 25, so 25 remains in 16 bits; likewise 4294967297 above is 2^32 + 1 and
    // leaves 1.
    EXPECT_EQ(RequiredShort(test::Parse(R"({"v": 65561})"), L"v"), 25);
    // Narrowing to float does not throw: a value beyond its range becomes infinity.
    EXPECT_TRUE(std::isinf(ToRecordFloat(1e300)));
}

TEST(SyncJsonValuesTest, CreateTimesComeBackAsTheSignedValueTheWireCarriesUnsigned) {
    EXPECT_EQ(JsonCreateTime(test::Parse("1700000000123")), 1700000000123.0);
    // The largest unsigned 64-bit number has all bits set, which read as signed is -1.
    EXPECT_EQ(JsonCreateTime(test::Parse("18446744073709551615")), -1.0);
    EXPECT_EQ(JsonCreateTime(test::Parse("-1")), -1.0);
    EXPECT_EQ(JsonCreateTime(test::Parse("1234.9")), 1234.0);
    // Fractions are cut towards zero, so this gives -1234 and not -1235.
    EXPECT_EQ(JsonCreateTime(test::Parse("-1234.9")), -1234.0);
}

}  // namespace
