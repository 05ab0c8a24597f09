/*
 * Exercises the design data containers through their public interface: a test creates a container,
 * moves owned objects into it, and reads back the list of plain pointers to check order, identity
 * and size. Ownership passes to the container on adding, while the lists it returns only lend
 * pointers that die with their entries. Entries are matched by id, so adding a known id replaces
 * and deleting looks ids up. Refused input is observed through a recording scope, which must be
 * open before the call whose warning is expected.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DuvoDataset_DesignData.h"
#include "DuvoProjectSettingMaterial.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"
#include "Recorders.h"

namespace {

using namespace duvo;

// A new material already carries an id of its own; overwriting it lets a test force two objects to
// share an id. The setters get local non-const copies, so the caller's strings cannot be altered
// by them.
tesk::OwnerPtr<IProjectSettingMaterial> MaterialWithId(const std::wstring& id, const std::wstring& name) {
    auto material = ProjectSettingMaterial::Create();
    std::wstring idText = id;
    std::wstring nameText = name;
    material->SetId(idText);
    material->SetName(nameText);
    return material;
}

// Keeps the container's order, so comparing the result with a vector checks position as well as
// content. The names are copied and stay valid after the container changes.
std::vector<std::wstring> Names(const IMaterialData& data) {
    std::vector<std::wstring> names;
    for (const IProjectSettingMaterial* m : data.GetMaterialList()) names.push_back(m->GetName());
    return names;
}

TEST(DesignDataContainer, CreateGivesAnEmptyContainerWithoutPaths) {
    auto data = MaterialData::Create();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->GetMaterialList().empty());
    // The bound paths are read through the base class. A reference cast throws std::bad_cast when
    // the type does not match, so a container without this base fails the test instead of yielding
    // a null pointer.
    const auto& base = dynamic_cast<const DuvoBaseDesignData&>(*data);
    EXPECT_TRUE(base.BoundDatasetFilePath().empty());
    EXPECT_TRUE(base.BoundComponentDbPath().empty());
}

TEST(DesignDataContainer, AddingAppendsNewIdsAndReplacesKnownOnesInPlace) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"first a"));
    data->AddMaterial(MaterialWithId(L"b", L"first b"));
    data->AddMaterial(MaterialWithId(L"c", L"first c"));
    // Remembered by address, to show later that replacing b leaves its neighbour as the same
    // object and does not rebuild the list's contents.
    const IProjectSettingMaterial* keptA = data->GetMaterialList()[0];

    // The id b is known at index 1, so the new object takes that place: the size stays 3 and c
    // stays at index 2. Removing and appending would give a, c, b instead.
    data->AddMaterial(MaterialWithId(L"b", L"second b"));
    EXPECT_EQ(Names(*data), (std::vector<std::wstring>{L"first a", L"second b", L"first c"}));
    EXPECT_EQ(data->GetMaterialList()[0], keptA);

    // An unknown id goes to the end, also after a replacement has taken place.
    data->AddMaterial(MaterialWithId(L"d", L"first d"));
    EXPECT_EQ(Names(*data), (std::vector<std::wstring>{L"first a", L"second b", L"first c", L"first d"}));
}

// The three ids differ only in case or in a trailing space. If adding ignored either difference,
// one entry would replace another and only two would remain.
TEST(DesignDataContainer, IdsAreComparedExactly) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"abc", L"lower"));
    data->AddMaterial(MaterialWithId(L"ABC", L"upper"));
    data->AddMaterial(MaterialWithId(L"abc ", L"spaced"));
    EXPECT_EQ(data->GetMaterialList().size(), 3u);
}

TEST(DesignDataContainer, AddingAnEmptyHandleWarnsAndChangesNothing) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    // Opened after the valid addition, so the single warning expected below belongs to the empty
    // handle alone.
    duvo::test::RecordingScope rec;
    data->AddMaterial(tesk::OwnerPtr<IProjectSettingMaterial>());
    auto warnings = rec.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].function, L"duvo::MaterialData::AddMaterial");
    EXPECT_EQ(warnings[0].message, L"pNewMaterial为空");
    EXPECT_EQ(warnings[0].file, L"DuvoDataset_DesignData.cpp");
    EXPECT_EQ(Names(*data), std::vector<std::wstring>{L"a"});
}

TEST(DesignDataContainer, DeletingErasesTheFirstEntryOfEachGivenId) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    data->AddMaterial(MaterialWithId(L"b", L"b"));
    data->AddMaterial(MaterialWithId(L"c", L"c"));
    // Objects that the container does not own are matched by id.
    auto outsideB = MaterialWithId(L"b", L"other b");
    // No entry has the id x; the deletion has to pass over it and still keep a and c.
    auto outsideX = MaterialWithId(L"x", L"x");
    // Only the container's own b is erased. The outside objects stay with their handles, which
    // release them at the end of the test.
    data->DeleteMaterialList({outsideB.get(), outsideX.get()});
    EXPECT_EQ(Names(*data), (std::vector<std::wstring>{L"a", L"c"}));
}

TEST(DesignDataContainer, DeletingTheContainersOwnObjectsTwiceIsSafe) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    data->AddMaterial(MaterialWithId(L"b", L"b"));
    data->AddMaterial(MaterialWithId(L"c", L"c"));
    // A copy of the pointer list, so later erasures do not shorten it. The pointers themselves
    // dangle once their entries are gone.
    std::vector<const IProjectSettingMaterial*> own = data->GetMaterialList();
    // The same owned object twice, then every owned object: erasing one must not
    // make the next id read touch freed memory.
    data->DeleteMaterialList({own[1], own[1], own[0], own[1], own[2]});
    EXPECT_TRUE(data->GetMaterialList().empty());
}

TEST(DesignDataContainer, DeletingWithANullPointerWarnsOnceAndDeletesTheRest) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    data->AddMaterial(MaterialWithId(L"b", L"b"));
    std::vector<const IProjectSettingMaterial*> own = data->GetMaterialList();
    duvo::test::RecordingScope rec;
    // The null sits between two valid pointers to show that the loop goes on after it: index 0 and
    // index 2 are both deleted. The message holds the literal text [i], not the index.
    data->DeleteMaterialList({own[0], nullptr, own[1]});
    EXPECT_EQ(rec.WarningMessages(), std::vector<std::wstring>{L"materialList[i]为空"});
    EXPECT_EQ(rec.Warnings()[0].function, L"duvo::MaterialData::DeleteMaterialList");
    EXPECT_TRUE(data->GetMaterialList().empty());
}

TEST(DesignDataContainer, ListingAnEmptyContainerRaisesNoWarning) {
    auto data = MaterialData::Create();
    duvo::test::RecordingScope rec;
    EXPECT_TRUE(data->GetMaterialList().empty());
    EXPECT_TRUE(rec.Warnings().empty());
}

TEST(DesignDataContainer, ResetEmptiesTheListAndKeepsThePaths) {
    auto data = MaterialData::Create();
    // Collecting is what binds the two paths. They must outlive the reset below, which drops only
    // the entries.
    data->CollectDesignData(L"settings.zset", L"component.db", TableId_HVACPipeMaterial);
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    data->reset();
    EXPECT_TRUE(data->GetMaterialList().empty());
    const auto& base = dynamic_cast<const DuvoBaseDesignData&>(*data);
    EXPECT_EQ(base.BoundDatasetFilePath(), L"settings.zset");
    EXPECT_EQ(base.BoundComponentDbPath(), L"component.db");
    // The container stays usable after a reset, and the list holding b alone shows that nothing of
    // a was remembered.
    data->AddMaterial(MaterialWithId(L"b", L"b"));
    EXPECT_EQ(Names(*data), std::vector<std::wstring>{L"b"});
}

TEST(DesignDataContainer, CollectingATableOfAnotherKindStoresThePathsOnly) {
    auto data = MaterialData::Create();
    data->AddMaterial(MaterialWithId(L"a", L"a"));
    // The table id names system types, which a material container does not read. The new paths are
    // still stored, and the entry added before is neither cleared nor replaced.
    data->CollectDesignData(L"other.zset", L"other.db", TableId_PlumbingPipeSystemType);
    const auto& base = dynamic_cast<const DuvoBaseDesignData&>(*data);
    EXPECT_EQ(base.BoundDatasetFilePath(), L"other.zset");
    EXPECT_EQ(Names(*data), std::vector<std::wstring>{L"a"});
}

TEST(DesignDataContainer, WriteOnlyAdditionLeavesTheListAlone) {
    auto data = MaterialData::Create();
    auto material = MaterialWithId(L"a", L"a");
    // Takes a plain pointer, so the handle keeps ownership, and the object never becomes an entry
    // of the container.
    data->AddMaterialToDB(material.get());
    EXPECT_TRUE(data->GetMaterialList().empty());
}

TEST(SerieGroupList, AdditionsAndDeletionsActOnTheGroupsOnly) {
    auto data = MEPMaterialSerieData::Create();
    auto serie = IDuvoDataSetFactory::Get()->CreateMEPMaterialSerie();
    ASSERT_TRUE(serie);
    // This one serie acts as a control: the group calls below must leave its list at one entry.
    data->AddSerie(std::move(serie));
    auto g1 = ProjectSettingMEPMaterialSerieGroup::Create();
    auto g2 = ProjectSettingMEPMaterialSerieGroup::Create();
    auto g3 = ProjectSettingMEPMaterialSerieGroup::Create();
    // Copied before the move, because g2 no longer holds its group once it is handed over.
    const std::wstring id2 = g2->GetId();
    data->AddSerieGroup(std::move(g1));
    data->AddSerieGroup(std::move(g2));
    data->AddSerieGroup(std::move(g3));
    ASSERT_EQ(data->GetSerieGroupList().size(), 3u);

    const IProjectSettingMEPMaterialSerieGroup* middle = data->GetSerieGroupList()[1];
    ASSERT_EQ(middle->GetId(), id2);
    // The same owned group twice: the first match destroys it, so the second id must not be read
    // from the object afterwards. Three groups become two, not one.
    data->DeleteSerieGroupList({middle, middle});
    ASSERT_EQ(data->GetSerieGroupList().size(), 2u);
    for (const auto* group : data->GetSerieGroupList()) EXPECT_NE(group->GetId(), id2);
    EXPECT_EQ(data->GetSerieList().size(), 1u);

    duvo::test::RecordingScope rec;
    data->AddSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>());
    // A list holding only a null deletes nothing but is still reported, after the warning for the
    // empty handle.
    data->DeleteSerieGroupList({nullptr});
    EXPECT_EQ(rec.WarningMessages(), (std::vector<std::wstring>{L"pGroup为空", L"groupList[i]为空"}));

    // One reset clears both lists, unlike the deletions above, which act on groups alone.
    data->reset();
    EXPECT_TRUE(data->GetSerieList().empty());
    EXPECT_TRUE(data->GetSerieGroupList().empty());
}

TEST(OtherContainers, ShareTheListRules) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    ASSERT_NE(factory, nullptr);

    auto sizes = SizeModuleData::Create();
    auto sizeModule = factory->CreateSizeModule();
    // Taken before the move empties the handle. Comparing it with the listed pointer proves that
    // the container keeps this very object and not a clone.
    const IProjectSettingSizeModule* sizePtr = sizeModule.get();
    sizes->AddSizeModule(std::move(sizeModule));
    ASSERT_EQ(sizes->GetSizeList(), std::vector<const IProjectSettingSizeModule*>{sizePtr});
    sizes->DeleteSizeModuleList({sizePtr, sizePtr});
    EXPECT_TRUE(sizes->GetSizeList().empty());

    auto systemTypes = SystemTypeData::Create();
    auto systemType = factory->CreateSystemType();
    const IProjectSettingSystemType* systemPtr = systemType.get();
    systemTypes->AddSystemType(std::move(systemType));
    ASSERT_EQ(systemTypes->GetSystemTypeList().size(), 1u);
    // Nothing to read yet: a refresh by id changes nothing.
    systemTypes->GetAndAddSystemTypeById(systemPtr->GetId());
    // Equal pointers show that the refresh neither replaced the entry nor added a second one with
    // the same id.
    ASSERT_EQ(systemTypes->GetSystemTypeList(), std::vector<const IProjectSettingSystemType*>{systemPtr});
    systemTypes->DeleteSystemTypeList({systemPtr});
    EXPECT_TRUE(systemTypes->GetSystemTypeList().empty());

    auto circuits = CircuitTemplateData::Create();
    auto circuit = factory->CreateCircuitTemplate();
    const IDuvoProjectSettingCircuitTemplate* circuitPtr = circuit.get();
    circuits->AddCircuitTemplate(std::move(circuit));
    ASSERT_EQ(circuits->GetCircuitTemplateList().size(), 1u);
    // Writes without listing: the template is already an entry, and the count stays at 1 instead
    // of growing to 2.
    circuits->AddCircuitTemplateListToDB({circuitPtr});
    EXPECT_EQ(circuits->GetCircuitTemplateList().size(), 1u);
    circuits->DeleteCircuitTemplateList({circuitPtr, circuitPtr});
    EXPECT_TRUE(circuits->GetCircuitTemplateList().empty());

    // Six refused calls follow, and the messages are compared in call order, so a missing,
    // repeated or swapped warning fails the test.
    duvo::test::RecordingScope rec;
    sizes->AddSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule>());
    systemTypes->AddSystemType(tesk::OwnerPtr<IProjectSettingSystemType>());
    circuits->AddCircuitTemplate(tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>());
    systemTypes->DeleteSystemTypeList({nullptr});
    circuits->DeleteCircuitTemplateList({nullptr});
    sizes->DeleteSizeModuleList({nullptr});
    EXPECT_EQ(rec.WarningMessages(),
              (std::vector<std::wstring>{L"pNewSize为空", L"pSystemType为空", L"pCircuitTemplate为空",
                                         L"systemTypeList[i]为空", L"pCircuitTemplateList[i]为空",
                                         L"sizeModuleList[i]为空"}));

    auto connections = ConnectorData::Create();
    // Nothing was added by hand, so an empty list means that collecting from these paths produced
    // no entries.
    connections->CollectDesignData(L"s.zset", L"c.db", TableId_DuctConnectionSerie);
    EXPECT_TRUE(connections->GetConnectionSerieList().empty());
}

}  // namespace
