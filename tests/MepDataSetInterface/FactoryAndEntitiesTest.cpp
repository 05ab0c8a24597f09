/*
 * Checks the factory published in a static slot and the material and serie group objects made
 * through it. Cloning goes through that slot, so without a factory it warns and returns an empty
 * handle. The slot is shared by the whole process, and a test that changes it has to put the old
 * pointer back for those that follow. Identity is the recurring theme: new objects and clones get
 * fresh ids, while copy construction and assignment carry the id over.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DuvoDataSetFactory.h"
#include "DuvoProjectSettingMaterial.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemMaterialSerie.h"
#include "IProjectSettingSystemType.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"
#include "Recorders.h"

namespace {

using namespace duvo;

// Withdraws the published factory for the life of a scope.
class NoFactory {
public:
    // The member initializer runs before the body, so the pointer is saved before the slot is
    // cleared. The factory itself is not destroyed.
    NoFactory() : m_saved(IDuvoDataSetFactory::m_pFactory) { IDuvoDataSetFactory::m_pFactory = nullptr; }
    // Runs on every exit from the scope, including the early return of a failed ASSERT, so later
    // tests find the factory again.
    ~NoFactory() { IDuvoDataSetFactory::m_pFactory = m_saved; }
    // A copy would write the saved pointer back a second time, possibly while another scope still
    // needs the slot empty.
    NoFactory(const NoFactory&) = delete;
    NoFactory& operator=(const NoFactory&) = delete;

private:
    // Borrowed, not owned; it may be null if no factory was published.
    IDuvoDataSetFactory* m_saved;
};

TEST(Factory, IsPublishedWhenTheAddinIsLoaded) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    ASSERT_NE(factory, nullptr);
    // The slot has the interface type; the cast confirms the concrete factory behind it.
    EXPECT_NE(dynamic_cast<DuvoDataSetFactory*>(factory), nullptr);
}

TEST(Factory, EntryPointsDoNothing) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    InitializeAddin();
    UnInitializeAddin();
    EXPECT_EQ(IDuvoDataSetFactory::Get(), factory);
}

TEST(Factory, DestroyingAFactoryClearsTheSlot) {
    // Kept by hand, because destroying the other factory clears the slot without bringing back the
    // earlier one.
    IDuvoDataSetFactory* published = IDuvoDataSetFactory::Get();
    {
        DuvoDataSetFactory other;
        // The slot must point at this object when the inner scope ends. Its destructor then resets
        // it to null, where it would otherwise refer to a dead stack object.
        IDuvoDataSetFactory::m_pFactory = &other;
    }
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    // The check above is an EXPECT, not an ASSERT, so this line is reached even when it fails.
    IDuvoDataSetFactory::m_pFactory = published;
}

TEST(Factory, EverySlotMakesANewObjectWithAFreshId) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    ASSERT_NE(factory, nullptr);
    std::set<std::wstring> ids;
    auto material = factory->CreateMaterial();
    auto group = factory->CreateMEPMaterialSerieGroup();
    auto sizeModule = factory->CreateSizeModule();
    auto connection = factory->CreateConnectionSerie();
    auto systemMaterialSerie = factory->CreateSystemMaterialSerie();
    auto systemType = factory->CreateSystemType();
    auto serie = factory->CreateMEPMaterialSerie();
    auto circuitTemplate = factory->CreateCircuitTemplate();
    // Handles are checked with ASSERT before the loop, which reads an id through them and could
    // not do so on an empty one.
    ASSERT_TRUE(material);
    ASSERT_TRUE(group);
    ASSERT_TRUE(sizeModule);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(systemMaterialSerie);
    ASSERT_TRUE(systemType);
    ASSERT_TRUE(serie);
    ASSERT_TRUE(circuitTemplate);
    // Compares ids across different kinds of object, not just within one. The system material
    // serie is checked for existence only and takes no part here.
    for (const std::wstring& id : {material->GetId(), group->GetId(), sizeModule->GetId(), connection->GetId(),
                                   systemType->GetId(), serie->GetId(), circuitTemplate->GetId()}) {
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(ids.insert(id).second) << "repeated id";
    }
}

TEST(Factory, CreateDatasetTakesThePathsAsGiven) {
    // None of these paths has to lead to a real file: creation still gives a dataset, which
    // reports the settings path unchanged.
    auto dataset = IDuvoDataSetFactory::Get()->CreateDataset(L"/no/such/settings.zset", L"/no/such/component.db",
                                                             L"/no/such/combined.db", L"/no/such/binary");
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->GetDatasetFilePath(), L"/no/such/settings.zset");
}

TEST(Material, StartsInItsDefaultState) {
    // Built directly and not through Create, so the defaults and the non-empty id come from
    // construction itself.
    ProjectSettingMaterial material;
    EXPECT_TRUE(material.GetName().empty());
    EXPECT_EQ(material.GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(material.GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(material.GetCreateTime(), 0);
    EXPECT_FALSE(material.GetId().empty());
}

TEST(Material, IdsAreFreshAndDistinct) {
    std::set<std::wstring> ids;
    // Each material is destroyed before the next is made, so its memory may be reused; an id
    // derived from the address could repeat here.
    for (int i = 0; i < 200; ++i) {
        auto material = ProjectSettingMaterial::Create();
        ASSERT_TRUE(material);
        ASSERT_FALSE(material->GetId().empty());
        EXPECT_TRUE(ids.insert(material->GetId()).second);
    }
}

TEST(Material, CloneCopiesEveryFieldButTheId) {
    auto material = ProjectSettingMaterial::Create();
    std::wstring name = L"PPR";
    material->SetName(name);
    // Every value differs from its default, for example Conduit instead of Pipe and 5 instead of
    // 0, so a field that Clone forgot would show up.
    material->SetMEPType(MEPObjectType_Conduit);
    material->SetDisciplineId(MEPDiscipline_Electrical);
    material->SetCreateTime(5);

    auto copy = material->Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), material.get());
    EXPECT_NE(copy->GetId(), material->GetId());
    EXPECT_FALSE(copy->GetId().empty());
    EXPECT_EQ(copy->GetName(), L"PPR");
    EXPECT_EQ(copy->GetMEPType(), MEPObjectType_Conduit);
    EXPECT_EQ(copy->GetDisciplineId(), MEPDiscipline_Electrical);
    EXPECT_EQ(copy->GetCreateTime(), 5);
}

TEST(Material, CloneWithoutFactoryWarnsAndGivesNothing) {
    ProjectSettingMaterial material;
    duvo::test::RecordingScope rec;
    // Declared after the recorder and therefore destroyed first: the slot is restored while
    // recording is still on.
    NoFactory noFactory;
    EXPECT_FALSE(material.Clone());
    auto warnings = rec.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].function, L"duvo::ProjectSettingMaterial::Clone");
    EXPECT_EQ(warnings[0].message, L"retMaterial为空");
    EXPECT_EQ(warnings[0].file, L"DuvoProjectSettingMaterial.cpp");
}

TEST(Material, CopyConstructionAndAssignmentKeepTheId) {
    ProjectSettingMaterial material;
    std::wstring name = L"Steel";
    material.SetName(name);
    material.SetMEPType(MEPObjectType_Duct);
    material.SetDisciplineId(MEPDiscipline_HVAC);
    // A negative time must come through both kinds of copy unchanged.
    material.SetCreateTime(-7);

    // Unlike Clone, this duplicates the identity too, so two objects now share one id. A container
    // would treat them as the same entry.
    ProjectSettingMaterial copy(material);
    EXPECT_EQ(copy.GetId(), material.GetId());
    EXPECT_EQ(copy.GetName(), L"Steel");
    EXPECT_EQ(copy.GetMEPType(), MEPObjectType_Duct);
    EXPECT_EQ(copy.GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(copy.GetCreateTime(), -7);

    ProjectSettingMaterial assigned;
    // Makes sure the ids differ beforehand, so the equality after the assignment proves that the
    // id was overwritten.
    EXPECT_NE(assigned.GetId(), material.GetId());
    assigned = material;
    EXPECT_EQ(assigned.GetId(), material.GetId());
    EXPECT_EQ(assigned.GetName(), L"Steel");
    EXPECT_EQ(assigned.GetMEPType(), MEPObjectType_Duct);
    EXPECT_EQ(assigned.GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(assigned.GetCreateTime(), -7);
}

TEST(Material, SettersChangeOnlyTheirField) {
    ProjectSettingMaterial material;
    material.SetMEPType(MEPObjectType_Duct);
    EXPECT_EQ(material.GetDisciplineId(), MEPDiscipline_Plumbing);
    std::wstring id = L"given-id";
    material.SetId(id);
    EXPECT_EQ(material.GetId(), L"given-id");
    // The caller's string must still hold its text after the call, so the setter may not move it
    // away.
    EXPECT_EQ(id, L"given-id");
    // Values that no enumerator names are kept as they are.
    material.SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(77));
    // Reading back 77 shows that the setter neither clamps the value nor falls back to a default.
    EXPECT_EQ(static_cast<int>(material.GetMEPType()), 77);
}

TEST(SerieGroup, StartsInItsDefaultState) {
    ProjectSettingMEPMaterialSerieGroup group;
    EXPECT_TRUE(group.GetName().empty());
    EXPECT_EQ(group.GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(group.GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(group.GetCreateTime(), 0);
    EXPECT_FALSE(group.GetId().empty());
    // A second group made the same way must not share the first one's id.
    ProjectSettingMEPMaterialSerieGroup other;
    EXPECT_NE(other.GetId(), group.GetId());
}

TEST(SerieGroup, CloneCopiesEveryFieldButTheId) {
    auto group = ProjectSettingMEPMaterialSerieGroup::Create();
    ASSERT_TRUE(group);
    std::wstring name = L"Group A";
    group->SetName(name);
    group->SetMEPType(MEPObjectType_Duct);
    group->SetDisciplineId(MEPDiscipline_HVAC);
    // Larger than 4294967295, the biggest unsigned 32-bit value, so a time narrowed to 32 bits
    // anywhere on the way would fail the comparison below.
    group->SetCreateTime(1234567890123LL);

    auto copy = group->Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetId(), group->GetId());
    EXPECT_FALSE(copy->GetId().empty());
    EXPECT_EQ(copy->GetName(), L"Group A");
    EXPECT_EQ(copy->GetMEPType(), MEPObjectType_Duct);
    EXPECT_EQ(copy->GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(copy->GetCreateTime(), 1234567890123LL);
}

TEST(SerieGroup, CloneWithoutFactoryWarnsAndGivesNothing) {
    ProjectSettingMEPMaterialSerieGroup group;
    duvo::test::RecordingScope rec;
    NoFactory noFactory;
    EXPECT_FALSE(group.Clone());
    auto warnings = rec.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].function, L"duvo::ProjectSettingMEPMaterialSerieGroup::Clone");
    EXPECT_EQ(warnings[0].message, L"retGroup为空");
    // The group's warning names the serie source file, not one called after the group class;
    // moving Clone elsewhere would change this expectation.
    EXPECT_EQ(warnings[0].file, L"ProjectSettingMEPMaterialSerie.cpp");
}

}  // namespace
