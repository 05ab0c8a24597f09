/*
 * Checks the value behaviour of DataSetBalancingMethod: its defaults, its setters and its copies
 * and moves. FilledMethod builds an object in which the numeric limits all differ, and
 * ExpectFilled reads the same values back, so the two helpers form a pair that must be changed
 * together. The setter test and the copy and move test both end in that pair, and so a field added
 * to both is covered in each.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "DataSetBalancingMethod.h"
#include "IdForm.h"

namespace duvo {
namespace {

TEST(BalancingMethod, NewMethodHoldsTheDefaults) {
    DataSetBalancingMethod method;
    EXPECT_TRUE(test::IsLowerCaseId(method.GetId()));
    EXPECT_EQ(method.GetName(), L"");
    EXPECT_EQ(method.GetDesc(), L"");
    EXPECT_EQ(method.GetDev1DpMin(), 2000.0f);
    EXPECT_EQ(method.GetDev1DpMax(), 9999999.0f);
    EXPECT_EQ(method.GetDev2DpMin(), 2000.0f);
    EXPECT_EQ(method.GetDev2DpMax(), 9999999.0f);
    EXPECT_EQ(method.GetThrottlingLimit1Min(), 0);
    EXPECT_EQ(method.GetThrottlingLimit1Max(), 100);
    EXPECT_EQ(method.GetThrottlingLimit2Min(), 0);
    EXPECT_EQ(method.GetThrottlingLimit2Max(), 100);
    EXPECT_FALSE(method.GetIsWarningNearRoot());
    EXPECT_EQ(method.disciplineId(), 2);
    // Two objects alive at the same time must have different ids, so the id is made per object and
    // is not a shared constant.
    EXPECT_NE(DataSetBalancingMethod().GetId(), method.GetId());
}

// The eight limits are 1 to 7 and 70000, so a setter that wrote into its neighbour, such as Min
// into Max, would show up in ExpectFilled.
DataSetBalancingMethod FilledMethod() {
    DataSetBalancingMethod method;
    std::wstring id = L"bmd-1";
    method.SetId(id);
    method.SetName(L"静态平衡");
    method.SetDesc(L"desc");
    method.SetDev1Min(1.0f);
    method.SetDev1Max(2.0f);
    method.SetDev2Min(3.0f);
    method.SetDev2Max(4.0f);
    method.SetThrottlingLimit1Min(5);
    method.SetThrottlingLimit1Max(6);
    method.SetThrottlingLimit2Min(7);
    // 70000 is above 65535, so the value survives only if the limit is held in more than 16 bits.
    method.SetThrottlingLimit2Max(70000);
    method.SetIsWarningNearRoot(true);
    method.setDisciplineType(MEPDiscipline_HVAC);
    return method;
}

void ExpectFilled(const DataSetBalancingMethod& method) {
    EXPECT_EQ(method.GetId(), L"bmd-1");
    EXPECT_EQ(method.GetName(), L"静态平衡");
    EXPECT_EQ(method.GetDesc(), L"desc");
    EXPECT_EQ(method.GetDev1DpMin(), 1.0f);
    EXPECT_EQ(method.GetDev1DpMax(), 2.0f);
    EXPECT_EQ(method.GetDev2DpMin(), 3.0f);
    EXPECT_EQ(method.GetDev2DpMax(), 4.0f);
    EXPECT_EQ(method.GetThrottlingLimit1Min(), 5);
    EXPECT_EQ(method.GetThrottlingLimit1Max(), 6);
    EXPECT_EQ(method.GetThrottlingLimit2Min(), 7);
    EXPECT_EQ(method.GetThrottlingLimit2Max(), 70000);
    EXPECT_TRUE(method.GetIsWarningNearRoot());
    EXPECT_EQ(method.disciplineId(), MEPDiscipline_HVAC);
}

TEST(BalancingMethod, SettersStoreTheirValues) {
    ExpectFilled(FilledMethod());
}

// Unlike a freshly constructed object, a copied or moved one takes over the id, here "bmd-1",
// instead of getting a new one.
TEST(BalancingMethod, CopiesAndMovesCarryEveryFieldAndTheId) {
    const DataSetBalancingMethod source = FilledMethod();
    {
        SCOPED_TRACE("copy construction");
        ExpectFilled(DataSetBalancingMethod(source));
    }
    {
        SCOPED_TRACE("copy assignment");
        // The target starts with its own generated id and defaults, so a field skipped by the
        // assignment would keep its default and fail.
        DataSetBalancingMethod assigned;
        assigned = source;
        ExpectFilled(assigned);
    }
    {
        SCOPED_TRACE("move construction");
        DataSetBalancingMethod temp = FilledMethod();
        DataSetBalancingMethod moved(std::move(temp));
        ExpectFilled(moved);
    }
    {
        SCOPED_TRACE("move assignment");
        DataSetBalancingMethod target;
        DataSetBalancingMethod temp = FilledMethod();
        target = std::move(temp);
        ExpectFilled(target);
    }
    // Checked last, after both copies were made from it, to show that copying left the source as
    // it was.
    ExpectFilled(source);
}

}  // namespace
}  // namespace duvo
