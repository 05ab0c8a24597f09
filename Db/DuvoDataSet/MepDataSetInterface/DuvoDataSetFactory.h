#pragma once
// The factory that the add-in publishes at load: datasets and empty settings of
// every kind.
#include <string>

#include "IDuvoDataSetFactory.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class DuvoDataSetFactory final : public IDuvoDataSetFactory {
public:
    DuvoDataSetFactory();
    // Withdraws the published factory.
    ~DuvoDataSetFactory() override;
    DuvoDataSetFactory(const DuvoDataSetFactory&) = delete;
    DuvoDataSetFactory& operator=(const DuvoDataSetFactory&) = delete;

    tesk::OwnerPtr<IDuvoDataset> CreateDataset(std::wstring dataPath, std::wstring componentDbPath,
                                               std::wstring combinedProductDbPath,
                                               std::wstring binaryFileFolder) override;
    tesk::OwnerPtr<IProjectSettingSizeModule> CreateSizeModule() override;
    tesk::OwnerPtr<IProjectSettingMaterial> CreateMaterial() override;
    tesk::OwnerPtr<IProjectSettingConnectionSerie> CreateConnectionSerie() override;
    tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> CreateSystemMaterialSerie() override;
    tesk::OwnerPtr<IProjectSettingSystemType> CreateSystemType() override;
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> CreateMEPMaterialSerie() override;
    tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> CreateCircuitTemplate() override;
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> CreateMEPMaterialSerieGroup() override;
};

}  // namespace duvo

// The add-in's entry points; the factory is published without them.
extern "C" {
void InitializeAddin();
void UnInitializeAddin();
}
