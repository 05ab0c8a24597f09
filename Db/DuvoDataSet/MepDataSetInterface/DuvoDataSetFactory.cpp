/*
 * Builds datasets and project settings by forwarding to the static Create of each concrete class,
 * and passes ownership to the caller under the interface type. One static instance places itself
 * in IDuvoDataSetFactory::m_pFactory while the library's static initialisers run, so callers can
 * work from the interface alone. The factory keeps no state of its own and remembers nothing that
 * it has created.
 */
#include "DuvoDataSetFactory.h"

#include <utility>

#include "DuvoProject.h"
#include "DuvoProjectSettingMaterial.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"

#include "DuvoProjectSettingCircuitTemplate.h"
#include "DuvoProjectSettingSizeModule.h"
#include "ProjectSettingConnectionSerie.h"
#include "ProjectSettingMEPMaterialSerie.h"
#include "ProjectSettingSystemType.h"

namespace duvo {

DuvoDataSetFactory::DuvoDataSetFactory() = default;

DuvoDataSetFactory::~DuvoDataSetFactory() {
    // The slot is cleared without comparing it with this object, so the end of any other instance
    // would withdraw the published factory too; g_factory has to stay the only one.
    IDuvoDataSetFactory::m_pFactory = nullptr;
}

tesk::OwnerPtr<IDuvoDataset> DuvoDataSetFactory::CreateDataset(std::wstring dataPath, std::wstring componentDbPath,
                                                               std::wstring combinedProductDbPath,
                                                               std::wstring binaryFileFolder) {
    // All four arguments are wide strings, so the compiler cannot notice two that are swapped;
    // keep this order in step with DuvoDataset::Create.
    return DuvoDataset::Create(std::move(dataPath), std::move(componentDbPath), std::move(combinedProductDbPath),
                               std::move(binaryFileFolder));
}

tesk::OwnerPtr<IProjectSettingSizeModule> DuvoDataSetFactory::CreateSizeModule() {
    return ProjectSettingSizeModule::Create();
}

tesk::OwnerPtr<IProjectSettingMaterial> DuvoDataSetFactory::CreateMaterial() {
    return ProjectSettingMaterial::Create();
}

tesk::OwnerPtr<IProjectSettingConnectionSerie> DuvoDataSetFactory::CreateConnectionSerie() {
    return ProjectSettingConnectionSerie::Create();
}

tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> DuvoDataSetFactory::CreateSystemMaterialSerie() {
    return ProjectSettingSystemMaterialSerie::Create();
}

tesk::OwnerPtr<IProjectSettingSystemType> DuvoDataSetFactory::CreateSystemType() {
    return ProjectSettingSystemType::Create();
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> DuvoDataSetFactory::CreateMEPMaterialSerie() {
    return ProjectSettingMEPMaterialSerie::Create();
}

tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> DuvoDataSetFactory::CreateCircuitTemplate() {
    return DuvoProjectSettingCircuitTemplate::Create();
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> DuvoDataSetFactory::CreateMEPMaterialSerieGroup() {
    return ProjectSettingMEPMaterialSerieGroup::Create();
}

namespace {

// Publication at load: the one factory lives in static storage; its destructor,
// run by the exit-time routine that the runtime registers for it (at dlclose or
// process exit), clears the slot again.
DuvoDataSetFactory g_factory;
// g_factory is defined above in the same translation unit and is therefore constructed first. The
// assignment is the purpose of this line; the comma expression yields true just to give the
// constant a value.
[[maybe_unused]] const bool g_factoryPublished = (IDuvoDataSetFactory::m_pFactory = &g_factory, true);

}  // namespace

}  // namespace duvo

extern "C" {
void InitializeAddin() {}
void UnInitializeAddin() {}
}
