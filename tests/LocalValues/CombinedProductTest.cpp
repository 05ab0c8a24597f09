/*
 * Checks DuvoCombinedProduct and its CombinedProductPart as plain data with public fields: the
 * defaults, the five-text constructor, deep copying and moving. SpacingProduct supplies a filled
 * product with two list parts and one equipment part for the copy and move tests. A moved-from
 * product or part is expected to be empty, not merely valid.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DuvoCombinedProduct.h"

namespace duvo {
namespace {

TEST(CombinedProduct, DefaultProductHasOneTerminalAndEverythingElseEmpty) {
    DuvoCombinedProduct product;
    EXPECT_EQ(product.ID, L"");
    EXPECT_EQ(product.Name, L"");
    EXPECT_EQ(product.CategoryStandardCode, L"");
    EXPECT_EQ(product.Spacing, 0);
    EXPECT_TRUE(product.List.empty());
    EXPECT_EQ(product.Equipment.ComponentId, L"");
    EXPECT_EQ(product.SupplyAirTerminal.CategoryStandardCode, L"");
    EXPECT_EQ(product.ReturnAirTerminal.ComponentTypeId, L"");
    // The one number that does not start at zero: a default product counts one supply terminal.
    EXPECT_EQ(product.SupplyAirTerminalNumber, 1);
    EXPECT_EQ(product.SupplyHoseLength, 0.0);
    EXPECT_EQ(product.SupplyAirTerminalDist1, 0.0);
    EXPECT_EQ(product.SupplyAirTerminalDist2, 0.0);
    EXPECT_EQ(product.ReturnHoseLength, 0.0);
    EXPECT_EQ(product.SupplySystemTypeId, L"");
    EXPECT_EQ(product.ReturnDuctTypeId, L"");
}

// All five parameters are texts, so swapped arguments would still compile; five different values
// make a wrong order visible.
TEST(CombinedProduct, PartFromFiveTextsHoldsThemInFieldOrder) {
    CombinedProductPart part(L"code", L"text1", L"text2", L"comp", L"type");
    EXPECT_EQ(part.CategoryStandardCode, L"code");
    EXPECT_EQ(part.CategoryText1, L"text1");
    EXPECT_EQ(part.CategoryText2, L"text2");
    EXPECT_EQ(part.ComponentId, L"comp");
    EXPECT_EQ(part.ComponentTypeId, L"type");
}

DuvoCombinedProduct SpacingProduct() {
    DuvoCombinedProduct product;
    product.CategoryStandardCode = L"16353515";
    product.ID = L"cp-1";
    product.Name = L"喷头组";
    product.Spacing = 3000;
    // The two parts differ in code, component and type, so the tests can tell which row they read.
    product.List.emplace_back(L"a", L"", L"", L"c1", L"t1");
    product.List.emplace_back(L"b", L"", L"", L"c2", L"t2");
    product.Equipment = CombinedProductPart(L"e", L"", L"", L"eq", L"eqt");
    return product;
}

TEST(CombinedProduct, CopyIsDeepAndIndependent) {
    DuvoCombinedProduct source = SpacingProduct();
    DuvoCombinedProduct copy(source);
    ASSERT_EQ(copy.List.size(), 2u);
    EXPECT_EQ(copy.List[1].ComponentId, L"c2");
    EXPECT_EQ(copy.Equipment.ComponentTypeId, L"eqt");
    EXPECT_EQ(copy.Spacing, 3000);
    // Changes a part inside the copied list. If the two products shared their parts, the source
    // would read "changed" instead of "c1".
    copy.List[0].ComponentId = L"changed";
    EXPECT_EQ(source.List[0].ComponentId, L"c1");
}

// Reads objects after they were moved from, on purpose. The standard promises only a valid but
// unspecified state for a moved-from string, so the emptiness checked here is a rule of these
// types.
TEST(CombinedProduct, MovingLeavesTheSourceTextsAndListEmpty) {
    DuvoCombinedProduct source = SpacingProduct();
    DuvoCombinedProduct moved(std::move(source));
    EXPECT_EQ(moved.List.size(), 2u);
    EXPECT_EQ(moved.Name, L"喷头组");
    EXPECT_TRUE(source.List.empty());
    EXPECT_EQ(source.Name, L"");

    DuvoCombinedProduct target;
    // The product that was the target of the first move is now the source of the second, so
    // assignment is held to the same rule as construction.
    target = std::move(moved);
    EXPECT_EQ(target.ID, L"cp-1");
    EXPECT_TRUE(moved.List.empty());

    CombinedProductPart part(L"code", L"t1", L"t2", L"comp", L"type");
    CombinedProductPart assignedPart;
    assignedPart = std::move(part);
    EXPECT_EQ(assignedPart.ComponentId, L"comp");
    // The part type follows the emptying rule on its own, not only as a member of a product.
    EXPECT_EQ(part.ComponentId, L"");
}

}  // namespace
}  // namespace duvo
