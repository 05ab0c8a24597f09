// One real round against the local cloud service: rows made there through plain
// HTTP come down into a new settings file and read back through the record
// store; a second download brings only what changed since.
#include "CloudServiceFixture.h"
// After the fixture: the REST library's headers come first.
#include <string>
#include <vector>

#include "DataSetFilePath.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSystemType.h"
#include "MepTabulaUtil.h"
#include "Recorders.h"

namespace duvo::test {
namespace {

class DownloadServiceRoundTest : public CloudServiceTest {
protected:
    std::wstring DataPath() const { return m_temp.WFile("project/settings.zset"); }
    std::wstring Ddt() const { return DataSetFilePath::DUVODDTFilePath; }

    // Through the host's road: a dataset of the four paths.
    bool Download() const {
        auto dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_temp.WFile("components.db"),
                                                                 m_temp.WFile("combined.db"), m_temp.WFile("files"));
        return dataset && dataset->SyncDataFromCloud(false, nullptr, nullptr);
    }
    int LocalVersion() const {
        bool changes = false;
        return MepTabulaUtil::GetLocalVersion(DataPath(), Ddt(), changes);
    }
    std::vector<std::wstring> PipeSystemTypeNames() const {
        std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> read;
        MepTabulaUtil::ReadSystemTypeList(DataPath(), Ddt(), m_temp.WFile("components.db"), MEPDiscipline_Plumbing,
                                          MEPObjectType_Pipe, read);
        std::vector<std::wstring> names;
        for (const auto& systemType : read) names.push_back(systemType->GetName());
        return names;
    }

    RecordingScope m_recording;
};

TEST_F(DownloadServiceRoundTest, RowsMadeInTheCloudComeDownAndReadBack) {
    InitialiseProject();
    ASSERT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-a", "Water"), SystemTypeRow("st-b", "Waste")}).Code(),
              "10000");
    ASSERT_EQ(CreateList("PipeType", {SerieRow("se-a", "Steel")}).Code(), "10000");
    ASSERT_EQ(CreateList("ConfigTree", {MaterialNode("mat-a", "MaterialSeries", "Copper")}).Code(), "10000");

    ASSERT_TRUE(Download());
    EXPECT_EQ(LocalVersion(), CloudVersion());
    EXPECT_EQ(PipeSystemTypeNames(), (std::vector<std::wstring>{L"Water", L"Waste"}));
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series;
    MepTabulaUtil::ReadMEPMaterialSerieList(DataPath(), Ddt(), m_temp.WFile("components.db"), MEPObjectType_Pipe,
                                            MEPDiscipline_Plumbing, series);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0]->GetName(), L"Steel");
    tesk::OwnerPtr<IProjectSettingMaterial> material;
    ASSERT_TRUE(MepTabulaUtil::ReadMaterial(DataPath(), Ddt(), L"mat-a", material));
    EXPECT_EQ(material->GetName(), L"Copper");

    // The second round brings the edit and the removal only.
    ASSERT_EQ(EditList("PipeSystemType", {SystemTypeRow("st-a", "Cold water")}).Code(), "10000");
    ASSERT_EQ(RemoveList("PipeSystemType", {"st-b"}).Code(), "10000");
    ASSERT_TRUE(Download());
    EXPECT_EQ(LocalVersion(), CloudVersion());
    EXPECT_EQ(PipeSystemTypeNames(), std::vector<std::wstring>{L"Cold water"});

    // In step: nothing more to fetch.
    EXPECT_FALSE(Download());
    EXPECT_TRUE(m_recording.AnyContains(L"配置载入成功！"));
}

}  // namespace
}  // namespace duvo::test
