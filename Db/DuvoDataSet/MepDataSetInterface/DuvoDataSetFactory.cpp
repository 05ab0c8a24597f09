#include "DuvoDataSetFactory.h"

#include <utility>

#include "DuvoProject.h"
#include "DuvoProjectSettingMaterial.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"

// Each kind's slot hands out its objects once that kind's class is part of the
// add-in, and an empty handle until then.
#if __has_include("DuvoProjectSettingSizeModule.h")
#include "DuvoProjectSettingSizeModule.h"
#define DUVO_FACTORY_HAS_SIZE_MODULE 1
#endif
#if __has_include("ProjectSettingConnectionSerie.h")
#include "ProjectSettingConnectionSerie.h"
#define DUVO_FACTORY_HAS_CONNECTION_SERIE 1
#endif
#if __has_include("ProjectSettingMEPMaterialSerie.h")
#include "ProjectSettingMEPMaterialSerie.h"
#define DUVO_FACTORY_HAS_MEP_MATERIAL_SERIE 1
#endif
#if __has_include("ProjectSettingSystemType.h")
#include "ProjectSettingSystemType.h"
#define DUVO_FACTORY_HAS_SYSTEM_TYPE 1
#endif
#if __has_include("DuvoProjectSettingCircuitTemplate.h")
#include "DuvoProjectSettingCircuitTemplate.h"
#define DUVO_FACTORY_HAS_CIRCUIT_TEMPLATE 1
#endif

namespace duvo {

DuvoDataSetFactory::DuvoDataSetFactory() = default;

DuvoDataSetFactory::~DuvoDataSetFactory() {
    IDuvoDataSetFactory::m_pFactory = nullptr;
}

tesk::OwnerPtr<IDuvoDataset> DuvoDataSetFactory::CreateDataset(std::wstring dataPath, std::wstring componentDbPath,
                                                               std::wstring combinedProductDbPath,
                                                               std::wstring binaryFileFolder) {
    return DuvoDataset::Create(std::move(dataPath), std::move(componentDbPath), std::move(combinedProductDbPath),
                               std::move(binaryFileFolder));
}

tesk::OwnerPtr<IProjectSettingSizeModule> DuvoDataSetFactory::CreateSizeModule() {
#ifdef DUVO_FACTORY_HAS_SIZE_MODULE
    return ProjectSettingSizeModule::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IProjectSettingMaterial> DuvoDataSetFactory::CreateMaterial() {
    return ProjectSettingMaterial::Create();
}

tesk::OwnerPtr<IProjectSettingConnectionSerie> DuvoDataSetFactory::CreateConnectionSerie() {
#ifdef DUVO_FACTORY_HAS_CONNECTION_SERIE
    return ProjectSettingConnectionSerie::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> DuvoDataSetFactory::CreateSystemMaterialSerie() {
#ifdef DUVO_FACTORY_HAS_MEP_MATERIAL_SERIE
    return ProjectSettingSystemMaterialSerie::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IProjectSettingSystemType> DuvoDataSetFactory::CreateSystemType() {
#ifdef DUVO_FACTORY_HAS_SYSTEM_TYPE
    return ProjectSettingSystemType::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> DuvoDataSetFactory::CreateMEPMaterialSerie() {
#ifdef DUVO_FACTORY_HAS_MEP_MATERIAL_SERIE
    return ProjectSettingMEPMaterialSerie::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> DuvoDataSetFactory::CreateCircuitTemplate() {
#ifdef DUVO_FACTORY_HAS_CIRCUIT_TEMPLATE
    return DuvoProjectSettingCircuitTemplate::Create();
#else
    return {};
#endif
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> DuvoDataSetFactory::CreateMEPMaterialSerieGroup() {
    return ProjectSettingMEPMaterialSerieGroup::Create();
}

namespace {

// Publication at load: the one factory lives in static storage; its destructor,
// run by the exit-time routine that the runtime registers for it (at dlclose or
// process exit), clears the slot again.
DuvoDataSetFactory g_factory;
[[maybe_unused]] const bool g_factoryPublished = (IDuvoDataSetFactory::m_pFactory = &g_factory, true);

}  // namespace

}  // namespace duvo

extern "C" {
void InitializeAddin() {}
void UnInitializeAddin() {}
}
