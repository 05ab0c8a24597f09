// Whole rounds between two hosts of one project through the local cloud service:
// what one host writes, the service holds, and the other host reads the same.
#include <algorithm>
#include <string>
#include <vector>

#include "CombinedProductSamples.h"
#include "DuvoComponentSqlUtil.h"
#include "EndToEndFixture.h"
#include "ICircuitTemplateData.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "ProjectSample.h"
#include "SettingsView.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// The held setting of that id in a container's list, or null.
template <class Setting>
const Setting* WithId(const std::vector<const Setting*>& list, const std::wstring& id) {
    for (const Setting* setting : list) {
        if (setting->GetId() == id) return setting;
    }
    return nullptr;
}

class CollaborationRoundTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        StartService();
    }
    void TearDown() override {
        // Every round here goes through: none may tell the user of a failure.
        for (const tesk::Notification& notification : m_recorders.Notifications())
            EXPECT_NE(notification.type, 2) << tesk::StringUtil::ToUtf8(notification.text);
    }
};

TEST_F(CollaborationRoundTest, SettingsOfEveryKindWrittenByAHostAreHeldByTheService) {
    UploadSample();
    EXPECT_TRUE(ChangeLogEntries(m_a).empty());
    EXPECT_EQ(HeldIds(), SampleCloudIds(true));
    // The file keeps the version it holds the changes of: its own upload comes back down.
    EXPECT_EQ(Compare(m_a), CompareVersion_DownloadDue);
    const SettingsView view = ReadSettingsView(*m_a);
    EXPECT_EQ(IdsOf(view, TableId_PlumbingPipeSystemType), std::vector<std::string>{"e2e-st-plumbing"});
    // Every table the sample writes into holds its settings: none was lost on the way in.
    std::vector<int> tables;
    for (const auto& [table, lines] : view) tables.push_back(table);
    EXPECT_EQ(tables,
              (std::vector<int>{0, 1, 2, 3, 7, 10, 11, 12, 13, 15, 17, 20, 24, 25, 26, 27, 28, 32, 33, 34, 35}));
}

TEST_F(CollaborationRoundTest, TheOtherHostDownloadsThemAndReadsTheSameSettings) {
    ShareSample();
    ExpectInStep();
    for (const auto& [code, products] : SampleCombinedProducts()) {
        SCOPED_TRACE(std::string(code.begin(), code.end()));
        std::vector<DuvoCombinedProduct> held;
        ASSERT_TRUE(DuvoComponentSqlUtil::ReadCombinedProductList(m_b.combinedProductDbPath, code, held));
        ASSERT_EQ(held.size(), products.size());
        for (std::size_t i = 0; i < held.size(); ++i) ExpectSameProduct(held[i], products[i]);
    }
}

TEST_F(CollaborationRoundTest, ASystemTypeDeletedInTheCloudWhileTheOtherModelUsesItIsRecovered) {
    ShareSample();
    const std::wstring id = kChilledWaterSystemTypeId;
    m_a->GetSystemTypeData(TableId_HVACPipeSystemType)
        ->DeleteSystemTypeList({HeldSystemType(m_a, TableId_HVACPipeSystemType, id)});
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    EXPECT_EQ(HeldIds().count("HVACPipeSystemType"), 0u);

    RecoverDataInfo info;
    info.m_instantiatedSystemTypeIds = {id, L"some-other-id"};
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_DownloadDue, &info));
    EXPECT_TRUE(info.m_recovered);
    EXPECT_NE(HeldSystemType(m_b, TableId_HVACPipeSystemType, id), nullptr);

    // B gives it back to the cloud, and A gets it back from there.
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_UploadDue));
    EXPECT_EQ(HeldIds()["HVACPipeSystemType"], std::vector<std::string>{"e2e-st-chilled"});
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_DownloadDue));
    EXPECT_NE(HeldSystemType(m_a, TableId_HVACPipeSystemType, id), nullptr);
    ExpectInStep();
}

TEST_F(CollaborationRoundTest, SettingsOfEveryKindDeletedByOneHostAreGoneFromTheOther) {
    ShareSample();
    // The HVAC water chain, from the system type down to the material, then what went to the cloud at once.
    m_a->GetSystemTypeData(TableId_HVACPipeSystemType)
        ->DeleteSystemTypeList({HeldSystemType(m_a, TableId_HVACPipeSystemType, kChilledWaterSystemTypeId)});
    IMEPMaterialSerieData* series = m_a->GetMEPMaterialSerieData(TableId_HVACPipeMEPMaterialSerie);
    series->DeleteSerieList({WithId(series->GetSerieList(), L"e2e-ms-chilled")});
    series->DeleteSerieGroupList({WithId(series->GetSerieGroupList(), L"e2e-g-chilled")});
    ISizeModuleData* modules = m_a->GetSizeModuleData(TableId_HVACPipeSizeModule);
    modules->DeleteSizeModuleList({WithId(modules->GetSizeList(), L"e2e-sm-steel")});
    IMaterialData* materials = m_a->GetMaterialData(TableId_HVACPipeMaterial);
    materials->DeleteMaterialList({WithId(materials->GetMaterialList(), L"e2e-m-steel")});
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    m_a->CollectData(false, {TableId_CircuitTemplate});
    ICircuitTemplateData* templates = m_a->GetCircuitTemplateData();
    templates->DeleteCircuitTemplateList(templates->GetCircuitTemplateList());
    EXPECT_TRUE(m_a->RemoveCombinedComponents(L"", kSpacingCode, {L"e2e-cp-sprinkler"}));

    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_DownloadDue));
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_DownloadDue));
    const SettingsView view = ReadSettingsView(*m_b);
    for (const DuvoProjectSettingTableId table :
         {TableId_HVACPipeSystemType, TableId_HVACPipeMEPMaterialSerie, TableId_HVACPipeSizeModule,
          TableId_HVACPipeMaterial, TableId_CircuitTemplate}) {
        EXPECT_EQ(view.count(table), 0u) << table;
    }
    std::vector<DuvoCombinedProduct> sprinklers;
    DuvoComponentSqlUtil::ReadCombinedProductList(m_b.combinedProductDbPath, kSpacingCode, sprinklers);
    EXPECT_TRUE(sprinklers.empty());
    // A serie deleted locally leaves its connection serie in the file; the cloud's deletion takes it along.
    ExpectInStep({"table 17, only in A: object=1|connector=3|fitting=fit-hvac-elbow|part=1|rule=1|min=50|max=65"});
}

TEST_F(CollaborationRoundTest, BothHostsEditAndAfterTheMergeBothFilesHoldTheSameSettings) {
    ShareSample();
    // A changes the duct system type and makes a new plumbing one, and uploads first.
    WriteSystemType(m_a, TableId_HVACDuctSystemType, kDuctSystemTypeId, kDuctSystemTypeId, L"送风系统 A");
    WriteSystemType(m_a, TableId_PlumbingPipeSystemType, kPlumbingSystemTypeId, L"e2e-st-a-reclaimed", L"中水系统");
    // The same in the configuration tree: a size module's name and a new serie group.
    m_a->GetSizeModuleData(TableId_PlumbingPipeSizeModule)
        ->AddSizeModule(MakeSampleSizeModule(Factory(), L"e2e-sm-ppr", L"e2e-sm-ppr", L"PPR S5 A"));
    m_a->GetMEPMaterialSerieData(TableId_PlumbingPipeMEPMaterialSerie)
        ->AddSerieGroup(MakeSampleSerieGroup(Factory(), L"e2e-g-water", L"e2e-g-a-fire", L"消防管材"));
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    m_b->GetSizeModuleData(TableId_PlumbingPipeSizeModule)
        ->AddSizeModule(MakeSampleSizeModule(Factory(), L"e2e-sm-ppr", L"e2e-sm-ppr", L"PPR S5 B"));
    m_b->GetMEPMaterialSerieData(TableId_PlumbingPipeMEPMaterialSerie)
        ->AddSerieGroup(MakeSampleSerieGroup(Factory(), L"e2e-g-water", L"e2e-g-b-fire", L"消防管材"));
    // B changes the same system type, makes one of the same name, and changes one A left alone.
    WriteSystemType(m_b, TableId_HVACDuctSystemType, kDuctSystemTypeId, kDuctSystemTypeId, L"送风系统 B");
    WriteSystemType(m_b, TableId_PlumbingPipeSystemType, kPlumbingSystemTypeId, L"e2e-st-b-reclaimed", L"中水系统");
    WriteSystemType(m_b, TableId_HVACPipeSystemType, kChilledWaterSystemTypeId, kChilledWaterSystemTypeId,
                    L"空调冷冻水供水 B");

    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_MergeDue));
    EXPECT_EQ(ChangeLogEntries(m_b), std::vector<std::string>{});
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_DownloadDue));
    // Nothing came in between B's merge and its upload: B holds the version its patch made.
    EXPECT_EQ(Compare(m_b), CompareVersion_InStep);

    for (HostSide* side : {&m_a, &m_b}) {
        SCOPED_TRACE("host " + side->name);
        // The cloud wins the conflict; the clashing name B made is numbered; B's other edit got through.
        EXPECT_EQ(SystemTypeName(*side, TableId_HVACDuctSystemType, kDuctSystemTypeId), L"送风系统 A");
        EXPECT_EQ(SystemTypeName(*side, TableId_PlumbingPipeSystemType, L"e2e-st-a-reclaimed"), L"中水系统");
        EXPECT_EQ(SystemTypeName(*side, TableId_PlumbingPipeSystemType, L"e2e-st-b-reclaimed"), L"中水系统(1)");
        EXPECT_EQ(SystemTypeName(*side, TableId_HVACPipeSystemType, kChilledWaterSystemTypeId), L"空调冷冻水供水 B");
        const SettingsView view = ReadSettingsView(**side);
        const auto holds = [&view](DuvoProjectSettingTableId table, const std::string& text) {
            const auto lines = view.find(table);
            return lines != view.end() &&
                   std::any_of(lines->second.begin(), lines->second.end(),
                               [&text](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(holds(TableId_PlumbingPipeSizeModule, "id=e2e-sm-ppr|name=PPR S5 A|"));
        EXPECT_TRUE(holds(TableId_PlumbingPipeMEPMaterialSerie, "group=e2e-g-a-fire|name=消防管材|"));
        EXPECT_TRUE(holds(TableId_PlumbingPipeMEPMaterialSerie, "group=e2e-g-b-fire|name=消防管材(1)|"));
    }
    ExpectInStep();
}

}  // namespace
}  // namespace duvo::test
