/*
 * Builds two products from fixed values, with just the ID chosen by the caller, and compares two
 * products through gtest expectations. A sample can serve both as the input of a conversion and as
 * the expected result. ExpectSameProduct hands each nested part to ExpectSamePart, which names the
 * part in its failure messages. Fields that a sample leaves alone keep their defaults and are
 * compared as well.
 */
#pragma once
// Combined products for tests: one of each form, with texts that need care on the
// way (quotes, backslashes, line breaks, Chinese), and a field-by-field comparison.
// The category texts are those the shipped category data gives for the codes.
#include <gtest/gtest.h>

#include <string>

#include "DuvoCombinedProduct.h"

namespace duvo::test {

inline constexpr wchar_t kSpacingCode[] = L"16302510";
inline constexpr wchar_t kAirTerminalCode[] = L"16352030";

// The form with a spacing and a list of parts; the equipment, air terminal, duct and hose fields
// stay at their defaults.
inline DuvoCombinedProduct SpacingProductSample(std::wstring id) {
    DuvoCombinedProduct product;
    product.CategoryStandardCode = kSpacingCode;
    product.CategoryText1 = kSpacingCode;
    product.CategoryText2 = L"喷头";
    product.ID = std::move(id);
    // The escapes yield plain double quotes around A and a single backslash before the 1.
    product.Name = L"喷头 \"A\" 组\\1";
    product.Spacing = 3600;
    // Two entries, so that a lost or reordered part shows up. The second has empty category texts
    // and a line break inside its component id.
    product.List = {
        {L"16302510", L"16302510", L"喷头", L"comp-'1'", L"type-\"1\""},
        {L"99999999", L"", L"", L"构件二\n号", L"类型二"},  // a category the data does not know
    };
    return product;
}

// The form with equipment and two air terminals; Spacing and List stay at their defaults.
inline DuvoCombinedProduct AirTerminalProductSample(std::wstring id) {
    DuvoCombinedProduct product;
    product.CategoryStandardCode = kAirTerminalCode;
    product.CategoryText1 = kAirTerminalCode;
    product.CategoryText2 = L"空调机组";
    product.ID = std::move(id);
    product.Name = L"盘管 'FCU-1'";
    product.Equipment = {L"16352020", L"16352020", L"风机盘管", L"设备-1", L"eq-type"};
    // The supply and return terminals share one category, so only their component and type ids
    // reveal that the two were swapped.
    product.SupplyAirTerminal = {L"16353510", L"16353510", L"百叶风口", L"送风口\"1\"", L"sa-type"};
    product.ReturnAirTerminal = {L"16353510", L"16353510", L"百叶风口", L"回风口", L"ra-type"};
    product.SupplySystemTypeId = L"送风系统";
    product.SupplyDuctTypeId = L"duct-1";
    product.SupplyHoseLength = 1.25;
    product.SupplyAirTerminalNumber = 4;
    // As a double this sum is 0.30000000000000004. Text with 15 significant digits would read back
    // as 0.3, a different value, and fail the exact comparison.
    product.SupplyAirTerminalDist1 = 0.1 + 0.2;  // no short decimal form
    // A negative value so small that six fixed decimals would turn it into zero.
    product.SupplyAirTerminalDist2 = -2.5e-7;
    product.ReturnSystemTypeId = L"回风系统";
    product.ReturnDuctTypeId = L"duct-2";
    product.ReturnHoseLength = 0.75;
    return product;
}

inline void ExpectSamePart(const CombinedProductPart& actual, const CombinedProductPart& expected,
                           const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(actual.CategoryStandardCode, expected.CategoryStandardCode);
    EXPECT_EQ(actual.CategoryText1, expected.CategoryText1);
    EXPECT_EQ(actual.CategoryText2, expected.CategoryText2);
    EXPECT_EQ(actual.ComponentId, expected.ComponentId);
    EXPECT_EQ(actual.ComponentTypeId, expected.ComponentTypeId);
}

// Numbers are compared exactly, without a tolerance, so a rounded double counts as a difference.
inline void ExpectSameProduct(const DuvoCombinedProduct& actual, const DuvoCombinedProduct& expected) {
    EXPECT_EQ(actual.CategoryStandardCode, expected.CategoryStandardCode);
    EXPECT_EQ(actual.CategoryText1, expected.CategoryText1);
    EXPECT_EQ(actual.CategoryText2, expected.CategoryText2);
    EXPECT_EQ(actual.ID, expected.ID);
    EXPECT_EQ(actual.Name, expected.Name);
    EXPECT_EQ(actual.Spacing, expected.Spacing);
    // This has to be fatal: the loop below indexes both lists by the actual size, and a shorter
    // expected list would be read past its end.
    ASSERT_EQ(actual.List.size(), expected.List.size());
    for (std::size_t i = 0; i < actual.List.size(); ++i)
        ExpectSamePart(actual.List[i], expected.List[i], "List[" + std::to_string(i) + "]");
    ExpectSamePart(actual.Equipment, expected.Equipment, "Equipment");
    ExpectSamePart(actual.SupplyAirTerminal, expected.SupplyAirTerminal, "SupplyAirTerminal");
    ExpectSamePart(actual.ReturnAirTerminal, expected.ReturnAirTerminal, "ReturnAirTerminal");
    EXPECT_EQ(actual.SupplySystemTypeId, expected.SupplySystemTypeId);
    EXPECT_EQ(actual.SupplyDuctTypeId, expected.SupplyDuctTypeId);
    EXPECT_EQ(actual.SupplyHoseLength, expected.SupplyHoseLength);
    EXPECT_EQ(actual.SupplyAirTerminalNumber, expected.SupplyAirTerminalNumber);
    EXPECT_EQ(actual.SupplyAirTerminalDist1, expected.SupplyAirTerminalDist1);
    EXPECT_EQ(actual.SupplyAirTerminalDist2, expected.SupplyAirTerminalDist2);
    EXPECT_EQ(actual.ReturnSystemTypeId, expected.ReturnSystemTypeId);
    EXPECT_EQ(actual.ReturnDuctTypeId, expected.ReturnDuctTypeId);
    EXPECT_EQ(actual.ReturnHoseLength, expected.ReturnHoseLength);
}

}  // namespace duvo::test
