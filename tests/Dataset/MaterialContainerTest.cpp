/*
 * Exercises the material container of a dataset against real files in a temporary directory. Each
 * test builds a dataset, lets its container collect a table or deliberately not, then adds or
 * deletes materials and compares three views: the list in memory, the records read back from the
 * data file, and the notes in the status log. Asking for the container with a table id collects
 * that table and binds the container to the file, while asking without one just returns the
 * container as it stands. Tests that expect anything on disk must therefore collect first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IMaterialData.h"
#include "IProjectSettingMaterial.h"
#include "ISizeModuleData.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using Names = std::vector<std::wstring>;

// Adds material builders and two independent readers to the record fixture. The readers open the
// files themselves through MepTabulaUtil, so an assertion on them does not depend on what the
// container believes it has stored.
class MaterialContainerTest : public test::RecordTest {
protected:
    // Only the data path varies between calls. The other paths are the same for every dataset of a
    // test, so two datasets made with one path share all their files.
    tesk::OwnerPtr<IDuvoDataset> NewDataset(const std::wstring& dataPath) const {
        return IDuvoDataSetFactory::Get()->CreateDataset(dataPath, m_dir.WFile("Component.db"),
                                                         m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
    }

    // The defaults, a plumbing pipe, match both the table CollectedDataset collects and the filter
    // in StoredNames. A material made with another type or discipline would not appear in
    // StoredNames.
    static tesk::OwnerPtr<IProjectSettingMaterial> Material(const std::wstring& name,
                                                            DuvoProjectSettingMEPObjectType type = MEPObjectType_Pipe,
                                                            MEPDisciplineId discipline = MEPDiscipline_Plumbing) {
        auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
        std::wstring text = name;
        material->SetName(text);
        material->SetMEPType(type);
        material->SetDisciplineId(discipline);
        return material;
    }

    // Takes the handle over and gives it back, so it can wrap Material() inside a call. Forcing an
    // id is how a test makes two distinct objects count as the same record.
    static tesk::OwnerPtr<IProjectSettingMaterial> WithId(tesk::OwnerPtr<IProjectSettingMaterial> material,
                                                          const std::wstring& id) {
        std::wstring text = id;
        material->SetId(text);
        return material;
    }

    static Names ListNames(const IMaterialData& data) {
        Names names;
        for (const auto* m : data.GetMaterialList()) names.push_back(m->GetName());
        return names;
    }

    // Names of the plumbing pipe materials stored in a file, in stored order.
    Names StoredNames(const std::wstring& dataPath) const {
        // The list is read afresh from the file on every call, so changes made by any dataset show
        // up at once.
        std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> list;
        MepTabulaUtil::ReadMaterialList(dataPath, DdtPath(), MEPObjectType_Pipe, MEPDiscipline_Plumbing, list);
        Names names;
        for (const auto& m : list) names.push_back(m->GetName());
        return names;
    }

    // Returns the status noted for a material id: 1 after a creation, 2 after an edit, 3 after a
    // removal. The result is nullopt when the log cannot be opened, holds no record for the id, or
    // the record lacks the status field.
    std::optional<short> NoteStatus(const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<short> status;
        short value = 0;
        if (tb.fetchEqualRec("MTS", id) && tb.getShort(1109, value)) status = value;
        tb.closeDatabase();
        return status;
    }

    // A dataset whose material container has collected the plumbing pipe table.
    tesk::OwnerPtr<IDuvoDataset> CollectedDataset(const std::wstring& dataPath) const {
        auto dataset = NewDataset(dataPath);
        // The call matters as much as the check: passing a table id is what collects the table and
        // ties the container to the data file. Without it, later additions would stay in memory.
        EXPECT_NE(dataset->GetMaterialData(TableId_PlumbingPipeMaterial), nullptr);
        return dataset;
    }
};

TEST_F(MaterialContainerTest, AdditionReplacesTheEntryOfTheSameIdInPlaceOrAppends) {
    auto dataset = CollectedDataset(DataPath());
    IMaterialData* data = dataset->GetMaterialData();
    data->AddMaterial(WithId(Material(L"a"), L"id-a"));
    data->AddMaterial(WithId(Material(L"b"), L"id-b"));
    data->AddMaterial(WithId(Material(L"c"), L"id-c"));
    // Kept to show later that replacing "b" leaves the object of its neighbour "a" untouched, not
    // merely an equal copy in its place.
    const IProjectSettingMaterial* first = data->GetMaterialList()[0];

    // The id matches the second entry, so "b2" takes position 1 and the list stays at three. "d"
    // below has a new id and goes to the end.
    data->AddMaterial(WithId(Material(L"b2"), L"id-b"));
    EXPECT_EQ(ListNames(*data), (Names{L"a", L"b2", L"c"}));
    EXPECT_EQ(data->GetMaterialList()[0], first);
    EXPECT_EQ(StoredNames(DataPath()), (Names{L"a", L"b2", L"c"}));

    data->AddMaterial(WithId(Material(L"d"), L"id-d"));
    EXPECT_EQ(ListNames(*data), (Names{L"a", L"b2", L"c", L"d"}));
    EXPECT_EQ(StoredNames(DataPath()), (Names{L"a", L"b2", L"c", L"d"}));

    // Write only: the file changes, the list does not.
    auto extra = Material(L"e");
    data->AddMaterialToDB(extra.get());
    EXPECT_EQ(ListNames(*data).size(), 4u);
    EXPECT_EQ(StoredNames(DataPath()).size(), 5u);
}

TEST_F(MaterialContainerTest, DeletionSkipsNullEntriesAndRemovesTheRestFromFileAndList) {
    auto dataset = CollectedDataset(DataPath());
    IMaterialData* data = dataset->GetMaterialData();
    data->AddMaterial(Material(L"a"));
    data->AddMaterial(Material(L"b"));
    data->AddMaterial(Material(L"c"));
    // The pointers are copied out before the deletion, because the test passes own[0] twice. The
    // second occurrence refers to an entry that the first has already taken out, and the container
    // has to cope with that.
    const std::vector<const IProjectSettingMaterial*> own = data->GetMaterialList();
    m_recorders.Clear();

    // The container's own objects, one of them twice, with a null among them.
    data->DeleteMaterialList({own[0], nullptr, own[2], own[0]});
    EXPECT_EQ(ListNames(*data), Names{L"b"});
    EXPECT_EQ(StoredNames(DataPath()), Names{L"b"});
    // One warning from the record store, one from the container.
    EXPECT_EQ(m_recorders.WarningMessages(), (Names{L"material为空", L"materialList[i]为空"}));

    // An object that is not in the list still loses its record.
    auto outside = Material(L"outside");
    data->AddMaterialToDB(outside.get());
    data->DeleteMaterialList({outside.get()});
    EXPECT_EQ(ListNames(*data), Names{L"b"});
    EXPECT_EQ(StoredNames(DataPath()), Names{L"b"});
}

TEST_F(MaterialContainerTest, ATableCollectedTwiceHoldsItsMaterialsTwice) {
    {
        // The inner block destroys the writing dataset before the next one opens the file, so the
        // second dataset can get "a" only from disk.
        auto writer = CollectedDataset(DataPath());
        writer->GetMaterialData()->AddMaterial(Material(L"a"));
    }
    auto dataset = NewDataset(DataPath());
    // Naming the table twice appends its rows twice, because collection does not merge by id. One
    // stored record thus becomes two separate objects with the same id.
    dataset->CollectData(false, {TableId_PlumbingPipeMaterial, TableId_PlumbingPipeMaterial});
    IMaterialData* data = dataset->GetMaterialData();
    ASSERT_EQ(ListNames(*data), (Names{L"a", L"a"}));
    const IProjectSettingMaterial* second = data->GetMaterialList()[1];
    // Removal from the list goes by object, not by id: the twin has the same id and name, yet it
    // stays. Comparing pointers below is what proves this, since the names could not tell the two
    // apart.
    data->DeleteMaterialList({data->GetMaterialList()[0]});
    EXPECT_EQ(data->GetMaterialList(), std::vector<const IProjectSettingMaterial*>{second});
}

TEST_F(MaterialContainerTest, WritesAreSeenByASecondDatasetOnTheSameFile) {
    auto first = CollectedDataset(DataPath());
    auto second = CollectedDataset(DataPath());
    first->GetMaterialData()->AddMaterial(Material(L"shared"));
    // The second dataset collected while the file was still empty, and the plain getter does not
    // read again. Only the call with a table id on the next line picks up the new record.
    EXPECT_TRUE(second->GetMaterialData()->GetMaterialList().empty());
    EXPECT_EQ(ListNames(*second->GetMaterialData(TableId_PlumbingPipeMaterial)), Names{L"shared"});

    // The second dataset deletes a material that the first one added. The first sees the loss only
    // because it collects the table again.
    second->GetMaterialData()->DeleteMaterialList(second->GetMaterialData()->GetMaterialList());
    EXPECT_TRUE(ListNames(*first->GetMaterialData(TableId_PlumbingPipeMaterial)).empty());
}

TEST_F(MaterialContainerTest, TheLogNotesCreatedEditedAndRemoved) {
    auto dataset = CollectedDataset(DataPath());
    IMaterialData* data = dataset->GetMaterialData();
    auto material = Material(L"logged");
    // The id has to be read now, since the handle is empty once it has been moved into the
    // container.
    const std::wstring id = material->GetId();
    data->AddMaterial(std::move(material));
    EXPECT_EQ(NoteStatus(id), 1);
    data->AddMaterial(WithId(Material(L"logged again"), id));
    // Still 1 and not 2: an edit to a record that the log already notes as created leaves it noted
    // as created.
    EXPECT_EQ(NoteStatus(id), 1);

    // After an upload the log is gone: the next edit is an edit, then a removal.
    ASSERT_TRUE(std::filesystem::remove(StatusPath()));
    data->AddMaterial(WithId(Material(L"edited"), id));
    EXPECT_EQ(NoteStatus(id), 2);
    data->DeleteMaterialList(data->GetMaterialList());
    EXPECT_EQ(NoteStatus(id), 3);
}

TEST_F(MaterialContainerTest, MaterialsComeBackAfterTheDatasetIsClosedAndReopened) {
    std::wstring id;
    {
        auto dataset = NewDataset(DataPath());
        ASSERT_NE(dataset->GetMaterialData(TableId_ConduitMaterial), nullptr);
        // The name mixes Latin and Chinese characters, so the round trip also checks that wide
        // text survives storage.
        auto material = Material(L"PVC 导管", MEPObjectType_Conduit, MEPDiscipline_Electrical);
        // This value is far above the 32-bit limit of about 4.29 billion, so a time cut to 32 bits
        // on the way to the file or back would fail the comparison below.
        material->SetCreateTime(1'700'000'000'123);
        id = material->GetId();
        dataset->GetMaterialData()->AddMaterial(std::move(material));
    }
    auto reopened = NewDataset(DataPath());
    IMaterialData* data = reopened->GetMaterialData(TableId_ConduitMaterial);
    ASSERT_NE(data, nullptr);
    const auto list = data->GetMaterialList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetId(), id);
    EXPECT_EQ(list[0]->GetName(), L"PVC 导管");
    EXPECT_EQ(list[0]->GetMEPType(), MEPObjectType_Conduit);
    EXPECT_EQ(list[0]->GetDisciplineId(), MEPDiscipline_Electrical);
    EXPECT_EQ(list[0]->GetCreateTime(), 1'700'000'000'123);
    // Other tables do not see it.
    EXPECT_TRUE(reopened->GetMaterialData(TableId_CableTrayMaterial)->GetMaterialList().empty());
}

TEST_F(MaterialContainerTest, APathChangeSendsLaterWritesToTheNewFileOnly) {
    const std::wstring newPath = m_dir.WFile("next.zset");
    auto dataset = CollectedDataset(DataPath());
    dataset->GetMaterialData()->AddMaterial(Material(L"old project"));
    ASSERT_EQ(StoredNames(DataPath()), Names{L"old project"});

    // The reset empties the list and redirects the container, which stays bound because it had
    // collected before. The old file keeps its record.
    dataset->ResetPathAndResetTables(newPath, m_dir.WFile("c2.db"), m_dir.WFile("p2.db"), m_dir.WFile("b2"));
    EXPECT_EQ(dataset->GetDatasetFilePath(), newPath);
    IMaterialData* data = dataset->GetMaterialData();
    EXPECT_TRUE(data->GetMaterialList().empty());

    // No collection in between: the container already writes to the new file.
    data->AddMaterial(Material(L"new project"));
    // This one goes to the file but not to the list. When the whole list is deleted below, only
    // "new project" is removed and "write only" remains in the new file.
    auto later = Material(L"write only");
    data->AddMaterialToDB(later.get());
    EXPECT_EQ(StoredNames(newPath), (Names{L"new project", L"write only"}));
    EXPECT_EQ(StoredNames(DataPath()), Names{L"old project"});

    data->DeleteMaterialList(data->GetMaterialList());
    EXPECT_EQ(StoredNames(newPath), Names{L"write only"});
    EXPECT_EQ(StoredNames(DataPath()), Names{L"old project"});
}

TEST_F(MaterialContainerTest, AContainerThatNeverCollectedWritesNothing) {
    auto dataset = NewDataset(DataPath());
    // No table id has been passed, so the container has no file to write to. The addition still
    // succeeds, but only in the list.
    dataset->GetMaterialData()->AddMaterial(Material(L"kept in memory"));
    EXPECT_EQ(ListNames(*dataset->GetMaterialData()), Names{L"kept in memory"});
    // Collecting another container's table does not bind the material container.
    dataset->CollectData(false, {TableId_PlumbingPipeSizeModule});
    // A path change does not bind the container either. Neither the first path nor the new one may
    // exist at the end, which shows that both additions stayed off the disk.
    dataset->ResetPathAndResetTables(m_dir.WFile("next.zset"), L"", L"", L"");
    dataset->GetMaterialData()->AddMaterial(Material(L"still in memory"));
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("next.zset")));
}

}  // namespace
