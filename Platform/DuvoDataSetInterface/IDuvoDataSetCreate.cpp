// The static Create() of the setting interfaces: each asks the published factory,
// so settings are always made by the loaded add-in; empty while none is published.
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"

#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"

namespace duvo {

tesk::OwnerPtr<IProjectSettingMaterial> IProjectSettingMaterial::Create() {
    // Fetched on each call and not kept: the add-in clears the pointer at unload, and a stored
    // copy would then point at a factory that is no longer published.
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    // An empty handle stands for no factory, so callers test the result before using it; without
    // this check the next line would call through null.
    if (!factory) return {};
    return factory->CreateMaterial();
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> IProjectSettingMEPMaterialSerieGroup::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateMEPMaterialSerieGroup();
}

tesk::OwnerPtr<IProjectSettingSizeModule> IProjectSettingSizeModule::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    // The factory's handle is returned unchanged, so an empty one from there would reach the
    // caller as well.
    return factory->CreateSizeModule();
}

tesk::OwnerPtr<IProjectSettingConnectionSerie> IProjectSettingConnectionSerie::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateConnectionSerie();
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> IProjectSettingMEPMaterialSerie::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateMEPMaterialSerie();
}

// The factory's CreateSystemMaterialSerie and CreateSystemType have no counterpart among these
// wrappers.
tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> IDuvoProjectSettingCircuitTemplate::Create() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return {};
    return factory->CreateCircuitTemplate();
}

}  // namespace duvo
