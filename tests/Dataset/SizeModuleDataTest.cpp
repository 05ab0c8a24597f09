/*
 * Tests the size module container with duct modules: additions and deletions must reach the data
 * file and the status log, and a module must be recognised as referred to when a stored serie
 * names its id. Collecting the duct table first binds the container to the file; the results are
 * then read back through separate sessions or a second dataset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "ISizeModuleData.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using Names = std::vector<std::wstring>;

// Every dataset made here uses the same paths, so a second one sees what the first has written.
class SizeModuleDataTest : public test::RecordTest {
protected:
    tesk::OwnerPtr<IDuvoDataset> NewDataset() const {
        return IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_dir.WFile("Component.db"),
                                                         m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
    }

    // An empty id leaves the module with whatever id it was created with. No discipline is set,
    // yet StoredDuctNames asks for HVAC, so the tests rely on a module built this way being found
    // under that discipline.
    static tesk::OwnerPtr<IProjectSettingSizeModule> Duct(const std::wstring& name, const std::wstring& id = L"") {
        auto module = IDuvoDataSetFactory::Get()->CreateSizeModule();
        module->SetMEPType(MEPObjectType_Duct);
        std::wstring text = name;
        module->SetName(text);
        if (!id.empty()) {
            std::wstring idText = id;
            module->SetId(idText);
        }
        module->AddDuctSize({100.0f, 0.5f});
        return module;
    }

    static Names ListNames(const ISizeModuleData& data) {
        Names names;
        for (const auto* m : data.GetSizeList()) names.push_back(m->GetName());
        return names;
    }

    // Reads the file independently of the container, which is how the tests tell a write-only
    // addition from a normal one.
    Names StoredDuctNames() const {
        std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> list;
        MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Duct, MEPDiscipline_HVAC, list);
        Names names;
        for (const auto& m : list) names.push_back(m->GetName());
        return names;
    }

    // Looks in the log under class "PSI" and returns 1, 2 or 3 for created, edited or removed, or
    // nullopt if nothing can be read for the id.
    std::optional<short> NoteStatus(const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<short> status;
        short value = 0;
        if (tb.fetchEqualRec("PSI", id) && tb.getShort(1109, value)) status = value;
        tb.closeDatabase();
        return status;
    }
};

TEST_F(SizeModuleDataTest, AdditionsAndDeletionsWriteThroughToTheFile) {
    auto dataset = NewDataset();
    ISizeModuleData* data = dataset->GetSizeModuleData(TableId_HVACDuctSizeModule);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->GetSizeList().empty());

    data->AddSizeModule(Duct(L"a", L"id-a"));
    data->AddSizeModule(Duct(L"b", L"id-b"));
    // Same id as "b", so it replaces that entry in the list and in the file: three additions leave
    // two modules.
    data->AddSizeModule(Duct(L"b2", L"id-b"));
    EXPECT_EQ(ListNames(*data), (Names{L"a", L"b2"}));
    EXPECT_EQ(StoredDuctNames(), (Names{L"a", L"b2"}));
    // Written twice, but still noted as created, because the log has not been renewed in between.
    EXPECT_EQ(NoteStatus(L"id-b"), 1);

    // Write only: the file changes, the list does not.
    auto extra = Duct(L"extra");
    data->AddSizeModuleToDB(extra.get());
    EXPECT_EQ(ListNames(*data).size(), 2u);
    EXPECT_EQ(StoredDuctNames().size(), 3u);

    m_recorders.Clear();
    // Of the three stored modules, "a" and "extra" go and "b2" stays. "extra" was never in the
    // list, so only its record is removed.
    data->DeleteSizeModuleList({data->GetSizeList()[0], nullptr, extra.get()});
    EXPECT_EQ(ListNames(*data), Names{L"b2"});
    EXPECT_EQ(StoredDuctNames(), Names{L"b2"});
    // One warning from the record store, one from the container.
    EXPECT_EQ(m_recorders.WarningMessages(), (Names{L"size为空", L"sizeModuleList[i]为空"}));

    // A fresh collection reads what was written.
    auto reopened = NewDataset();
    EXPECT_EQ(ListNames(*reopened->GetSizeModuleData(TableId_HVACDuctSizeModule)), Names{L"b2"});
    EXPECT_TRUE(reopened->GetSizeModuleData(TableId_CableTraySizeModule)->GetSizeList().empty());
}

TEST_F(SizeModuleDataTest, TheLogNotesEditsAndRemovalsAfterAnUpload) {
    auto dataset = NewDataset();
    ISizeModuleData* data = dataset->GetSizeModuleData(TableId_HVACDuctSizeModule);
    data->AddSizeModule(Duct(L"logged", L"id-log"));
    // Removing the log makes "id-log" count as already uploaded, so the next write is noted as an
    // edit and not as a creation.
    ASSERT_TRUE(std::filesystem::remove(StatusPath()));

    data->AddSizeModule(Duct(L"edited", L"id-log"));
    EXPECT_EQ(NoteStatus(L"id-log"), 2);
    data->DeleteSizeModuleList(data->GetSizeList());
    EXPECT_EQ(NoteStatus(L"id-log"), 3);
    EXPECT_TRUE(data->GetSizeList().empty());
}

TEST_F(SizeModuleDataTest, ReferenceTestAsksTheContainersFile) {
    auto dataset = NewDataset();
    ISizeModuleData* data = dataset->GetSizeModuleData(TableId_HVACDuctSizeModule);
    data->AddSizeModule(Duct(L"used", L"id-used"));
    {
        // Builds a minimal serie record by hand, so the reference test depends only on the stored
        // fields. The session is closed before the container is asked about the same file.
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("SMS", L"serie"));
        tb.setWsz(1601, L"Duct serie");
        tb.setShort(1104, 2);
        tb.setShort(1181, 1);
        // This field links the serie to the size module. It must equal the module's id, or the
        // module would count as unused.
        tb.setWsz(1506, L"id-used");
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    std::wstring name;
    // On a match, the name of the referring serie is handed back through the second argument.
    EXPECT_TRUE(data->IsTheSizeModuleReferred(data->GetSizeList()[0], name));
    EXPECT_EQ(name, L"Duct serie");

    auto unused = Duct(L"unused");
    // The name still holds "Duct serie" from the call above, so the empty result shows that the
    // argument is cleared when no serie refers to the module.
    EXPECT_FALSE(data->IsTheSizeModuleReferred(unused.get(), name));
    EXPECT_EQ(name, L"");
}

}  // namespace
