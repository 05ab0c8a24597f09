/*
 * Checks DataSetInsulationSerie: its defaults, accessors, copies, clones and the two lists of size
 * rows, circular and rectangular. FilledSerie builds the common sample, and ExpectSameValues
 * compares everything but the id, since a copy keeps the id while a clone gets a new one. Rows are
 * deleted by position: a valid row closes the gap and keeps the order, while a row outside the
 * list changes nothing and records one warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataSetInsulationSerie.h"
#include "IdForm.h"
#include "Recorders.h"

namespace duvo {
namespace {

using Sizes = std::vector<DataSetInsulationMaxSize>;

// Sets no id, so each call returns a serie with its own generated one. Two circular rows and one
// rectangular row make a mix-up of the lists visible by size alone.
DataSetInsulationSerie FilledSerie() {
    DataSetInsulationSerie serie;
    serie.SetCode(L"GB-25");
    serie.SetDescription(L"橡塑保温");
    serie.SetThermalConductivity(0.034f);
    serie.SetInsulationType(InsulationSerieType_Duct);
    serie.SetDisciplineType(MEPDiscipline_HVAC);
    serie.AddCircularSize({50, 0, 25});
    serie.AddCircularSize({100, 0, 32});
    serie.AddRectSize({800, 400, 40});
    return serie;
}

TEST(InsulationSerie, NewSerieHoldsTheDefaults) {
    DataSetInsulationSerie serie;
    EXPECT_TRUE(test::IsLowerCaseId(serie.GetId()));
    EXPECT_EQ(serie.GetCode(), L"");
    EXPECT_EQ(serie.GetDescription(), L"");
    EXPECT_EQ(serie.GetThermalConductivity(), 0.0f);
    EXPECT_EQ(serie.GetInsulationType(), 1);
    EXPECT_EQ(serie.GetDisciplineId(), 2);
    EXPECT_TRUE(serie.GetCircularMaxSizes().empty());
    EXPECT_TRUE(serie.GetRectMaxSizes().empty());
    EXPECT_NE(DataSetInsulationSerie().GetId(), serie.GetId());
}

TEST(InsulationSerie, AccessorsStoreTheirValues) {
    DataSetInsulationSerie serie = FilledSerie();
    // The id is replaced after filling, which shows that a generated id can be overwritten.
    std::wstring id = L"iss-1";
    serie.SetId(id);
    EXPECT_EQ(serie.GetId(), L"iss-1");
    EXPECT_EQ(serie.GetCode(), L"GB-25");
    EXPECT_EQ(serie.GetDescription(), L"橡塑保温");
    // Compared with a tolerance of a few units in the last place, because 0.034 has no exact
    // binary form.
    EXPECT_FLOAT_EQ(serie.GetThermalConductivity(), 0.034f);
    EXPECT_EQ(serie.GetInsulationType(), InsulationSerieType_Duct);
    EXPECT_EQ(serie.GetDisciplineId(), MEPDiscipline_HVAC);
    // Rows come back in the order they were added; comparing whole vectors checks both the order
    // and the three numbers of each row.
    EXPECT_EQ(serie.GetCircularMaxSizes(), (Sizes{{50, 0, 25}, {100, 0, 32}}));
    EXPECT_EQ(serie.GetRectMaxSizes(), (Sizes{{800, 400, 40}}));
}

// Leaves the id out so that it serves copies and clones alike; the callers check the id
// themselves. A new field has to be added here, or a copy that loses it would go unnoticed.
void ExpectSameValues(const DataSetInsulationSerie& actual, const DataSetInsulationSerie& expected) {
    EXPECT_EQ(actual.GetCode(), expected.GetCode());
    EXPECT_EQ(actual.GetDescription(), expected.GetDescription());
    EXPECT_EQ(actual.GetThermalConductivity(), expected.GetThermalConductivity());
    // The sample sets this explicitly, but the comparison is between the two objects, so it holds
    // for any value.
    EXPECT_EQ(actual.GetInsulationType(), expected.GetInsulationType());
    EXPECT_EQ(actual.GetDisciplineId(), expected.GetDisciplineId());
    EXPECT_EQ(actual.GetCircularMaxSizes(), expected.GetCircularMaxSizes());
    EXPECT_EQ(actual.GetRectMaxSizes(), expected.GetRectMaxSizes());
}

TEST(InsulationSerie, CopyKeepsIdAndCloneGivesANewOne) {
    const DataSetInsulationSerie source = FilledSerie();
    {
        SCOPED_TRACE("copy construction");
        DataSetInsulationSerie copy(source);
        EXPECT_EQ(copy.GetId(), source.GetId());
        ExpectSameValues(copy, source);
    }
    {
        SCOPED_TRACE("copy assignment");
        DataSetInsulationSerie assigned;
        assigned = source;
        EXPECT_EQ(assigned.GetId(), source.GetId());
        ExpectSameValues(assigned, source);
    }
    {
        SCOPED_TRACE("clone");
        // The only way shown here to duplicate the values under a different identity; copy
        // construction and assignment carry the id along.
        DataSetInsulationSerie clone = source.Clone();
        EXPECT_NE(clone.GetId(), source.GetId());
        EXPECT_TRUE(test::IsLowerCaseId(clone.GetId()));
        ExpectSameValues(clone, source);
    }
}

// The vector stores the objects by value, and the interface reference is bound to an element in
// place. Such a reference would dangle if the vector later reallocated.
TEST(InsulationSerie, HeldThroughItsInterfaceInAVector) {
    std::vector<DataSetInsulationSerie> list{FilledSerie(), DataSetInsulationSerie()};
    const IDataSetInsulationSerie& first = list[0];
    EXPECT_EQ(first.GetCircularMaxSizes().size(), 2u);
    EXPECT_EQ(list[1].GetCode(), L"");
}

TEST(InsulationSerie, DeletingRowsKeepsTheOrderOfTheOthers) {
    DataSetInsulationSerie serie;
    serie.AddCircularSize({1, 0, 1});
    // Deleting the only row must leave an empty list, ready for the additions that follow.
    serie.DeleteCircularSize(0);
    EXPECT_TRUE(serie.GetCircularMaxSizes().empty());

    for (std::int16_t v : {1, 2, 3}) serie.AddCircularSize({v, 0, v});
    // Row 1 is the middle one: of 1, 2, 3 the rows 1 and 3 remain, in that order.
    serie.DeleteCircularSize(1);
    EXPECT_EQ(serie.GetCircularMaxSizes(), (Sizes{{1, 0, 1}, {3, 0, 3}}));

    for (std::int16_t v : {1, 2, 3}) serie.AddRectSize({v, v, v});
    // Row 2 is the last valid position in a list of three, so this covers the upper end of the
    // range.
    serie.DeleteRectSize(2);
    EXPECT_EQ(serie.GetRectMaxSizes(), (Sizes{{1, 1, 1}, {2, 2, 2}}));

    serie.DeleteAllCircularSize();
    EXPECT_TRUE(serie.GetCircularMaxSizes().empty());
    // Clearing the circular list must not touch the rectangular one, which still has the two rows
    // left from the deletion above.
    EXPECT_EQ(serie.GetRectMaxSizes().size(), 2u);
}

TEST(InsulationSerie, RowOutsideTheListWarnsAndErasesNothing) {
    // One bad deletion: which list it goes to, how many rows both lists hold beforehand, the row
    // asked for and the exact warning expected.
    struct Case {
        const char* name;
        bool circular;
        int items;
        int row;
        const wchar_t* function;
        const wchar_t* message;
    };
    // An empty list has its own message even though row 0 is also past its end, so emptiness must
    // be tested before the range. With two rows, positions 0 and 1 are valid and 2 is the first
    // bad one.
    const Case cases[] = {
        {"empty circular", true, 0, 0, L"duvo::DataSetInsulationSerie::DeleteCircularSize",
         L"m_circularMaxSizes is empty"},
        {"circular past end", true, 2, 2, L"duvo::DataSetInsulationSerie::DeleteCircularSize",
         L"index row exceeds m_circularMaxSizes"},
        {"circular negative", true, 2, -1, L"duvo::DataSetInsulationSerie::DeleteCircularSize",
         L"index row exceeds m_circularMaxSizes"},
        {"empty rect", false, 0, 0, L"duvo::DataSetInsulationSerie::DeleteRectSize", L"m_rectMaxSizes is empty"},
        {"rect past end", false, 1, 5, L"duvo::DataSetInsulationSerie::DeleteRectSize",
         L"index row exceeds m_rectMaxSizes"},
        {"rect negative", false, 1, -3, L"duvo::DataSetInsulationSerie::DeleteRectSize",
         L"index row exceeds m_rectMaxSizes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that the count of one below is not mixed with warnings
        // from earlier cases.
        test::RecordingScope rec;
        DataSetInsulationSerie serie;
        // Both lists are filled whichever one is tested. Each row starts with its own number, so
        // the loss or exchange of a row would change the comparison below.
        for (int i = 0; i < c.items; ++i) {
            serie.AddCircularSize({static_cast<std::int16_t>(i), 0, 0});
            serie.AddRectSize({static_cast<std::int16_t>(i), 0, 0});
        }
        // A copy, not a reference, since a reference to the live list would compare equal to
        // itself whatever the deletion did.
        const Sizes before = c.circular ? serie.GetCircularMaxSizes() : serie.GetRectMaxSizes();
        if (c.circular)
            serie.DeleteCircularSize(c.row);
        else
            serie.DeleteRectSize(c.row);
        EXPECT_EQ(c.circular ? serie.GetCircularMaxSizes() : serie.GetRectMaxSizes(), before);
        const auto warnings = rec.Warnings();
        // Exactly one warning per bad deletion; stopping here protects the reads of the first
        // element.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].file, L"DataSetInsulationSerie.cpp");
        EXPECT_EQ(warnings[0].function, c.function);
        EXPECT_EQ(warnings[0].message, c.message);
    }
}

}  // namespace
}  // namespace duvo
