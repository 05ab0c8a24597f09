#pragma once
// Declarations of the host interfaces and records that the dataset interfaces name
// without needing their definitions.

namespace tesk {
class IProgressReporter;
}  // namespace tesk

namespace duvo {

// Setting kinds.
class IProjectSettingMaterial;
class IProjectSettingMEPMaterialSerieGroup;
class IProjectSettingSizeModule;
class IProjectSettingConnectionSerie;
class IProjectSettingMEPMaterialSerie;
class IProjectSettingSystemMaterialSerie;
class IProjectSettingSystemType;
class IDuvoProjectSettingCircuitTemplate;

// Containers and the dataset.
class ISystemTypeData;
class IConnectorData;
class ISizeModuleData;
class IMaterialData;
class IMEPMaterialSerieData;
class ICircuitTemplateData;
class IDuvoDataset;
class IDuvoDataSetFactory;

// Records and handles of the host's category and component libraries.
class IDuvoDisciplineInfo;
class IDuvoCategoryInfo;
class IDuvoProjectSettingComponent;
struct DuvoCombinedProduct;
struct RecoverDataInfo;

}  // namespace duvo
