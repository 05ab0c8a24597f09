/*
 * Checks a size module: its default values, the discipline it derives from its type, the hand-over
 * of its material, its pipe, duct and cable lists, and its clone. One table of operations runs the
 * same row checks over the three lists. Clone tests go through the published factory, with chosen
 * slots made to fail and the warnings recorded. A recurring theme is order: the module's type
 * setter also writes the discipline, so a discipline that should last has to be set after the
 * type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DuvoProjectSettingSizeModule.h"
#include "FactorySwitch.h"
#include "IDuvoDataSetFactory.h"
#include "Recorders.h"

namespace duvo {
namespace {

// Returns an empty handle if no factory is published. The discipline is written after the type, so
// the caller's value is the last one set, and the create time of 7 differs from zero so that a
// copy can be seen to carry it.
tesk::OwnerPtr<IProjectSettingMaterial> NewMaterial(const std::wstring& name, MEPDisciplineId discipline) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    tesk::OwnerPtr<IProjectSettingMaterial> material = factory->CreateMaterial();
    std::wstring text = name;
    material->SetName(text);
    material->SetMEPType(MEPObjectType_Pipe);
    material->SetDisciplineId(discipline);
    material->SetCreateTime(7);
    return material;
}

class SizeModuleClone : public ::testing::Test {
protected:
    // Clone() gets its result from the factory, so these tests stop here when none is published.
    // Tests that never clone use the plain TEST form and do not depend on this check.
    void SetUp() override { ASSERT_NE(IDuvoDataSetFactory::Get(), nullptr) << "the add-in publishes no factory"; }
};

TEST(SizeModule, NewModuleHoldsTheDefaults) {
    ProjectSettingSizeModule module;
    ProjectSettingSizeModule other;
    EXPECT_FALSE(module.GetId().empty());
    EXPECT_NE(module.GetId(), other.GetId());
    EXPECT_EQ(module.GetName(), L"");
    EXPECT_EQ(module.GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(module.GetDisciplineId(), 0);
    EXPECT_EQ(module.GetCreateTime(), 0);
    EXPECT_EQ(module.GetRoughness(), 0.0);
    EXPECT_EQ(module.GetDuctShape(), 0);
    EXPECT_EQ(module.GetCableTrayShape(), 0);
    EXPECT_EQ(module.GetPressureGrade(), 2);
    EXPECT_EQ(module.GetCableSpecTypeName(), L"");
    EXPECT_EQ(module.GetCableMaterial(), 0);
    EXPECT_EQ(module.GetCableEnvironmentTemperature(), 2);
    EXPECT_EQ(module.GetMaterial(), nullptr);
    EXPECT_TRUE(module.GetPipeSizeList().empty());
    EXPECT_TRUE(module.GetDuctSizeList().empty());
    EXPECT_TRUE(module.GetCableSpecificationList().empty());

    // The same default must hold for a module obtained through Create() as for one constructed
    // directly.
    tesk::OwnerPtr<IProjectSettingSizeModule> created = ProjectSettingSizeModule::Create();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetDisciplineId(), 0);
}

TEST(SizeModule, MEPTypeDerivesTheDisciplineOfItsKind) {
    struct Case {
        DuvoProjectSettingMEPObjectType type;
        MEPDisciplineId expected;
    };
    const Case cases[] = {
        {MEPObjectType_Duct, MEPDiscipline_HVAC},          {MEPObjectType_CableTray, MEPDiscipline_Electrical},
        {MEPObjectType_Conduit, MEPDiscipline_Electrical}, {MEPObjectType_Cable, MEPDiscipline_Electrical},
        {MEPObjectType_Pipe, MEPDiscipline_Plumbing},      {MEPObjectType_ElectricalSystemType, MEPDiscipline_Plumbing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ProjectSettingSizeModule module;
        // The discipline is preset to Plumbing. For duct, cable tray, conduit and cable the
        // expected value differs from it, so those rows show that SetMEPType() writes the
        // discipline itself.
        module.SetDisciplineId(MEPDiscipline_Plumbing);
        module.SetMEPType(c.type);
        EXPECT_EQ(module.GetMEPType(), c.type);
        EXPECT_EQ(module.GetDisciplineId(), c.expected);
    }

    ProjectSettingSizeModule module;
    module.SetMEPType(MEPObjectType_CableTray);
    // A discipline set after the type wins: the cable tray gave Electrical, and HVAC now replaces
    // it. In the opposite order the type would overwrite the chosen value.
    module.SetDisciplineId(MEPDiscipline_HVAC);
    EXPECT_EQ(module.GetDisciplineId(), MEPDiscipline_HVAC);
}

TEST(SizeModule, SetMaterialTakesTheMaterialOver) {
    ProjectSettingSizeModule module;
    tesk::OwnerPtr<IProjectSettingMaterial> first = NewMaterial(L"PPR", MEPDiscipline_Plumbing);
    ASSERT_TRUE(first);
    const IProjectSettingMaterial* raw = first.get();
    // The address was read beforehand, because the hand-over empties the handle.
    module.SetMaterial(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(module.GetMaterial(), raw);

    tesk::OwnerPtr<IProjectSettingMaterial> second = NewMaterial(L"Steel", MEPDiscipline_HVAC);
    ASSERT_TRUE(second);
    raw = second.get();
    // The second material was created while the module still held the first, so the two have
    // different addresses and the check below cannot pass by a reused one.
    module.SetMaterial(std::move(second));
    EXPECT_EQ(module.GetMaterial(), raw);
    EXPECT_EQ(module.GetMaterial()->GetName(), L"Steel");
    // An empty handle removes the material; there is no separate clear call in use here.
    module.SetMaterial({});
    EXPECT_EQ(module.GetMaterial(), nullptr);
}

// Each size list with its operations, so the row guards are checked once for all three.
struct SizeList {
    // Name of the list as it appears in the module's warnings; the expected texts are put together
    // from it.
    const wchar_t* member;
    std::function<void(IProjectSettingSizeModule&, float)> add;
    std::function<void(IProjectSettingSizeModule&, int)> erase;
    // Reduces each row to the one number given to add, so lists with different row types can be
    // compared with the same vector of floats.
    std::function<std::vector<float>(const IProjectSettingSizeModule&)> values;
    std::function<void(IProjectSettingSizeModule&)> clear;
};

std::vector<SizeList> SizeLists() {
    return {
        {L"m_pipeList",
         [](IProjectSettingSizeModule& m, float v) {
             // The fields are ID, OD, DN and Thickness in that order. Adding 10 gives 10, 11, 12
             // and 1, so reading back 10 shows that the value came from ID and not from a
             // neighbouring field.
             m.AddPipeSize({v, v + 1, v + 2, 1.0f});
         },
         [](IProjectSettingSizeModule& m, int row) { m.DeletePipeSize(row); },
         [](const IProjectSettingSizeModule& m) {
             std::vector<float> out;
             for (const auto& s : m.GetPipeSizeList()) out.push_back(s.ID);
             return out;
         },
         [](IProjectSettingSizeModule& m) { m.ClearPipeSizes(); }},
        {L"m_ductSizeList",
         [](IProjectSettingSizeModule& m, float v) {
             m.AddDuctSize({v, 1.0f});
         },
         [](IProjectSettingSizeModule& m, int row) { m.DeleteDuctSize(row); },
         [](const IProjectSettingSizeModule& m) {
             std::vector<float> out;
             for (const auto& s : m.GetDuctSizeList()) out.push_back(s.Size);
             return out;
         },
         [](IProjectSettingSizeModule& m) { m.ClearDuctSize(); }},
        {L"m_cableSpecList",
         [](IProjectSettingSizeModule& m, float v) {
             // The value travels in the current field and comes back as a float. Area and
             // temperature stay the same for each row, so the list must keep rows that differ only
             // in their current.
             m.AddCableSpecification({L"2.5", static_cast<std::int32_t>(v), 2});
         },
         [](IProjectSettingSizeModule& m, int row) { m.DeleteCableSpecification(row); },
         [](const IProjectSettingSizeModule& m) {
             std::vector<float> out;
             for (const auto& s : m.GetCableSpecificationList()) out.push_back(static_cast<float>(s.current));
             return out;
         },
         [](IProjectSettingSizeModule& m) { m.ClearCableSpecifications(); }},
    };
}

TEST(SizeModule, RowDeletionsWarnAndKeepTheListOnBadRows) {
    for (const SizeList& list : SizeLists()) {
        SCOPED_TRACE(::testing::Message() << list.member);
        ProjectSettingSizeModule module;
        test::RecordingScope recording;

        // Row 0 lies outside an empty list as well, yet the warning must be the one for emptiness:
        // that case is reported before the row is compared with the size.
        list.erase(module, 0);
        ASSERT_EQ(recording.WarningMessages(), std::vector<std::wstring>{std::wstring(list.member) + L" is empty"});

        list.add(module, 10);
        list.add(module, 20);
        // With two rows the valid indexes are 0 and 1, so 2 is the first one past the end and -1
        // the first one below the start.
        for (int row : {2, -1}) {
            // Drops the warnings of the previous round; otherwise the comparison with a single
            // expected message would fail.
            recording.Clear();
            list.erase(module, row);
            EXPECT_EQ(recording.WarningMessages(),
                      std::vector<std::wstring>{L"index row exceeds " + std::wstring(list.member)});
            EXPECT_EQ(list.values(module), (std::vector<float>{10, 20}));
        }

        recording.Clear();
        list.add(module, 30);
        // Deleting row 1 of 10, 20, 30 leaves 10, 30: the later row moves down, so an index noted
        // before a deletion may point to another row or past the end.
        list.erase(module, 1);
        EXPECT_TRUE(recording.Warnings().empty());
        EXPECT_EQ(list.values(module), (std::vector<float>{10, 30}));
        list.clear(module);
        EXPECT_TRUE(list.values(module).empty());
    }
}

TEST(SizeModule, RowDeletionWarningsNameTheOperation) {
    ProjectSettingSizeModule module;
    test::RecordingScope recording;
    module.DeletePipeSize(0);
    module.DeleteDuctSize(0);
    module.DeleteCableSpecification(0);
    // The three deletions ran on empty lists, so each one left exactly one warning, in call order.
    const auto warnings = recording.Warnings();
    ASSERT_EQ(warnings.size(), 3u);
    // The function is recorded with its namespace and class, while the file is recorded by name
    // without a directory.
    EXPECT_EQ(warnings[0].function, L"duvo::ProjectSettingSizeModule::DeletePipeSize");
    EXPECT_EQ(warnings[1].function, L"duvo::ProjectSettingSizeModule::DeleteDuctSize");
    EXPECT_EQ(warnings[2].function, L"duvo::ProjectSettingSizeModule::DeleteCableSpecification");
    EXPECT_EQ(warnings[0].file, L"DuvoProjectSettingSizeModule.cpp");
}

TEST(SizeModule, CurrentTemperatureMapTakesTheFirstSpecOfEachAreaAtTheModuleTemperature) {
    // A new module has temperature 2. The first row is stored for 1 and the last for 3, so both
    // are skipped. Of the two rows for area 2.5 at temperature 2 the earlier one, 25, is kept and
    // 30 is ignored; area 4 gives 32.
    ProjectSettingSizeModule module;
    module.AddCableSpecification({L"2.5", 20, 1});
    module.AddCableSpecification({L"2.5", 25, 2});
    module.AddCableSpecification({L"2.5", 30, 2});
    module.AddCableSpecification({L"4", 32, 2});
    module.AddCableSpecification({L"1.5", 16, 3});
    EXPECT_EQ(module.GetCableSpecificationListOfCurrentTemperature(),
              (std::map<std::wstring, int>{{L"2.5", 25}, {L"4", 32}}));

    // The map is worked out from the stored rows for the present temperature, so switching it
    // needs no rows to be added again. Only the first row matches now, which gives 20 for area
    // 2.5.
    module.SetCableEnvironmentTemperature(EnvironmentTemperature_25);
    EXPECT_EQ(module.GetCableSpecificationListOfCurrentTemperature(), (std::map<std::wstring, int>{{L"2.5", 20}}));
}

TEST_F(SizeModuleClone, CopiesEveryValueUnderANewId) {
    ProjectSettingSizeModule source;
    std::wstring name = L"PPR S5";
    source.SetName(name);
    source.SetMEPType(MEPObjectType_Cable);
    // Set after the type on purpose: Cable alone would give Electrical. The copy keeps HVAC only
    // if Clone() also ends with the source's discipline and not with the one derived from the
    // type.
    source.SetDisciplineId(MEPDiscipline_HVAC);
    // This number does not fit in 32 bits, so a create time narrowed on its way to the copy would
    // be noticed.
    source.SetCreateTime(1234567890123);
    source.SetRoughness(0.05);
    source.SetDuctShape(SectionType_Oval);
    source.SetCableTrayShape(CableTrayShape_Ladder);
    source.SetPressureGrade(PressureGrade_High);
    std::wstring specType = L"YJV";
    source.SetCableSpecTypeName(specType);
    source.SetCableMaterial(CableMaterial_Aluminium);
    source.SetCableEnvironmentTemperature(EnvironmentTemperature_40);
    // The four numbers in a row are all different, so a swap of two fields during copying cannot
    // go unseen.
    source.AddPipeSize({20.4f, 25.0f, 20.0f, 2.3f});
    source.AddPipeSize({26.2f, 32.0f, 25.0f, 2.9f});
    source.AddDuctSize({100.0f, 1.0f});
    source.AddCableSpecification({L"2.5", 25, 4});

    tesk::OwnerPtr<IProjectSettingSizeModule> copy = source.Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetId(), source.GetId());
    EXPECT_EQ(copy->GetName(), L"PPR S5");
    EXPECT_EQ(copy->GetMEPType(), MEPObjectType_Cable);
    EXPECT_EQ(copy->GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(copy->GetCreateTime(), 1234567890123);
    EXPECT_EQ(copy->GetRoughness(), 0.05);
    EXPECT_EQ(copy->GetDuctShape(), SectionType_Oval);
    EXPECT_EQ(copy->GetCableTrayShape(), CableTrayShape_Ladder);
    EXPECT_EQ(copy->GetPressureGrade(), PressureGrade_High);
    EXPECT_EQ(copy->GetCableSpecTypeName(), L"YJV");
    EXPECT_EQ(copy->GetCableMaterial(), CableMaterial_Aluminium);
    EXPECT_EQ(copy->GetCableEnvironmentTemperature(), EnvironmentTemperature_40);
    // No material was set on the source, so the copy has none and the clone must still succeed.
    EXPECT_EQ(copy->GetMaterial(), nullptr);
    ASSERT_EQ(copy->GetPipeSizeList().size(), 2u);
    // The second row is examined field by field, which shows that rows after the first are copied
    // too and stay in order.
    EXPECT_EQ(copy->GetPipeSizeList()[1].ID, 26.2f);
    EXPECT_EQ(copy->GetPipeSizeList()[1].OD, 32.0f);
    EXPECT_EQ(copy->GetPipeSizeList()[1].DN, 25.0f);
    EXPECT_EQ(copy->GetPipeSizeList()[1].Thickness, 2.9f);
    ASSERT_EQ(copy->GetDuctSizeList().size(), 1u);
    EXPECT_EQ(copy->GetDuctSizeList()[0].Size, 100.0f);
    ASSERT_EQ(copy->GetCableSpecificationList().size(), 1u);
    EXPECT_EQ(copy->GetCableSpecificationList()[0].area, L"2.5");
    // The environment temperature travels with the cable sizes it selects.
    EXPECT_EQ(copy->GetCableSpecificationListOfCurrentTemperature(),
              source.GetCableSpecificationListOfCurrentTemperature());
}

TEST_F(SizeModuleClone, HoldsItsOwnCopyOfTheMaterialUnderTheSameId) {
    ProjectSettingSizeModule source;
    source.SetMaterial(NewMaterial(L"Steel", MEPDiscipline_HVAC));
    // One row, so that clearing the copy's list later has something to remove and the source can
    // be seen to keep its own.
    source.AddPipeSize({20.4f, 25.0f, 20.0f, 2.3f});
    const IProjectSettingMaterial* sourceMaterial = source.GetMaterial();

    tesk::OwnerPtr<IProjectSettingSizeModule> copy = source.Clone();
    ASSERT_TRUE(copy);
    const IProjectSettingMaterial* material = copy->GetMaterial();
    ASSERT_NE(material, nullptr);
    // Different objects with equal ids: each module owns its material, but both refer to the same
    // record.
    EXPECT_NE(material, sourceMaterial);
    EXPECT_EQ(material->GetId(), sourceMaterial->GetId());
    EXPECT_EQ(material->GetName(), L"Steel");
    EXPECT_EQ(material->GetMEPType(), MEPObjectType_Pipe);
    // Same id means same record: the copy must not carry another discipline into it.
    EXPECT_EQ(material->GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(material->GetCreateTime(), 7);

    // Edits of the copy stay with the copy.
    copy->SetMaterial(NewMaterial(L"Copper", MEPDiscipline_Plumbing));
    // Were the rows shared, this would empty the source's list as well.
    copy->ClearPipeSizes();
    std::wstring renamed = L"renamed";
    copy->SetName(renamed);
    EXPECT_EQ(source.GetMaterial(), sourceMaterial);
    EXPECT_EQ(sourceMaterial->GetName(), L"Steel");
    EXPECT_EQ(source.GetPipeSizeList().size(), 1u);
    EXPECT_EQ(source.GetName(), L"");
}

TEST_F(SizeModuleClone, FailsWithAWarningWhenTheFactoryGivesNothing) {
    struct Case {
        std::set<test::FactorySlot> failing;
        bool withMaterial;
        std::vector<std::wstring> warnings;
    };
    const Case cases[] = {
        {{test::FactorySlot::SizeModule}, false, {L"retSizeModule为空"}},
        {{test::FactorySlot::Material}, true, {L"material为空"}},
    };
    for (const Case& c : cases) {
        ProjectSettingSizeModule source;
        // The material must be made before the factory is switched. NewMaterial() uses the same
        // factory, and with its material slot failing there would be nothing for the source to
        // hold.
        if (c.withMaterial) source.SetMaterial(NewMaterial(L"Steel", MEPDiscipline_HVAC));
        // Recording starts once the source is ready, so the exact comparison below covers the
        // warnings of Clone() alone.
        test::RecordingScope recording;
        test::FactorySwitch factory(c.failing);
        EXPECT_FALSE(source.Clone());
        EXPECT_EQ(recording.WarningMessages(), c.warnings);
        // Using at() turns a missing warning into an exception that the test framework reports,
        // instead of an invalid read.
        EXPECT_EQ(recording.Warnings().at(0).function, L"duvo::ProjectSettingSizeModule::Clone");
    }

    // Without a material the material slot is never asked.
    ProjectSettingSizeModule plain;
    test::FactorySwitch factory({test::FactorySlot::Material});
    // The material slot fails here too, but this source holds no material, so the clone succeeds.
    EXPECT_TRUE(plain.Clone());
}

}  // namespace
}  // namespace duvo
