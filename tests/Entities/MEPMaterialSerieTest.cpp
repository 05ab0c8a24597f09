/*
 * Checks how a MEP material serie, and the pair object that holds one, take over their parts,
 * report them and copy them. Helpers build filled parts; a test notes a part's raw address, hands
 * its handle over and compares the address the holder returns. The clone tests share a source
 * serie with its group, size module and connection serie filled, and need a published factory.
 * Forced factory failures, recorded warnings and the FakeComponent counter then show that a clone
 * which cannot be completed yields an empty handle and leaves no component behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DuvoProjectSettingSizeModule.h"
#include "FactorySwitch.h"
#include "FakeComponent.h"
#include "IDuvoDataSetFactory.h"
#include "ProjectSettingConnectionSerie.h"
#include "ProjectSettingMEPMaterialSerie.h"
#include "Recorders.h"
#include "tesk/Constants.h"

namespace duvo {
namespace {

// One duct row is added beside the two shapes, so a clone can be checked for its list contents and
// not just for plain values.
tesk::OwnerPtr<IProjectSettingSizeModule> NewSizeModule(SectionType ductShape, CableTrayShape trayShape) {
    tesk::OwnerPtr<IProjectSettingSizeModule> module = ProjectSettingSizeModule::Create();
    module->SetDuctShape(ductShape);
    module->SetCableTrayShape(trayShape);
    module->AddDuctSize({100.0f, 1.0f});
    return module;
}

// The serie carries one elbow with one FakeComponent. Tests rely on both counts: GetProducts() has
// size 1, and destroying the serie lowers s_live by one.
tesk::OwnerPtr<IProjectSettingConnectionSerie> NewConnectionSerie(const std::wstring& name) {
    tesk::OwnerPtr<IProjectSettingConnectionSerie> serie = ProjectSettingConnectionSerie::Create();
    std::wstring text = name;
    serie->SetName(text);
    tesk::OwnerPtr<IDuvoProjectSettingComponent> component = test::MakeComponent(L"E1");
    serie->AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 1.0, 2.0);
    return serie;
}

// Returns an empty handle if no factory is published, so a caller must check the result or, like
// the clone fixture, check the factory beforehand.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> NewGroup(const std::wstring& name) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = factory->CreateMEPMaterialSerieGroup();
    std::wstring text = name;
    group->SetName(text);
    group->SetMEPType(MEPObjectType_Duct);
    group->SetDisciplineId(MEPDiscipline_HVAC);
    return group;
}

TEST(MEPMaterialSerie, NewSerieHoldsTheDefaults) {
    ProjectSettingMEPMaterialSerie serie;
    // A second instance shows that ids are made per object and are not a fixed default.
    ProjectSettingMEPMaterialSerie other;
    EXPECT_FALSE(serie.GetId().empty());
    EXPECT_NE(serie.GetId(), other.GetId());
    EXPECT_EQ(serie.GetName(), L"");
    EXPECT_EQ(serie.GetMinSize(), 0.0);
    EXPECT_EQ(serie.GetMaxSize(), tesk::Constants::MAX_MODEL_SIZE);
    EXPECT_EQ(serie.GetJunctionType(), 0);
    EXPECT_EQ(serie.GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(serie.GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(serie.GetCreateTime(), 0);
    EXPECT_EQ(serie.GetSerieGroup(), nullptr);
    EXPECT_EQ(serie.GetSizeModule(), nullptr);
    EXPECT_EQ(serie.GetConnectionSerie(), nullptr);
    // With no size module held, both shape getters answer -1. A new size module reports 0 for its
    // shapes, so -1 lets a caller tell a missing module from one left at its defaults.
    EXPECT_EQ(serie.GetDuctShape(), -1);
    EXPECT_EQ(serie.GetTrayShape(), -1);
    // Copying an absent connection serie gives an empty handle instead of failing.
    EXPECT_FALSE(serie.CloneConnectionSerie());
    EXPECT_TRUE(ProjectSettingMEPMaterialSerie::Create());
}

TEST(MEPMaterialSerie, ShapesComeFromTheHeldSizeModule) {
    ProjectSettingMEPMaterialSerie serie;
    tesk::OwnerPtr<IProjectSettingSizeModule> module = NewSizeModule(SectionType_Rectangular, CableTrayShape_Tray);
    serie.SetSizeModule(module);
    EXPECT_EQ(serie.GetDuctShape(), SectionType_Rectangular);
    EXPECT_EQ(serie.GetTrayShape(), CableTrayShape_Tray);
}

TEST(MEPMaterialSerie, SettersTakeTheHeldSettingsOver) {
    ProjectSettingMEPMaterialSerie serie;
    tesk::OwnerPtr<IProjectSettingSizeModule> module = NewSizeModule(SectionType_Round, CableTrayShape_Trough);
    // The address has to be read before the hand-over, because the setter empties the handle.
    // Finding the same address in the serie afterwards proves that the object was moved in and not
    // copied.
    const IProjectSettingSizeModule* rawModule = module.get();
    // This setter empties the caller's handle although it is passed without std::move, so the
    // caller must not use the handle afterwards.
    serie.SetSizeModule(module);
    EXPECT_FALSE(module);
    EXPECT_EQ(serie.GetSizeModule(), rawModule);

    tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = NewConnectionSerie(L"Flanged");
    const IProjectSettingConnectionSerie* rawConnection = connection.get();
    serie.SetConnectionSerie(connection);
    EXPECT_FALSE(connection);
    EXPECT_EQ(serie.GetConnectionSerie(), rawConnection);

    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = NewGroup(L"Galvanised");
    ASSERT_TRUE(group);
    const IProjectSettingMEPMaterialSerieGroup* rawGroup = group.get();
    // The group is handed over with an explicit std::move, unlike the size module and connection
    // serie above.
    serie.SetSerieGroup(std::move(group));
    EXPECT_FALSE(group);
    EXPECT_EQ(serie.GetSerieGroup(), rawGroup);

    // Empty handles clear the slots.
    const int before = test::FakeComponent::s_live;
    tesk::OwnerPtr<IProjectSettingSizeModule> noModule;
    tesk::OwnerPtr<IProjectSettingConnectionSerie> noConnection;
    serie.SetSizeModule(noModule);
    serie.SetConnectionSerie(noConnection);
    // A temporary empty handle is enough here, while the two setters above are given named ones.
    serie.SetSerieGroup({});
    EXPECT_EQ(serie.GetSizeModule(), nullptr);
    EXPECT_EQ(serie.GetConnectionSerie(), nullptr);
    EXPECT_EQ(serie.GetSerieGroup(), nullptr);
    // The connection serie owned one component through its elbow fitting. Clearing the slot must
    // destroy the serie and that component with it, so the counter falls by exactly one; the group
    // and the size module hold no FakeComponent.
    EXPECT_EQ(test::FakeComponent::s_live, before - 1);
    // The shape follows the module: once the module is gone, the earlier SectionType_Round is no
    // longer reported.
    EXPECT_EQ(serie.GetDuctShape(), -1);
}

TEST(MEPMaterialSerie, ConnectionSerieIdAndCopy) {
    ProjectSettingMEPMaterialSerie serie;
    std::wstring id = L"cos-1";
    // Setting the id while no connection serie is held must be harmless and must not create one.
    serie.SetConnectionSerieId(id);
    EXPECT_EQ(serie.GetConnectionSerie(), nullptr);

    tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = NewConnectionSerie(L"Flanged");
    serie.SetConnectionSerie(connection);
    // The id is set again after the hand-over, since it is the held connection serie that receives
    // it.
    serie.SetConnectionSerieId(id);
    EXPECT_EQ(serie.GetConnectionSerie()->GetId(), L"cos-1");

    // The copy needs the factory, so a missing one is reported here by name rather than as an
    // unexplained empty copy.
    ASSERT_NE(IDuvoDataSetFactory::Get(), nullptr) << "the add-in publishes no factory";
    tesk::OwnerPtr<IProjectSettingConnectionSerie> copy = serie.CloneConnectionSerie();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), serie.GetConnectionSerie());
    // The copy carries the name and the fitting over but gets an id of its own, even where the
    // source id was set by hand.
    EXPECT_NE(copy->GetId(), L"cos-1");
    EXPECT_EQ(copy->GetName(), L"Flanged");
    EXPECT_EQ(copy->GetProducts().size(), 1u);
}

// Holds a source serie whose values differ from the defaults, for example Duct instead of Pipe and
// a minimum size of 80 instead of 0. A value that Clone() leaves out then shows up as a default in
// the copy.
class MEPMaterialSerieClone : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running. Without this check
        // NewGroup() would return an empty handle and the tests would read through a null group.
        ASSERT_NE(IDuvoDataSetFactory::Get(), nullptr) << "the add-in publishes no factory";
        std::wstring name = L"Galvanised steel";
        m_source.SetName(name);
        m_source.SetMEPType(MEPObjectType_Duct);
        m_source.SetDisciplineId(MEPDiscipline_HVAC);
        m_source.SetMinSize(80.0);
        m_source.SetMaxSize(2000.0);
        m_source.SetCreateTime(42);
        m_source.SetJunctionType(PreferredJunction_Tap);
        m_source.SetSerieGroup(NewGroup(L"Steel"));
        tesk::OwnerPtr<IProjectSettingSizeModule> module = NewSizeModule(SectionType_Rectangular, CableTrayShape_Tray);
        m_source.SetSizeModule(module);
        tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = NewConnectionSerie(L"Flanged");
        m_source.SetConnectionSerie(connection);
    }

    ProjectSettingMEPMaterialSerie m_source;
};

TEST_F(MEPMaterialSerieClone, CopiesValuesAndPartsWithTheirIds) {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> copy = m_source.Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetId(), m_source.GetId());
    EXPECT_EQ(copy->GetName(), L"Galvanised steel");
    EXPECT_EQ(copy->GetMEPType(), MEPObjectType_Duct);
    EXPECT_EQ(copy->GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(copy->GetMinSize(), 80.0);
    EXPECT_EQ(copy->GetMaxSize(), 2000.0);
    EXPECT_EQ(copy->GetCreateTime(), 42);
    EXPECT_EQ(copy->GetJunctionType(), PreferredJunction_Tap);
    // The two shapes are read through the copy's own size module, so they also show that the
    // module arrived with its values.
    EXPECT_EQ(copy->GetDuctShape(), SectionType_Rectangular);
    EXPECT_EQ(copy->GetTrayShape(), CableTrayShape_Tray);

    // Group and size module are shared settings: same ids, own objects.
    ASSERT_NE(copy->GetSerieGroup(), nullptr);
    EXPECT_NE(copy->GetSerieGroup(), m_source.GetSerieGroup());
    EXPECT_EQ(copy->GetSerieGroup()->GetId(), m_source.GetSerieGroup()->GetId());
    EXPECT_EQ(copy->GetSerieGroup()->GetName(), L"Steel");
    ASSERT_NE(copy->GetSizeModule(), nullptr);
    EXPECT_NE(copy->GetSizeModule(), m_source.GetSizeModule());
    EXPECT_EQ(copy->GetSizeModule()->GetId(), m_source.GetSizeModule()->GetId());
    EXPECT_EQ(copy->GetSizeModule()->GetDuctSizeList().size(), 1u);
    // The connection serie belongs to the serie alone: a new id.
    ASSERT_NE(copy->GetConnectionSerie(), nullptr);
    EXPECT_NE(copy->GetConnectionSerie(), m_source.GetConnectionSerie());
    EXPECT_NE(copy->GetConnectionSerie()->GetId(), m_source.GetConnectionSerie()->GetId());
    EXPECT_EQ(copy->GetConnectionSerie()->GetName(), L"Flanged");
    EXPECT_EQ(copy->GetConnectionSerie()->GetProducts().size(), 1u);
}

TEST_F(MEPMaterialSerieClone, EditsOfTheCopyLeaveTheSourceAlone) {
    const std::wstring connectionId = m_source.GetConnectionSerie()->GetId();
    // These addresses are kept to show later that the source still holds the very same objects,
    // not merely equal ones.
    const IProjectSettingSizeModule* sourceModule = m_source.GetSizeModule();
    const IProjectSettingMEPMaterialSerieGroup* sourceGroup = m_source.GetSerieGroup();

    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> copy = m_source.Clone();
    ASSERT_TRUE(copy);
    std::wstring newId = L"cos-2";
    // Rewrites the id inside the copy's connection serie. If both series shared that object, the
    // source id compared below would change too.
    copy->SetConnectionSerieId(newId);
    tesk::OwnerPtr<IProjectSettingSizeModule> module = NewSizeModule(SectionType_Oval, CableTrayShape_Ladder);
    copy->SetSizeModule(module);
    copy->SetSerieGroup(NewGroup(L"Other"));
    std::wstring renamed = L"renamed";
    copy->SetName(renamed);
    // The copy is destroyed before the source is examined. A part owned by both would be gone by
    // now, and the reads below would go through a dangling pointer.
    copy.reset();

    EXPECT_EQ(m_source.GetConnectionSerie()->GetId(), connectionId);
    EXPECT_EQ(m_source.GetSizeModule(), sourceModule);
    EXPECT_EQ(m_source.GetDuctShape(), SectionType_Rectangular);
    EXPECT_EQ(m_source.GetSerieGroup(), sourceGroup);
    EXPECT_EQ(sourceGroup->GetName(), L"Steel");
    EXPECT_EQ(m_source.GetName(), L"Galvanised steel");
}

TEST_F(MEPMaterialSerieClone, FailsWhenAPartCannotBeCopied) {
    // The part's own Clone() may warn first; the serie's warning comes last.
    struct Case {
        test::FactorySlot failing;
        const wchar_t* warning;
    };
    // One row for the serie itself and one for each part it copies, paired with the last warning
    // expected when that factory slot gives nothing.
    const Case cases[] = {
        {test::FactorySlot::MEPMaterialSerie, L"retSerie为空"},
        {test::FactorySlot::SerieGroup, L"group为空"},
        {test::FactorySlot::SizeModule, L"sizeModule为空"},
        {test::FactorySlot::ConnectionSerie, L"connectionSerie为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failing));
        // Read anew in each round and after the fixture is filled, so the component already owned
        // by m_source is part of the baseline.
        const int before = test::FakeComponent::s_live;
        test::RecordingScope recording;
        test::FactorySwitch factory({c.failing});
        EXPECT_FALSE(m_source.Clone());
        ASSERT_FALSE(recording.Warnings().empty());
        EXPECT_EQ(recording.Warnings().back().message, c.warning);
        EXPECT_EQ(recording.Warnings().back().function, L"duvo::ProjectSettingMEPMaterialSerie::Clone");
        // Whatever the failed clone had copied before it stopped must have been released, and the
        // source's own component must still be alive, so the counter is back at its starting
        // value.
        EXPECT_EQ(test::FakeComponent::s_live, before);
    }
}

TEST_F(MEPMaterialSerieClone, FailsRatherThanDropTheFittings) {
    tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = NewConnectionSerie(L"Broken");
    tesk::OwnerPtr<IDuvoProjectSettingComponent> none;
    // The helper's elbow is valid and this cap has no component. A single product that cannot be
    // copied must make the whole clone fail, not produce a copy with one fitting fewer.
    connection->AddFitting(FittingPart_Cap, RuleGroup_Cap, none, 1.0, 2.0);
    m_source.SetConnectionSerie(connection);

    test::RecordingScope recording;
    EXPECT_FALSE(m_source.Clone());
    // The order shows the path of the failure: the connection serie first reports the product
    // without a component and returns nothing, then the serie reports the missing connection
    // serie.
    EXPECT_EQ(recording.WarningMessages(),
              (std::vector<std::wstring>{L"product.m_opComponent为空", L"connectionSerie为空"}));
}

TEST(SystemMaterialSerie, HoldsASerieIdAndTakesItsSerieOver) {
    ProjectSettingSystemMaterialSerie pair;
    ProjectSettingSystemMaterialSerie other;
    EXPECT_FALSE(pair.GetSerieId().empty());
    EXPECT_NE(pair.GetSerieId(), other.GetSerieId());
    EXPECT_EQ(pair.GetMEPMaterialSerie(), nullptr);

    std::wstring id = L"serie-7";
    // The generated serie id is only a starting value and can be replaced.
    pair.SetSerieId(id);
    EXPECT_EQ(pair.GetSerieId(), L"serie-7");

    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = ProjectSettingMEPMaterialSerie::Create();
    const IProjectSettingMEPMaterialSerie* raw = serie.get();
    pair.SetMEPMaterialSerie(std::move(serie));
    EXPECT_FALSE(serie);
    EXPECT_EQ(pair.GetMEPMaterialSerie(), raw);
    // The new serie is created as the argument, while the pair still holds the old one. Both exist
    // at that moment, so their addresses must differ.
    pair.SetMEPMaterialSerie(ProjectSettingMEPMaterialSerie::Create());
    // The old address is only compared and must not be dereferenced, because its object has been
    // replaced.
    EXPECT_NE(pair.GetMEPMaterialSerie(), raw);
    EXPECT_TRUE(ProjectSettingSystemMaterialSerie::Create());
}

}  // namespace
}  // namespace duvo
