/*
 * Checks two fixed tables: the display names of connector types and the system classifications
 * offered per discipline. Names must be present, connector names must differ from each other, and
 * no classification value may belong to two disciplines. Values outside the tables have to give an
 * empty name or an empty list.
 */
#include <gtest/gtest.h>

#include <set>

#include "MEPConnectorTypeDefinition.h"
#include "MEPSystemClassificationDefinition.h"

using namespace duvo;

TEST(ConnectorTypeNames, EveryOfferedTypeHasItsOwnName) {
    // Written out by hand, so adding or removing a type in ConnectorTypeNameList needs the same
    // change here.
    const std::set<int> offered = {1, 2, 3, 4, 5, 11, 21, 22, 31};
    std::set<int> keys;
    std::set<std::wstring> names;
    for (const auto& [type, name] : MEPConnectorTypeDefinition::ConnectorTypeNameList) {
        keys.insert(type);
        EXPECT_FALSE(name.empty()) << type;
        names.insert(name);
    }
    EXPECT_EQ(keys, offered);
    // Equal sizes mean that no two types share a name, since a repeated name would collapse in the
    // set.
    EXPECT_EQ(names.size(), offered.size());
    EXPECT_EQ(MEPConnectorTypeDefinition::GetConnectorTypeName(MEPConnector_Pipe2), L"法兰");
    EXPECT_EQ(MEPConnectorTypeDefinition::GetConnectorTypeName(MEPConnector_None), L"");
    // 6 lies in the gap between 5 and 11 of the offered values.
    EXPECT_EQ(MEPConnectorTypeDefinition::GetConnectorTypeName(static_cast<MEPConnectorType>(6)), L"");
}

TEST(SystemClassifications, EachDisciplineHasItsOwnNamedClassifications) {
    struct Case {
        MEPDisciplineId discipline;
        MEPSystemClassification mustHave;
        std::wstring name;
    };
    const Case cases[] = {
        {MEPDiscipline_HVAC, MEPSystemClassificationDefinition::SupplyAir, L"送风"},
        {MEPDiscipline_Plumbing, MEPSystemClassification_SystemTypeDefault, L"给水"},
        {MEPDiscipline_Electrical, MEPSystemClassification_CircuitDefault, L"电力"},
    };
    // Lives across the cases on purpose: insert reports false for a value that an earlier
    // discipline already brought in.
    std::set<int> seen;
    for (const Case& c : cases) {
        const auto& list = MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(c.discipline);
        ASSERT_TRUE(list.count(c.mustHave)) << c.discipline;
        EXPECT_EQ(list.at(c.mustHave), c.name);
        for (const auto& [value, name] : list) {
            EXPECT_FALSE(name.empty()) << value;
            EXPECT_TRUE(seen.insert(value).second) << "shared by two disciplines: " << value;
        }
        // Callers keep the reference.
        EXPECT_EQ(&list, &MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(c.discipline));
    }
}

TEST(SystemClassifications, UnknownDisciplineHasNone) {
    // None of these numbers is a discipline with a list. The lookup must still return a list that
    // can be used, just without entries.
    for (int discipline : {0, 4, -1}) {
        EXPECT_TRUE(MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(
                        static_cast<MEPDisciplineId>(discipline))
                        .empty())
            << discipline;
    }
}
