// The static Create() of the setting interfaces: each asks the published factory,
// so settings are always made by the loaded add-in; empty while none is published.
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"

// The headers of the other kinds are added by their own work; a forwarder is
// compiled once its interface is there.
#if __has_include("IProjectSettingSizeModule.h")
#include "IProjectSettingSizeModule.h"
#define DUVO_HAS_I_SIZE_MODULE 1
#endif
#if __has_include("IProjectSettingConnectionSerie.h")
#include "IProjectSettingConnectionSerie.h"
#define DUVO_HAS_I_CONNECTION_SERIE 1
#endif
#if __has_include("IProjectSettingMEPMaterialSerie.h")
#include "IProjectSettingMEPMaterialSerie.h"
#define DUVO_HAS_I_MEP_MATERIAL_SERIE 1
#endif
#if __has_include("IDuvoProjectSettingCircuitTemplate.h")
#include "IDuvoProjectSettingCircuitTemplate.h"
#define DUVO_HAS_I_CIRCUIT_TEMPLATE 1
#endif

namespace duvo {

tesk::OwnerPtr<IProjectSettingMaterial> IProjectSettingMaterial::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateMaterial();
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> IProjectSettingMEPMaterialSerieGroup::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateMEPMaterialSerieGroup();
}

#ifdef DUVO_HAS_I_SIZE_MODULE
tesk::OwnerPtr<IProjectSettingSizeModule> IProjectSettingSizeModule::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateSizeModule();
}
#endif

#ifdef DUVO_HAS_I_CONNECTION_SERIE
tesk::OwnerPtr<IProjectSettingConnectionSerie> IProjectSettingConnectionSerie::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateConnectionSerie();
}
#endif

#ifdef DUVO_HAS_I_MEP_MATERIAL_SERIE
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> IProjectSettingMEPMaterialSerie::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateMEPMaterialSerie();
}
#endif

#ifdef DUVO_HAS_I_CIRCUIT_TEMPLATE
tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> IDuvoProjectSettingCircuitTemplate::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateCircuitTemplate();
}
#endif

}  // namespace duvo
