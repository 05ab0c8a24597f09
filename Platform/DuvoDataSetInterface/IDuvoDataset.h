/*
 * Settings are reached by two separate paths. Collecting a table fills containers that the dataset
 * keeps, and a getter hands out a bare pointer to one of them; a typed getter empties them all
 * before it collects. Cross-table queries work on their own reading of the file and do not depend
 * on what was collected. So collect first, read the container, and finish with its settings before
 * collecting again.
 */
#pragma once
// The dataset of one project, created by the published factory and owned by the
// host: typed access to the project's settings by table id, cross-table queries,
// and the cloud operations.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoDataset {
public:
    // Virtual because the host owns the dataset through a handle to this interface, and deleting
    // it must reach the implementation's destructor.
    virtual ~IDuvoDataset() = default;

    // Paths, emptying and collection.
    virtual std::wstring GetDatasetFilePath() const = 0;
    // The paths come in the same order as in the factory's CreateDataset(). All four are plain
    // strings, so a swapped pair still compiles.
    virtual void ResetPathAndResetTables(std::wstring dataPath, std::wstring componentDbPath,
                                         std::wstring combinedProductDbPath, std::wstring binaryFileFolder) = 0;
    // Pointers to settings taken from the containers earlier must be dropped before this call;
    // pointers to the containers themselves stay valid.
    virtual void ResetDataTables() = 0;
    // Takes several ids at once, whereas a typed getter collects a single table. Use this and then
    // the plain getters when settings of more than one table are needed together.
    virtual void CollectData(bool flag, const std::vector<DuvoProjectSettingTableId>& ids) = 0;
    virtual bool ReadDisciplineList(std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>>& disciplines) = 0;

    // Typed getters collect the table first (emptying all containers) and answer
    // null for a table of another kind; plain getters answer the container as it is.
    // The containers live as long as the dataset.
    virtual ISystemTypeData* GetSystemTypeData(DuvoProjectSettingTableId tableId) = 0;
    // Leaving out the table id still compiles and picks this overload, which collects nothing and
    // may answer an empty container or the settings of another table.
    virtual ISystemTypeData* GetSystemTypeData() const = 0;
    virtual IConnectorData* GetConnectionSerieData(DuvoProjectSettingTableId tableId) = 0;
    virtual IConnectorData* GetConnectionSerieData() const = 0;
    virtual ISizeModuleData* GetSizeModuleData(DuvoProjectSettingTableId tableId) = 0;
    virtual ISizeModuleData* GetSizeModuleData() const = 0;
    // For example, GetMaterialData(a) followed by GetSizeModuleData(b) leaves the material
    // container empty, and material pointers read from it after the first call are then dangling.
    virtual IMaterialData* GetMaterialData(DuvoProjectSettingTableId tableId) = 0;
    virtual IMaterialData* GetMaterialData() const = 0;
    virtual IMEPMaterialSerieData* GetMEPMaterialSerieData(DuvoProjectSettingTableId tableId) = 0;
    virtual IMEPMaterialSerieData* GetMEPMaterialSerieData() const = 0;
    // Circuit templates have no typed getter, so their table has to be brought in through
    // CollectData() before this is read.
    virtual ICircuitTemplateData* GetCircuitTemplateData() const = 0;

    // Cross-table queries; they read the settings file afresh and leave the containers alone.
    virtual void GetSystemTypeNameIDs(std::vector<std::map<std::wstring, std::wstring>>& nameIdMaps) = 0;
    virtual bool GetMEPSerieRecordGuidListOfSystemType(std::vector<std::wstring> systemTypeIds,
                                                       std::map<std::wstring, std::vector<std::wstring>>& serieIds) = 0;
    // The map owns its series through the handles, so they outlive later collections, unlike the
    // bare pointers from a container's list.
    virtual std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> GetAvailableMEPMaterialSerieList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) = 0;
    virtual std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMaterial>> GetAvailableMaterialList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) = 0;
    virtual std::vector<float> GetAvailableSizeList(DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                                    std::wstring materialId, SectionType section) = 0;
    virtual bool GetAvailableConnectionList(
        DuvoProjectSettingMEPObjectType type, std::map<MEPConnectorType, std::wstring>& connectorTypes,
        std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series) = 0;
    virtual tesk::OwnerPtr<IProjectSettingSizeModule> GetSizeModule(DuvoProjectSettingMEPObjectType type,
                                                                    MEPDisciplineId discipline, std::wstring materialId,
                                                                    SectionType section) = 0;
    virtual std::map<std::wstring, tesk::OwnerPtr<IProjectSettingSizeModule>> GetAvailableSizeModuleList(
        DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) = 0;
    // Returned by reference, unlike the neighbouring queries; copy the map if it must outlive the
    // dataset.
    virtual const std::map<MEPSystemClassification, std::wstring>& GetAvailableSystemClassificationList(
        MEPDisciplineId discipline) = 0;
    virtual std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> GetProjectProductList(
        std::wstring categoryCode, std::map<std::wstring, std::wstring>& conditions, bool flag) = 0;
    virtual std::map<std::wstring, std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>>> GetProjectProductList(
        const std::vector<std::wstring>& categoryCodes) = 0;
    virtual std::map<int, tesk::OwnerPtr<IDuvoProjectSettingComponent>> GetOneProjectProduct(
        const IDuvoCategoryInfo* category, std::int64_t number, std::vector<int> list) = 0;

    // Cloud operations, combined products and component ids.
    virtual bool SendModifiedDataToCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter) = 0;
    virtual bool RemoveCombinedComponents(std::wstring text, std::wstring categoryCode,
                                          std::vector<std::wstring> ids) = 0;
    virtual bool SyncDataFromCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter,
                                   RecoverDataInfo* recoverInfo) = 0;
    virtual bool AddCombinedComponents(std::wstring categoryCode, std::vector<DuvoCombinedProduct> products) = 0;
    // The result is the return value, and the versions and time come back through the references.
    // The project id is a non-const reference too, so pass a copy if the caller's string must not
    // change.
    virtual CompareVersionResult CompareCloudVersion(std::wstring& projectId, int& cloudVersion, int& localVersion,
                                                     std::wstring& lastUpdateTime) = 0;
    // Here the project id is passed by value, but both version variables belong to the caller and
    // can be changed by the call.
    virtual bool MergeDataAndSendModifiedData(std::wstring projectId, tesk::IProgressReporter* reporter,
                                              int& cloudVersion, int& localVersion) = 0;
    virtual int GetCloudVersion(std::wstring projectId) = 0;
    virtual bool SetLocalVersion(int version) = 0;
    virtual std::wstring GetLastUpdateTimePointString() = 0;
    virtual std::wstring SetLastUpdateTimePoint() = 0;
    virtual bool ReplaceFittingComponentId(std::map<std::wstring, std::wstring> oldToNewIds) = 0;
    // Both maps have the same type and are open to change, so a swapped pair compiles unnoticed.
    virtual bool UpdateAllComponentId(std::map<std::wstring, std::wstring>& firstMap,
                                      std::map<std::wstring, std::wstring>& secondMap) = 0;
    virtual bool ApplyDefaultProjectSettingTemplate(const std::wstring& projectId) = 0;
    virtual bool SendUpdateSettingDataInfo(const std::vector<std::wstring>& ids, int status) = 0;

protected:
    // Protected so that code holding only an interface reference cannot copy or assign the dataset
    // through it, which would bypass the implementation's own data.
    IDuvoDataset() = default;
    IDuvoDataset(const IDuvoDataset&) = default;
    IDuvoDataset& operator=(const IDuvoDataset&) = default;
};

}  // namespace duvo
