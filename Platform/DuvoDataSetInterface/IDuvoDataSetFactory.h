#pragma once
// The one factory that the add-in publishes when it is loaded. The host takes it
// with Get(); it is null before the add-in is loaded and after it is unloaded.
#include <string>

#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoDataSetFactory {
public:
    virtual ~IDuvoDataSetFactory();

    // A dataset on the four paths; nothing is opened until a table is collected.
    virtual tesk::OwnerPtr<IDuvoDataset> CreateDataset(std::wstring dataPath, std::wstring componentDbPath,
                                                       std::wstring combinedProductDbPath,
                                                       std::wstring binaryFileFolder) = 0;
    // New settings in their default state, each with a fresh id; the caller owns them.
    virtual tesk::OwnerPtr<IProjectSettingSizeModule> CreateSizeModule() = 0;
    virtual tesk::OwnerPtr<IProjectSettingMaterial> CreateMaterial() = 0;
    virtual tesk::OwnerPtr<IProjectSettingConnectionSerie> CreateConnectionSerie() = 0;
    virtual tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> CreateSystemMaterialSerie() = 0;
    virtual tesk::OwnerPtr<IProjectSettingSystemType> CreateSystemType() = 0;
    virtual tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> CreateMEPMaterialSerie() = 0;
    virtual tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> CreateCircuitTemplate() = 0;
    virtual tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> CreateMEPMaterialSerieGroup() = 0;

    // The published factory, or null.
    static IDuvoDataSetFactory* Get();

    // Set by the add-in at load, cleared at unload.
    static IDuvoDataSetFactory* m_pFactory;

protected:
    IDuvoDataSetFactory() = default;
    IDuvoDataSetFactory(const IDuvoDataSetFactory&) = default;
    IDuvoDataSetFactory& operator=(const IDuvoDataSetFactory&) = default;
};

}  // namespace duvo
