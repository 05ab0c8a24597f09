/*
 * Gives the host one object behind IDuvoDataset for loading design tables, querying across them
 * and exchanging them with the cloud. Create makes it on four paths, and ResetPathAndResetTables
 * later moves it to others. Loading works on shared state: CollectData and the getters that take a
 * table id empty the containers first, so the rows of one load last until the next. The cloud
 * calls change files and not containers, so a caller collects again after a sync or merge to see
 * the new rows.
 */
#pragma once
// The dataset of one project: owns the six design-data containers and the four
// paths, and turns the host's table ids into loads of the right container.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoDataset.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// The containers are made in the constructor, and the loading and path methods empty and refill
// them without replacing them. A pointer from a getter therefore outlives a load or a change of
// paths, but must not be used after the dataset is gone.
class DuvoDataset : public IDuvoDataset {
public:
    // A dataset on the four paths (nothing is tested or opened); empty when no
    // object could be made.
    static tesk::OwnerPtr<IDuvoDataset> Create(std::wstring dataPath, std::wstring componentDbPath,
                                               std::wstring combinedProductDbPath, std::wstring binaryFileFolder);

    // The paths are taken by value and moved into the members, so a caller that is done with a
    // string can move it in and spare the copy.
    DuvoDataset(std::wstring dataPath, std::wstring componentDbPath, std::wstring combinedProductDbPath,
                std::wstring binaryFileFolder);
    ~DuvoDataset() override;
    // A copy would need containers of its own, and pointers given out by the getters refer to
    // those of this one object.
    DuvoDataset(const DuvoDataset&) = delete;
    DuvoDataset& operator=(const DuvoDataset&) = delete;

    std::wstring GetDatasetFilePath() const override;
    // Takes all four paths each time, even when only one differs; an argument left empty is stored
    // as empty.
    void ResetPathAndResetTables(std::wstring dataPath, std::wstring componentDbPath,
                                 std::wstring combinedProductDbPath, std::wstring binaryFileFolder) override;
    // Drops the rows but keeps the paths, so the same tables can be collected again straight away.
    void ResetDataTables() override;
    // flag is ignored. Name all the tables needed at once in ids, since each call with a non-empty
    // list starts from emptied containers.
    void CollectData(bool flag, const std::vector<DuvoProjectSettingTableId>& ids) override;
    bool ReadDisciplineList(std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>>& disciplines) override;

    // In this pair and the ones below, the overload with an id is not const because it reloads the
    // shared containers, and it answers null for an id of another kind. The overload without an id
    // only hands out the pointer.
    ISystemTypeData* GetSystemTypeData(DuvoProjectSettingTableId tableId) override;
    ISystemTypeData* GetSystemTypeData() const override;
    IConnectorData* GetConnectionSerieData(DuvoProjectSettingTableId tableId) override;
    IConnectorData* GetConnectionSerieData() const override;
    ISizeModuleData* GetSizeModuleData(DuvoProjectSettingTableId tableId) override;
    ISizeModuleData* GetSizeModuleData() const override;
    IMaterialData* GetMaterialData(DuvoProjectSettingTableId tableId) override;
    IMaterialData* GetMaterialData() const override;
    IMEPMaterialSerieData* GetMEPMaterialSerieData(DuvoProjectSettingTableId tableId) override;
    IMEPMaterialSerieData* GetMEPMaterialSerieData() const override;
    ICircuitTemplateData* GetCircuitTemplateData() const override;

    void GetSystemTypeNameIDs(std::vector<std::map<std::wstring, std::wstring>>& nameIdMaps) override;
    bool GetMEPSerieRecordGuidListOfSystemType(std::vector<std::wstring> systemTypeIds,
                                               std::map<std::wstring, std::vector<std::wstring>>& serieIds) override;
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> GetAvailableMEPMaterialSerieList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) override;
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMaterial>> GetAvailableMaterialList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) override;
    std::vector<float> GetAvailableSizeList(DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                            std::wstring materialId, SectionType section) override;
    bool GetAvailableConnectionList(
        DuvoProjectSettingMEPObjectType type, std::map<MEPConnectorType, std::wstring>& connectorTypes,
        std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series) override;
    tesk::OwnerPtr<IProjectSettingSizeModule> GetSizeModule(DuvoProjectSettingMEPObjectType type,
                                                            MEPDisciplineId discipline, std::wstring materialId,
                                                            SectionType section) override;
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingSizeModule>> GetAvailableSizeModuleList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) override;
    const std::map<MEPSystemClassification, std::wstring>& GetAvailableSystemClassificationList(
        MEPDisciplineId discipline) override;
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> GetProjectProductList(
        std::wstring categoryCode, std::map<std::wstring, std::wstring>& conditions, bool flag) override;
    std::map<std::wstring, std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>>> GetProjectProductList(
        const std::vector<std::wstring>& categoryCodes) override;
    std::map<int, tesk::OwnerPtr<IDuvoProjectSettingComponent>> GetOneProjectProduct(const IDuvoCategoryInfo* category,
                                                                                     std::int64_t number,
                                                                                     std::vector<int> list) override;

    // The merge calls this with false and no reporter, so reporter has to stay optional.
    bool SendModifiedDataToCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter) override;
    // False does not mean that nothing happened: the local library may be changed already while
    // the cloud was not reached. The same goes for AddCombinedComponents, so repeating the call
    // blindly repeats the local step as well.
    bool RemoveCombinedComponents(std::wstring text, std::wstring categoryCode, std::vector<std::wstring> ids) override;
    bool SyncDataFromCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter,
                           RecoverDataInfo* recoverInfo) override;
    bool AddCombinedComponents(std::wstring categoryCode, std::vector<DuvoCombinedProduct> products) override;
    // The parameters are results, but not each path sets them: without settings or a working
    // project the versions keep what the caller put in, so give them start values.
    CompareVersionResult CompareCloudVersion(std::wstring& projectId, int& cloudVersion, int& localVersion,
                                             std::wstring& lastUpdateTime) override;
    // Meant for the state that CompareCloudVersion answers with MergeDue; pass on the project id
    // and the two versions it filled. Unlike the upload and the sync, it refuses a null reporter.
    bool MergeDataAndSendModifiedData(std::wstring projectId, tesk::IProgressReporter* reporter, int& cloudVersion,
                                      int& localVersion) override;
    int GetCloudVersion(std::wstring projectId) override;
    // Changes only the number kept with the settings file; no rows are moved, so it has to match
    // the data the file really holds.
    bool SetLocalVersion(int version) override;
    std::wstring GetLastUpdateTimePointString() override;
    std::wstring SetLastUpdateTimePoint() override;
    bool ReplaceFittingComponentId(std::map<std::wstring, std::wstring> oldToNewIds) override;
    bool UpdateAllComponentId(std::map<std::wstring, std::wstring>& firstMap,
                              std::map<std::wstring, std::wstring>& secondMap) override;
    bool ApplyDefaultProjectSettingTemplate(const std::wstring& projectId) override;
    bool SendUpdateSettingDataInfo(const std::vector<std::wstring>& ids, int status) override;

    // Paths as the dataset holds them.
    const std::wstring& GetComponentDbPath() const noexcept { return m_componentDbPath; }
    // The reference follows the member: after ResetPathAndResetTables it shows the new path, so
    // copy the string to keep the old one.
    const std::wstring& GetCombinedProductDbPath() const noexcept { return m_combinedProductDbPath; }
    const std::wstring& GetBinaryFileFolder() const noexcept { return m_binaryFileFolder; }

protected:
    // Declaration order fixes the destruction order: the paths go first, then the
    // containers from circuit templates back to system types.
    tesk::OwnerPtr<ISystemTypeData> m_systemData;
    tesk::OwnerPtr<IConnectorData> m_ConnectorData;
    tesk::OwnerPtr<ISizeModuleData> m_sizeData;
    tesk::OwnerPtr<IMaterialData> m_materialData;
    tesk::OwnerPtr<IMEPMaterialSerieData> m_MEPmaterialSerieData;
    tesk::OwnerPtr<ICircuitTemplateData> m_circuitTemplateData;
    // Containers that have collected are bound to the settings file and component database
    // separately; the two sets stay equal only when a change goes through ResetPathAndResetTables.
    std::wstring m_datasetFilePath;
    std::wstring m_componentDbPath;
    std::wstring m_binaryFileFolder;
    std::wstring m_combinedProductDbPath;

private:
    // Gives the new paths to every container that has collected, so that its later
    // writes reach the new settings file.
    void RebindContainerPaths();
};

}  // namespace duvo
