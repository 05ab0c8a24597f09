/*
 * Checks DataSetSizingMethod: its defaults, accessors, copies, clones and its list of dimension
 * methods. FilledMethod builds the sample, and ExpectSameValues compares all values but the id,
 * which a copy keeps and a clone replaces. A new object has an upper-case id while a clone gets a
 * lower-case one. Deleting a row outside the list leaves the list alone and records one warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataSetSizingMethod.h"
#include "IdForm.h"
#include "Recorders.h"

namespace duvo {
namespace {

using Items = std::vector<DataSetDimensionMethodItem>;

// Both flags are set to true and the texts are not empty, so these values differ from the defaults
// and a lost one would show. No id is set, so the object keeps its generated one.
DataSetSizingMethod FilledMethod() {
    DataSetSizingMethod method;
    method.SetCode(L"V-1");
    method.SetDesc(L"等摩阻法");
    method.SetKeepConnectTerminalSize(true);
    method.SetUseStaticRegain(true);
    method.SetMinWPerHRatio(0.25f);
    method.SetMethodType(SizingMethodType_Duct);
    method.AddDimensionMethod({3, 1.5f, 2.5f});
    method.AddDimensionMethod({4, 0.5f, 8.0f});
    return method;
}

TEST(SizingMethod, NewMethodHoldsTheDefaultsAndAnUpperCaseId) {
    DataSetSizingMethod method;
    // The length must be 36 and the letters upper case; a lower-case letter anywhere would fail.
    EXPECT_TRUE(test::IsUpperCaseId(method.GetId()));
    EXPECT_EQ(method.GetCode(), L"");
    EXPECT_EQ(method.GetDesc(), L"");
    EXPECT_FALSE(method.GetKeepConnectTerminalSize());
    EXPECT_FALSE(method.GetUseStaticRegain());
    EXPECT_EQ(method.GetMinWPerHRatio(), 0.0f);
    EXPECT_EQ(method.GetMethodType(), 1);
    EXPECT_TRUE(method.GetDimensionMethods().empty());
    EXPECT_NE(DataSetSizingMethod().GetId(), method.GetId());
}

TEST(SizingMethod, AccessorsStoreTheirValues) {
    DataSetSizingMethod method = FilledMethod();
    // Any text is accepted as an id, even one that lacks the generated form.
    std::wstring id = L"psm-1";
    method.SetId(id);
    EXPECT_EQ(method.GetId(), L"psm-1");
    EXPECT_EQ(method.GetCode(), L"V-1");
    EXPECT_EQ(method.GetDesc(), L"等摩阻法");
    EXPECT_TRUE(method.GetKeepConnectTerminalSize());
    EXPECT_TRUE(method.GetUseStaticRegain());
    // 0.25 has an exact binary form, so rounding plays no part in this comparison.
    EXPECT_FLOAT_EQ(method.GetMinWPerHRatio(), 0.25f);
    EXPECT_EQ(method.GetMethodType(), SizingMethodType_Duct);
    EXPECT_EQ(method.GetDimensionMethods(), (Items{{3, 1.5f, 2.5f}, {4, 0.5f, 8.0f}}));
}

// The id is left to the callers, because it must be equal after a copy and different after a
// clone.
void ExpectSameValues(const DataSetSizingMethod& actual, const DataSetSizingMethod& expected) {
    EXPECT_EQ(actual.GetCode(), expected.GetCode());
    EXPECT_EQ(actual.GetDesc(), expected.GetDesc());
    EXPECT_EQ(actual.GetKeepConnectTerminalSize(), expected.GetKeepConnectTerminalSize());
    EXPECT_EQ(actual.GetUseStaticRegain(), expected.GetUseStaticRegain());
    EXPECT_EQ(actual.GetMinWPerHRatio(), expected.GetMinWPerHRatio());
    EXPECT_EQ(actual.GetMethodType(), expected.GetMethodType());
    EXPECT_EQ(actual.GetDimensionMethods(), expected.GetDimensionMethods());
}

TEST(SizingMethod, CopyKeepsIdAndCloneGivesALowerCaseOne) {
    const DataSetSizingMethod source = FilledMethod();
    {
        SCOPED_TRACE("copy construction");
        DataSetSizingMethod copy(source);
        EXPECT_EQ(copy.GetId(), source.GetId());
        ExpectSameValues(copy, source);
    }
    {
        SCOPED_TRACE("copy assignment");
        DataSetSizingMethod assigned;
        // Replaces the id that the target generated for itself as well as its values.
        assigned = source;
        EXPECT_EQ(assigned.GetId(), source.GetId());
        ExpectSameValues(assigned, source);
    }
    {
        SCOPED_TRACE("clone");
        DataSetSizingMethod clone = source.Clone();
        EXPECT_NE(clone.GetId(), source.GetId());
        // The source still has the upper-case id from its constructor, so the clone's id comes in
        // the other letter case. Code that compares ids as plain text treats the two forms as
        // different.
        EXPECT_TRUE(test::IsLowerCaseId(clone.GetId()));
        ExpectSameValues(clone, source);
    }
}

TEST(SizingMethod, DimensionMethodsAreDeletedByRowOrAllAtOnce) {
    DataSetSizingMethod method = FilledMethod();
    method.AddDimensionMethod({5, 0.0f, 0.0f});
    // Removes the middle of three rows: 3, 4, 5 becomes 3, 5, so the later row moves up to
    // position 1.
    method.DeleteDimensionMethod(1);
    EXPECT_EQ(method.GetDimensionMethods(), (Items{{3, 1.5f, 2.5f}, {5, 0.0f, 0.0f}}));
    method.DeleteAllDimensionMethod();
    EXPECT_TRUE(method.GetDimensionMethods().empty());
}

TEST(SizingMethod, RowOutsideTheListWarnsAndErasesNothing) {
    struct Case {
        int items;
        int row;
        const wchar_t* message;
    };
    // An empty list is reported as empty although row 0 is out of range too. With two rows the
    // first bad positions are tried on both sides, 2 and -1.
    const Case cases[] = {
        {0, 0, L"m_dimensionMethods is empty"},
        {2, 2, L"index row exceeds m_dimensionMethods"},
        {2, -1, L"index row exceeds m_dimensionMethods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "items " << c.items << " row " << c.row);
        // Created inside the loop so that each case counts only its own warning.
        test::RecordingScope rec;
        DataSetSizingMethod method;
        for (int i = 0; i < c.items; ++i) method.AddDimensionMethod({static_cast<std::int16_t>(i), 0.0f, 0.0f});
        // Taken by value before the deletion, so it stays fixed while the live list may change.
        const Items before = method.GetDimensionMethods();
        method.DeleteDimensionMethod(c.row);
        EXPECT_EQ(method.GetDimensionMethods(), before);
        const auto warnings = rec.Warnings();
        // Must hold before the first warning is read; an assertion leaves the test at once, while
        // an expectation would go on to index an empty list.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].file, L"DataSetSizingMethod.cpp");
        EXPECT_EQ(warnings[0].function, L"duvo::DataSetSizingMethod::DeleteDimensionMethod");
        EXPECT_EQ(warnings[0].message, c.message);
    }
}

}  // namespace
}  // namespace duvo
