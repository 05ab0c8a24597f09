/*
 * Declares containers that each combine two bases: DuvoBaseDesignData supplies the bound paths and
 * the shared store calls, and an interface supplies what callers see. A container starts with
 * Create, gets its paths and content from CollectDesignData, and then serves the getters,
 * additions and deletions until reset empties it for the next table. Settings kept as objects live
 * in DesignDataOwnedList members. Insulation series, sizing methods and balancing methods are
 * plain values that the base reads and writes without holding them.
 */
#pragma once
// The six design-data containers of a dataset and their common base. Each
// container owns the settings of the tables that the dataset last collected,
// hands them out as const pointers, and writes additions and deletions through to
// the settings record file.
#include <string>
#include <vector>

#include "DataSetBalancingMethod.h"
#include "DataSetInsulationSerie.h"
#include "DataSetSizingMethod.h"
#include "DesignDataOwnedList.h"
#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "tesk/OwnerPtr.h"

#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"

namespace duvo {

// The two paths that a container works on. They are empty until the container
// collects a table, and then set by each collection; emptying the lists keeps them.
class DuvoBaseDesignData {
public:
    DuvoBaseDesignData();
    // Not virtual, so a container must not be deleted through a pointer to this base. Create
    // returns the interface type instead, whose destructor is virtual.
    ~DuvoBaseDesignData();
    // Copying the base copies two strings and nothing else. The containers delete their own copy
    // operations, so this does not make them copyable.
    DuvoBaseDesignData(const DuvoBaseDesignData&) = default;
    DuvoBaseDesignData& operator=(const DuvoBaseDesignData&) = default;

    // Returns a reference to the live member, which shows the new path after a rebind. Copy the
    // string if the old path is still needed then.
    const std::wstring& BoundDatasetFilePath() const noexcept { return m_datasetFilePath; }
    const std::wstring& BoundComponentDbPath() const noexcept { return m_componentDbPath; }

    // Points the container at other files (the dataset does this when its paths
    // change, so no later write reaches the previous project's file).
    void RebindPaths(std::wstring datasetFilePath, std::wstring componentDbPath);

    // Reads of the record file at the given path, whatever file the container is on.
    bool ReadMaterialList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                          MEPDisciplineId discipline,
                          std::vector<tesk::OwnerPtr<IProjectSettingMaterial>>& materials) const;
    bool ReadSizeModuleList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                            MEPDisciplineId discipline,
                            std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>>& sizeModules) const;
    // The material comes back through the last parameter, and the caller becomes its owner.
    bool ReadSingleMaterial(std::wstring datasetFilePath, std::wstring materialId,
                            tesk::OwnerPtr<IProjectSettingMaterial>& material) const;
    // Results are values added to the caller's vector, so they do not depend on the lifetime of
    // the container.
    bool ReadInsulationSeries(std::wstring datasetFilePath, MEPDisciplineId discipline, DuvoInsulationSerieType type,
                              std::vector<DataSetInsulationSerie>& series) const;
    bool ReadSizingMethods(std::wstring datasetFilePath, DuvoSizingMethodType type,
                           std::vector<DataSetSizingMethod>& methods) const;
    bool ReadBalancingMethods(std::wstring datasetFilePath, MEPDisciplineId discipline,
                              std::vector<DataSetBalancingMethod>& methods) const;

    // Local settings in the container's own file; false until it has collected a table.
    bool AddInsulationSerie(const DataSetInsulationSerie& serie) const;
    // Const like its neighbours, because the change happens in the file. It can thus be called on
    // a const container and still alter stored data.
    bool AddSizingMethod(const DataSetSizingMethod& method) const;
    bool AddBalancingMethod(const DataSetBalancingMethod& method) const;
    // The whole batch shares one answer; delete entries one at a time if the caller has to know
    // which of them failed.
    bool DeleteInsulationSeries(const std::vector<DataSetInsulationSerie>& series) const;
    bool DeleteSizingMethods(const std::vector<DataSetSizingMethod>& methods) const;
    bool DeleteBalancingMethods(const std::vector<DataSetBalancingMethod>& methods) const;

protected:
    // Every leaf below the category, depth first in child order; the category
    // itself when it has no children.
    std::vector<const IDuvoCategoryInfo*> getEndCategoryList(const IDuvoCategoryInfo* category) const;

    // The two paths belong together and are set as a pair by RebindPaths. Assigning one alone
    // could combine the settings file of one project with the component database of another.
    std::wstring m_datasetFilePath;
    std::wstring m_componentDbPath;
};

// Holds materials. Collecting, adding and deleting work on the same list, and the bound settings
// file is the one that additions and deletions change.
class MaterialData : public DuvoBaseDesignData, public IMaterialData {
public:
    // The result can hold null when memory runs out, so test it before use. The same goes for
    // Create in the other containers.
    static tesk::OwnerPtr<IMaterialData> Create();
    MaterialData();
    ~MaterialData() override;
    // Copying is ruled out, so the settings keep one owning container, and a pointer handed out
    // depends on that container alone.
    MaterialData(const MaterialData&) = delete;
    MaterialData& operator=(const MaterialData&) = delete;

    void reset() override;
    // The pointers are borrowed: they end with reset, with the deletion of the setting or with the
    // container itself.
    std::vector<const IProjectSettingMaterial*> GetMaterialList() const override;
    void AddMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) override;
    // Writes to the file only. AddMaterial calls it for the write, so calling both for one
    // material writes it twice.
    void AddMaterialToDB(const IProjectSettingMaterial* material) override;
    void DeleteMaterialList(std::vector<const IProjectSettingMaterial*> materials) override;
    void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                           DuvoProjectSettingTableId tableId) override;

private:
    // Sole store of the collected materials; CollectDesignData appends to it directly through
    // Items.
    DesignDataOwnedList<IProjectSettingMaterial> m_materialList;
};

// Holds size modules and can also tell whether one of them is referenced elsewhere in the settings
// file.
class SizeModuleData : public DuvoBaseDesignData, public ISizeModuleData {
public:
    static tesk::OwnerPtr<ISizeModuleData> Create();
    SizeModuleData();
    ~SizeModuleData() override;
    SizeModuleData(const SizeModuleData&) = delete;
    SizeModuleData& operator=(const SizeModuleData&) = delete;

    void reset() override;
    std::vector<const IProjectSettingSizeModule*> GetSizeList() const override;
    void AddSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) override;
    void AddSizeModuleToDB(const IProjectSettingSizeModule* sizeModule) override;
    void DeleteSizeModuleList(std::vector<const IProjectSettingSizeModule*> sizeModules) override;
    // Meant to be asked before DeleteSizeModuleList, which does not make this check itself.
    bool IsTheSizeModuleReferred(const IProjectSettingSizeModule* sizeModule,
                                 std::wstring& referrerName) const override;
    void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                           DuvoProjectSettingTableId tableId) override;

private:
    DesignDataOwnedList<IProjectSettingSizeModule> m_sizeModuleList;
};

// A container for reading only: connection series can be collected, listed and dropped, but not
// added or deleted.
class ConnectorData : public DuvoBaseDesignData, public IConnectorData {
public:
    static tesk::OwnerPtr<IConnectorData> Create();
    ConnectorData();
    ~ConnectorData() override;
    ConnectorData(const ConnectorData&) = delete;
    ConnectorData& operator=(const ConnectorData&) = delete;

    void reset() override;
    std::vector<const IProjectSettingConnectionSerie*> GetConnectionSerieList() const override;
    void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                           DuvoProjectSettingTableId tableId) override;

private:
    // Appends the connection series of one connector type; true when the read succeeded.
    bool ReadConectionSerieList(std::wstring datasetFilePath, std::wstring componentDbPath,
                                MEPConnectorType connectorType,
                                std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>>& list);

    DesignDataOwnedList<IProjectSettingConnectionSerie> m_connectionSerieList;
};

// The one container with two lists. Series and groups are added and deleted independently, but
// reset clears both.
class MEPMaterialSerieData : public DuvoBaseDesignData, public IMEPMaterialSerieData {
public:
    static tesk::OwnerPtr<IMEPMaterialSerieData> Create();
    MEPMaterialSerieData();
    ~MEPMaterialSerieData() override;
    MEPMaterialSerieData(const MEPMaterialSerieData&) = delete;
    MEPMaterialSerieData& operator=(const MEPMaterialSerieData&) = delete;

    void reset() override;
    std::vector<const IProjectSettingMEPMaterialSerie*> GetSerieList() const override;
    // Requires an earlier collection or rebind, since the id is looked up in the bound files.
    void GetAndAddSerieById(std::wstring id) override;
    void AddSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) override;
    void AddSerieToDB(const IProjectSettingMEPMaterialSerie* serie) override;
    void DeleteSerieList(std::vector<const IProjectSettingMEPMaterialSerie*> series) override;
    std::vector<const IProjectSettingMEPMaterialSerieGroup*> GetSerieGroupList() const override;
    void AddSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) override;
    void DeleteSerieGroupList(std::vector<const IProjectSettingMEPMaterialSerieGroup*> groups) override;
    bool IsTheMEPMaterialSeireReferred(const IProjectSettingMEPMaterialSerie* serie,
                                       std::wstring& referrerName) const override;
    void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                           DuvoProjectSettingTableId tableId) override;

private:
    // Append the series or the serie groups of one (object type, discipline); true
    // when the read succeeded.
    bool ReadSerieList(std::wstring datasetFilePath, std::wstring componentDbPath, DuvoProjectSettingMEPObjectType type,
                       MEPDisciplineId discipline, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>>& list);
    bool ReadSerieGroupList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                            MEPDisciplineId discipline,
                            std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>>& list);

    DesignDataOwnedList<IProjectSettingMEPMaterialSerie> m_serieList;
    // Filled by CollectDesignData just for tables whose row has alsoSerieGroups set; for other
    // tables it keeps its previous content.
    DesignDataOwnedList<IProjectSettingMEPMaterialSerieGroup> m_serieGroupList;
};

// Holds system types, selected by discipline and object type. Reading them takes the component
// database path as well as the settings file.
class SystemTypeData : public DuvoBaseDesignData, public ISystemTypeData {
public:
    static tesk::OwnerPtr<ISystemTypeData> Create();
    SystemTypeData();
    ~SystemTypeData() override;
    SystemTypeData(const SystemTypeData&) = delete;
    SystemTypeData& operator=(const SystemTypeData&) = delete;

    void reset() override;
    std::vector<const IProjectSettingSystemType*> GetSystemTypeList() const override;
    void AddSystemType(tesk::OwnerPtr<IProjectSettingSystemType> systemType) override;
    // Loads by id and not by table, so it works whichever table was collected last, as long as the
    // paths are bound.
    void GetAndAddSystemTypeById(std::wstring id) override;
    void AddSystemTypeToDB(const IProjectSettingSystemType* systemType) override;
    void DeleteSystemTypeList(std::vector<const IProjectSettingSystemType*> systemTypes) override;
    void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                           DuvoProjectSettingTableId tableId) override;

private:
    // Appends the system types of one (discipline, object type); true when the read succeeded.
    bool ReadSystemTypeList(std::wstring datasetFilePath, std::wstring componentDbPath, MEPDisciplineId discipline,
                            DuvoProjectSettingMEPObjectType type,
                            std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& list);

    DesignDataOwnedList<IProjectSettingSystemType> m_SystemTypeList;
};

// Holds circuit templates. It differs from the other containers in that its collection takes no
// component database path and its separate write accepts a whole list.
class CircuitTemplateData : public DuvoBaseDesignData, public ICircuitTemplateData {
public:
    static tesk::OwnerPtr<ICircuitTemplateData> Create();
    CircuitTemplateData();
    ~CircuitTemplateData() override;
    CircuitTemplateData(const CircuitTemplateData&) = delete;
    CircuitTemplateData& operator=(const CircuitTemplateData&) = delete;

    void reset() override;
    std::vector<const IDuvoProjectSettingCircuitTemplate*> GetCircuitTemplateList() const override;
    void AddCircuitTemplate(tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> circuitTemplate) override;
    // Saves the templates without adding them to the container; the raw pointers leave ownership
    // where it was.
    void AddCircuitTemplateListToDB(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) override;
    void DeleteCircuitTemplateList(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) override;
    // The table id decides whether to read at all, not which templates are read.
    void CollectDesignData(std::wstring datasetFilePath, DuvoProjectSettingTableId tableId) override;

private:
    DesignDataOwnedList<IDuvoProjectSettingCircuitTemplate> m_circuitTemplateList;
};

}  // namespace duvo
