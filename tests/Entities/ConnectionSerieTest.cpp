/*
 * Checks how a connection serie owns, filters, deletes and clones its fittings. Two helpers keep
 * the cases short: AddFitting builds a component and hands it to the serie, and IdsOf turns a
 * filter's result into ids that can be compared as a list. Ownership is observed from outside,
 * through component pointers and the live count of FakeComponent, and failures through the
 * warnings caught by a RecordingScope. The clone cases share a fixture with a filled source serie
 * and need a published factory, which one of them replaces by a FactorySwitch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FactorySwitch.h"
#include "FakeComponent.h"
#include "IDuvoDataSetFactory.h"
#include "ProjectSettingConnectionSerie.h"
#include "Recorders.h"

namespace duvo {
namespace {

using test::FakeComponent;
using test::MakeComponent;

// The component is held in a named handle because AddFitting empties the handle it is given. The
// default range serves the cases in which the sizes do not matter.
void AddFitting(IProjectSettingConnectionSerie& serie, const std::wstring& componentId, FittingPartType part,
                RoutingPreferenceRuleGroupType group, double min = 1.0, double max = 100.0) {
    tesk::OwnerPtr<IDuvoProjectSettingComponent> component = MakeComponent(componentId);
    serie.AddFitting(part, group, component, min, max);
}

// A missing component becomes a visible "<null>" entry, so it shows in a failed comparison and
// keeps its place in the order.
std::vector<std::wstring> IdsOf(const std::vector<const IDuvoProjectSettingComponent*>& components) {
    std::vector<std::wstring> ids;
    for (const IDuvoProjectSettingComponent* c : components) ids.push_back(c ? c->GetId() : L"<null>");
    return ids;
}

// The second serie is there for the id alone: a fixed default id would pass the check for not
// being empty but not the comparison.
TEST(ConnectionSerie, NewSerieHasAnIdAndNothingElse) {
    ProjectSettingConnectionSerie serie;
    ProjectSettingConnectionSerie other;
    EXPECT_FALSE(serie.GetId().empty());
    EXPECT_NE(serie.GetId(), other.GetId());
    EXPECT_EQ(serie.GetName(), L"");
    EXPECT_EQ(serie.GetConnectionType(), MEPConnector_None);
    EXPECT_EQ(serie.GetObjectType(), MEPObjectType_None);
    EXPECT_TRUE(serie.GetProducts().empty());
    EXPECT_TRUE(ProjectSettingConnectionSerie::Create());
}

TEST(ConnectionSerie, AddFittingTakesTheComponentOver) {
    ProjectSettingConnectionSerie serie;
    tesk::OwnerPtr<IDuvoProjectSettingComponent> component = MakeComponent(L"C1", L"16301010");
    // The address is noted before the handover, as the handle is empty afterwards. Finding the
    // same address in the product list shows that the component was moved in and not copied.
    const IDuvoProjectSettingComponent* raw = component.get();
    serie.AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 10.0, 20.0);
    EXPECT_FALSE(component);

    const std::vector<IDuvoProjectSettingFittingComponentConst> products = serie.GetProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].m_partType, FittingPart_Elbow);
    EXPECT_EQ(products[0].m_ruleGroupType, RuleGroup_Elbow);
    EXPECT_EQ(products[0].m_min, 10.0);
    EXPECT_EQ(products[0].m_max, 20.0);
    EXPECT_EQ(products[0].m_pComponent, raw);
    EXPECT_EQ(products[0].m_pComponent->GetCategoryCode(), L"16301010");

    // A fitting without component is kept as it is given.
    tesk::OwnerPtr<IDuvoProjectSettingComponent> none;
    serie.AddFitting(FittingPart_Tee, RuleGroup_Tee, none, 1.0, 2.0);
    ASSERT_EQ(serie.GetProducts().size(), 2u);
    EXPECT_EQ(serie.GetProducts()[1].m_pComponent, nullptr);
}

// Part and rule group disagree on purpose: B is a tee in the elbow group, C an elbow in the round
// group. The part filter must therefore give A and C and the group filter A and B, so a filter
// that looked at the wrong field would fail.
TEST(ConnectionSerie, ProductFiltersKeepListOrder) {
    ProjectSettingConnectionSerie serie;
    AddFitting(serie, L"A", FittingPart_Elbow, RuleGroup_Elbow);
    AddFitting(serie, L"B", FittingPart_Tee, RuleGroup_Elbow);
    AddFitting(serie, L"C", FittingPart_Elbow, RuleGroup_Round);

    EXPECT_EQ(IdsOf(serie.GetFittingProducts(FittingPart_Elbow)), (std::vector<std::wstring>{L"A", L"C"}));
    EXPECT_TRUE(serie.GetFittingProducts(FittingPart_Cross).empty());
    // The rule group alone decides, whatever the part type.
    EXPECT_EQ(IdsOf(serie.GetFittingProductsByRoutingGroupType(RuleGroup_Elbow)),
              (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(IdsOf(serie.GetFittingProductsByRoutingGroupType(RuleGroup_Round)), (std::vector<std::wstring>{L"C"}));
    EXPECT_TRUE(serie.GetFittingProductsByRoutingGroupType(RuleGroup_Cap).empty());
}

TEST(ConnectionSerie, DeleteAndClearDestroyTheComponents) {
    // The counter is shared by all fake components, so the test measures against its value at the
    // start and not against zero.
    const int before = FakeComponent::s_live;
    ProjectSettingConnectionSerie serie;
    AddFitting(serie, L"A", FittingPart_Elbow, RuleGroup_Elbow);
    AddFitting(serie, L"B", FittingPart_Tee, RuleGroup_Tee);
    AddFitting(serie, L"C", FittingPart_Cross, RuleGroup_Cross);
    EXPECT_EQ(FakeComponent::s_live, before + 3);

    // Row 1 is B, the middle one: the count falls by one, and A and C must both still be found,
    // which shows that the right component went.
    serie.DeleteFitting(1);
    EXPECT_EQ(FakeComponent::s_live, before + 2);
    EXPECT_EQ(IdsOf(serie.GetFittingProducts(FittingPart_Elbow)), (std::vector<std::wstring>{L"A"}));
    EXPECT_EQ(IdsOf(serie.GetFittingProducts(FittingPart_Cross)), (std::vector<std::wstring>{L"C"}));

    serie.ClearFitting();
    EXPECT_TRUE(serie.GetProducts().empty());
    EXPECT_EQ(FakeComponent::s_live, before);

    // Emptying the list through its last row is a path of its own, next to ClearFitting, and the
    // list must also accept a fitting after it was cleared.
    AddFitting(serie, L"D", FittingPart_Elbow, RuleGroup_Elbow);
    serie.DeleteFitting(0);
    EXPECT_TRUE(serie.GetProducts().empty());
}

// An empty list has a message of its own, even for row 0. With two fittings the valid rows are 0
// and 1, so row 2 is the first one past the end and -1 the first one before the start; both give
// the same message.
TEST(ConnectionSerie, DeleteFittingOutsideTheListWarnsAndKeepsIt) {
    struct Case {
        int fittings;
        int row;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 0, L"m_fittingList is empty"},
        {2, 2, L"index row exceeds m_fittingList"},
        {2, -1, L"index row exceeds m_fittingList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ProjectSettingConnectionSerie serie;
        for (int i = 0; i < c.fittings; ++i) AddFitting(serie, L"X", FittingPart_Elbow, RuleGroup_Elbow);
        // Recording starts after the fittings are in, so the list of messages holds what
        // DeleteFitting reports. Comparing it with a list of one also rules out a second warning.
        test::RecordingScope recording;
        serie.DeleteFitting(c.row);
        EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{c.message});
        EXPECT_EQ(recording.Warnings().at(0).function, L"duvo::ProjectSettingConnectionSerie::DeleteFitting");
        EXPECT_EQ(serie.GetProducts().size(), static_cast<std::size_t>(c.fittings));
    }
}

// Holds a source serie whose values differ from those of a new one, so a field that Clone left out
// would show. The two fittings also differ in part, rule group and both limits, which reveals
// values mixed up between them.
class ConnectionSerieClone : public ::testing::Test {
protected:
    void SetUp() override {
        // Clone gets its new serie from the published factory. A fatal failure here keeps the test
        // body from running, so a missing factory is reported as such and not as a failed clone.
        ASSERT_NE(IDuvoDataSetFactory::Get(), nullptr) << "the add-in publishes no factory";
        std::wstring name = L"Welded";
        m_source.SetName(name);
        m_source.SetConnectionType(MEPConnector_Pipe2);
        m_source.SetObjectType(MEPObjectType_Pipe);
        AddFitting(m_source, L"E1", FittingPart_Elbow, RuleGroup_Elbow, 15.0, 300.0);
        AddFitting(m_source, L"T1", FittingPart_Tee, RuleGroup_Tee, 20.0, 150.0);
    }

    ProjectSettingConnectionSerie m_source;
};

// The copy must equal the source in its settings but have an id and components of its own.
TEST_F(ConnectionSerieClone, CopiesTheFittingsWithTheirOwnComponents) {
    tesk::OwnerPtr<IProjectSettingConnectionSerie> copy = m_source.Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetId(), m_source.GetId());
    EXPECT_EQ(copy->GetName(), L"Welded");
    EXPECT_EQ(copy->GetConnectionType(), MEPConnector_Pipe2);
    EXPECT_EQ(copy->GetObjectType(), MEPObjectType_Pipe);

    const auto original = m_source.GetProducts();
    const auto copied = copy->GetProducts();
    // Stops the test on a wrong count, since the loop below reads both lists by the same index.
    ASSERT_EQ(copied.size(), 2u);
    for (std::size_t i = 0; i < copied.size(); ++i) {
        SCOPED_TRACE(i);
        // Different addresses with equal ids mean that each component was cloned. A shared one
        // would have two owners and be destroyed twice.
        EXPECT_NE(copied[i].m_pComponent, original[i].m_pComponent);
        EXPECT_EQ(copied[i].m_pComponent->GetId(), original[i].m_pComponent->GetId());
        EXPECT_EQ(copied[i].m_partType, original[i].m_partType);
        EXPECT_EQ(copied[i].m_ruleGroupType, original[i].m_ruleGroupType);
        EXPECT_EQ(copied[i].m_min, original[i].m_min);
        EXPECT_EQ(copied[i].m_max, original[i].m_max);
    }

    // Clears and renames the copy while the source is still in use: the source must keep both
    // fittings, a readable first component and its name.
    copy->ClearFitting();
    std::wstring renamed = L"renamed";
    copy->SetName(renamed);
    EXPECT_EQ(m_source.GetProducts().size(), 2u);
    EXPECT_EQ(m_source.GetProducts()[0].m_pComponent->GetId(), L"E1");
    EXPECT_EQ(m_source.GetName(), L"Welded");
}

// A serie accepts a fitting without component, but Clone does not: it gives an empty handle and
// one warning. The bad fitting is third, behind the two valid ones from SetUp, so there are
// components to copy before it.
TEST_F(ConnectionSerieClone, FailsOnAFittingWithoutComponent) {
    tesk::OwnerPtr<IDuvoProjectSettingComponent> none;
    m_source.AddFitting(FittingPart_Cap, RuleGroup_Cap, none, 1.0, 2.0);
    // Read after the source is complete, so its own components are part of the count and any
    // surplus after the failed clone would come from the copy.
    const int before = FakeComponent::s_live;
    test::RecordingScope recording;
    EXPECT_FALSE(m_source.Clone());
    EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{L"product.m_opComponent为空"});
    EXPECT_EQ(recording.Warnings().at(0).function, L"duvo::ProjectSettingConnectionSerie::Clone");
    // The partly built copy went with its component copies.
    EXPECT_EQ(FakeComponent::s_live, before);
}

// The switch fails the connection serie slot alone, so Clone stops for want of a serie to fill. It
// is restored at the end of the test, before the fixture is torn down.
TEST_F(ConnectionSerieClone, FailsWhenTheFactoryGivesNoSerie) {
    test::RecordingScope recording;
    test::FactorySwitch factory({test::FactorySlot::ConnectionSerie});
    EXPECT_FALSE(m_source.Clone());
    EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{L"retSerie为空"});
}

}  // namespace
}  // namespace duvo
