/*
 * Loads design-data tables from a project's settings file into six containers, switches the
 * dataset to other files, and keeps local files and cloud in step. The table map names the
 * container for a table id; the typed getters go through CollectData, so one load replaces what an
 * earlier one left. The sync, merge and upload calls work on the stored paths and leave the
 * containers alone, so rows loaded before them are not refreshed. CompareCloudVersion tells which
 * way data has to go, and MergeDataAndSendModifiedData handles the case where both sides have
 * changed.
 */
#include "DuvoProject.h"

#include <new>
#include <set>
#include <utility>

#include "CollaborationProjectSettingForPS.h"
#include "CombinedProductRow.h"
#include "DataSetFilePath.h"
#include "DesignDataTableMap.h"
#include "DuvoComponentSqlUtil.h"
#include "DuvoDataset_DesignData.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/NotificationUtils.h"

// The query results hold the host's own handles, whose definitions come with the
// host's category and component libraries.
#include "DuvoCombinedProduct.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoDisciplineInfo.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingMaterial.h"

namespace duvo {
namespace {

constexpr const wchar_t* kAuthor = L"duvo";
constexpr const wchar_t* kDate = L"2026-12-27";
// A merge is repeated while the cloud moves on, but not without end.
constexpr int kMaxMergeRounds = 4;

// Both texts are posted only after the local write has succeeded, which is why they say that the
// local change stands and just the cloud half failed.
constexpr wchar_t kCombinationsNotSent[] = L"组合设备已保存到本地，但上传到云端失败！";
constexpr wchar_t kCombinationsNotRemoved[] = L"组合设备已从本地删除，但从云端删除失败！";

// Only the combination categories have cloud tables; a product of another code
// would stay local for good.
bool IsCombinationCategory(const std::wstring& categoryCode) {
    // Asked before the local write, so a refused code leaves the library as it was.
    return GetCombinedProductRowForm(categoryCode) != CombinedProductRowForm::None;
}

// Without a word the local library and the cloud would part silently.
bool NotifyIfUnsent(bool sent, const wchar_t* message) {
    // The result is passed through unchanged, so a method can return it directly and its caller
    // sees the failure beside the notice.
    if (!sent) tesk::NotificationUtils::PostNotification(2, message, {});
    return sent;
}

// Whether the id's table belongs to the given container.
bool BelongsTo(DuvoProjectSettingTableId tableId, DesignDataContainer container) {
    // The lookup answers null for an id it does not know, which counts as belonging to no
    // container.
    const DesignDataTableEntry* entry = FindDesignDataTable(tableId);
    return entry && entry->container == container;
}

// A container that has never collected keeps its empty paths (and so writes
// nothing); every other one is pointed at the new files.
void RebindIfCollected(DuvoBaseDesignData* base, const std::wstring& datasetFilePath,
                       const std::wstring& componentDbPath) {
    // The bound path is tested here because RebindPaths would give a container that never
    // collected a file to write to.
    if (base && !base->BoundDatasetFilePath().empty()) base->RebindPaths(datasetFilePath, componentDbPath);
}

// The shared base of a container that this library made.
template <class Interface>
DuvoBaseDesignData* BaseOf(const tesk::OwnerPtr<Interface>& container) {
    // Null for an empty handle or for a container without the shared base; RebindIfCollected
    // passes over both.
    return dynamic_cast<DuvoBaseDesignData*>(container.get());
}

}  // namespace

tesk::OwnerPtr<IDuvoDataset> DuvoDataset::Create(std::wstring dataPath, std::wstring componentDbPath,
                                                 std::wstring combinedProductDbPath, std::wstring binaryFileFolder) {
    // With nothrow a failed allocation of the object gives null and skips the constructor, so the
    // handle comes back empty and callers have to test it.
    DuvoDataset* dataset = new (std::nothrow) DuvoDataset(
        std::move(dataPath), std::move(componentDbPath), std::move(combinedProductDbPath), std::move(binaryFileFolder));
    return tesk::OwnerPtr<IDuvoDataset>(dataset);
}

// The four paths share one type, so swapped arguments compile without complaint: the parameters
// put the combined-product database before the binary folder, the members are declared the other
// way round. The containers get no path here; CollectDesignData gives them theirs.
DuvoDataset::DuvoDataset(std::wstring dataPath, std::wstring componentDbPath, std::wstring combinedProductDbPath,
                         std::wstring binaryFileFolder)
    : m_datasetFilePath(std::move(dataPath)),
      m_componentDbPath(std::move(componentDbPath)),
      m_binaryFileFolder(std::move(binaryFileFolder)),
      m_combinedProductDbPath(std::move(combinedProductDbPath)) {
    m_ConnectorData = ConnectorData::Create();
    m_sizeData = SizeModuleData::Create();
    m_materialData = MaterialData::Create();
    m_systemData = SystemTypeData::Create();
    m_MEPmaterialSerieData = MEPMaterialSerieData::Create();
    m_circuitTemplateData = CircuitTemplateData::Create();
}

DuvoDataset::~DuvoDataset() = default;

std::wstring DuvoDataset::GetDatasetFilePath() const {
    return m_datasetFilePath;
}

// A container is bound to paths of its own, so changing only the members would leave one that has
// collected writing to the old file. Hence the three steps: store the paths, rebind the
// containers, empty them.
void DuvoDataset::ResetPathAndResetTables(std::wstring dataPath, std::wstring componentDbPath,
                                          std::wstring combinedProductDbPath, std::wstring binaryFileFolder) {
    // Set before RebindContainerPaths, which reads the members; the arguments are moved from and
    // hold nothing dependable afterwards.
    m_datasetFilePath = std::move(dataPath);
    m_componentDbPath = std::move(componentDbPath);
    m_combinedProductDbPath = std::move(combinedProductDbPath);
    m_binaryFileFolder = std::move(binaryFileFolder);
    RebindContainerPaths();
    // The rows came from the old files, so callers have to collect again before they read.
    ResetDataTables();
}

void DuvoDataset::RebindContainerPaths() {
    // Containers know just the settings file and the component database; the combined-product path
    // and the binary folder are read from the members at each library or cloud call.
    RebindIfCollected(BaseOf(m_ConnectorData), m_datasetFilePath, m_componentDbPath);
    RebindIfCollected(BaseOf(m_sizeData), m_datasetFilePath, m_componentDbPath);
    RebindIfCollected(BaseOf(m_materialData), m_datasetFilePath, m_componentDbPath);
    RebindIfCollected(BaseOf(m_systemData), m_datasetFilePath, m_componentDbPath);
    RebindIfCollected(BaseOf(m_MEPmaterialSerieData), m_datasetFilePath, m_componentDbPath);
    // The circuit-template container works without a component database.
    RebindIfCollected(BaseOf(m_circuitTemplateData), m_datasetFilePath, std::wstring());
}

void DuvoDataset::ResetDataTables() {
    constexpr const wchar_t* kFunction = L"duvo::DuvoDataset::ResetDataTables";
    // All six handles are tested before the first reset, so a missing one leaves every container
    // as it was instead of emptying some of them.
    if (!m_ConnectorData) {
        TESK_DEBUG_WARN(kFunction, L"m_ConnectorData为空！", kAuthor, kDate);
        return;
    }
    if (!m_sizeData) {
        TESK_DEBUG_WARN(kFunction, L"m_sizeData为空！", kAuthor, kDate);
        return;
    }
    if (!m_materialData) {
        TESK_DEBUG_WARN(kFunction, L"m_materialData为空！", kAuthor, kDate);
        return;
    }
    if (!m_systemData) {
        TESK_DEBUG_WARN(kFunction, L"m_systemData为空！", kAuthor, kDate);
        return;
    }
    if (!m_MEPmaterialSerieData) {
        TESK_DEBUG_WARN(kFunction, L"m_MEPmaterialSerieData为空！", kAuthor, kDate);
        return;
    }
    if (!m_circuitTemplateData) {
        TESK_DEBUG_WARN(kFunction, L"m_circuitTemplateData为空！", kAuthor, kDate);
        return;
    }
    // The arrow reaches the container's own reset(), so the handle keeps its object and pointers
    // handed out earlier by the getters still point at it.
    m_ConnectorData->reset();
    m_sizeData->reset();
    m_materialData->reset();
    m_systemData->reset();
    m_MEPmaterialSerieData->reset();
    m_circuitTemplateData->reset();
}

// Empties what earlier calls loaded, then loads the tables in the order of the ids. Tables wanted
// together have to be named in one call: collecting {A} and then {B} drops A's rows before B is
// read. The first parameter has no effect.
void DuvoDataset::CollectData(bool /*flag*/, const std::vector<DuvoProjectSettingTableId>& ids) {
    constexpr const wchar_t* kFunction = L"duvo::DuvoDataset::CollectData";
    // Returns before the reset, so an empty list does not clear what is loaded.
    if (ids.empty()) return;
    ResetDataTables();
    for (const DuvoProjectSettingTableId id : ids) {
        const DesignDataTableEntry* table = FindDesignDataTable(id);
        // An id the map does not know is passed over and the ids after it are still read.
        if (!table) continue;
        switch (table->container) {
            case DesignDataContainer::SystemType:
                // A missing container ends the whole call, not just this id: tables collected
                // before it stay, later ids are not read. The cases below do the same for their
                // own container.
                if (!m_systemData) {
                    TESK_DEBUG_WARN(kFunction, L"m_systemData为空！", kAuthor, kDate);
                    return;
                }
                m_systemData->CollectDesignData(m_datasetFilePath, m_componentDbPath, id);
                break;
            case DesignDataContainer::SizeModule:
                if (!m_sizeData) {
                    TESK_DEBUG_WARN(kFunction, L"m_sizeData为空！", kAuthor, kDate);
                    return;
                }
                m_sizeData->CollectDesignData(m_datasetFilePath, m_componentDbPath, id);
                break;
            case DesignDataContainer::ConnectionSerie:
                if (!m_ConnectorData) {
                    TESK_DEBUG_WARN(kFunction, L"m_ConnectorData为空！", kAuthor, kDate);
                    return;
                }
                m_ConnectorData->CollectDesignData(m_datasetFilePath, m_componentDbPath, id);
                break;
            case DesignDataContainer::MEPMaterialSerie:
                if (!m_MEPmaterialSerieData) {
                    TESK_DEBUG_WARN(kFunction, L"m_MEPmaterialSerieData为空！", kAuthor, kDate);
                    return;
                }
                m_MEPmaterialSerieData->CollectDesignData(m_datasetFilePath, m_componentDbPath, id);
                break;
            case DesignDataContainer::Material:
                if (!m_materialData) {
                    TESK_DEBUG_WARN(kFunction, L"m_materialData为空！", kAuthor, kDate);
                    return;
                }
                m_materialData->CollectDesignData(m_datasetFilePath, m_componentDbPath, id);
                break;
            case DesignDataContainer::CircuitTemplate:
                if (!m_circuitTemplateData) {
                    TESK_DEBUG_WARN(kFunction, L"m_circuitTemplateData为空！", kAuthor, kDate);
                    return;
                }
                // Takes no component database, in line with the empty path that
                // RebindContainerPaths gives this container.
                m_circuitTemplateData->CollectDesignData(m_datasetFilePath, id);
                break;
            // A table the map lists without a container is skipped like an unknown id.
            case DesignDataContainer::None:
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Table getters. A typed getter collects its table (which empties every
// container) and answers the container afterwards; an id of another kind is
// answered with null at once.

ISystemTypeData* DuvoDataset::GetSystemTypeData(DuvoProjectSettingTableId tableId) {
    // The kind is tested before collecting, since CollectData would otherwise empty all containers
    // for a table that cannot be read through this interface.
    if (!BelongsTo(tableId, DesignDataContainer::SystemType)) return nullptr;
    CollectData(false, {tableId});
    // The dataset keeps ownership. The next typed getter that accepts its id, of whatever kind,
    // empties this container again: after GetSizeModuleData(id) the system types collected here
    // are gone, though the pointer still holds.
    return m_systemData.get();
}

// Answers the container as the last collection left it, without reading the file. It is the form
// to use after one CollectData call for tables of several kinds, where the overload with an id
// would drop the others.
ISystemTypeData* DuvoDataset::GetSystemTypeData() const {
    return m_systemData.get();
}

IConnectorData* DuvoDataset::GetConnectionSerieData(DuvoProjectSettingTableId tableId) {
    if (!BelongsTo(tableId, DesignDataContainer::ConnectionSerie)) return nullptr;
    CollectData(false, {tableId});
    return m_ConnectorData.get();
}

IConnectorData* DuvoDataset::GetConnectionSerieData() const {
    return m_ConnectorData.get();
}

ISizeModuleData* DuvoDataset::GetSizeModuleData(DuvoProjectSettingTableId tableId) {
    if (!BelongsTo(tableId, DesignDataContainer::SizeModule)) return nullptr;
    CollectData(false, {tableId});
    return m_sizeData.get();
}

ISizeModuleData* DuvoDataset::GetSizeModuleData() const {
    return m_sizeData.get();
}

IMaterialData* DuvoDataset::GetMaterialData(DuvoProjectSettingTableId tableId) {
    if (!BelongsTo(tableId, DesignDataContainer::Material)) return nullptr;
    CollectData(false, {tableId});
    return m_materialData.get();
}

IMaterialData* DuvoDataset::GetMaterialData() const {
    return m_materialData.get();
}

IMEPMaterialSerieData* DuvoDataset::GetMEPMaterialSerieData(DuvoProjectSettingTableId tableId) {
    if (!BelongsTo(tableId, DesignDataContainer::MEPMaterialSerie)) return nullptr;
    CollectData(false, {tableId});
    return m_MEPmaterialSerieData.get();
}

IMEPMaterialSerieData* DuvoDataset::GetMEPMaterialSerieData() const {
    return m_MEPmaterialSerieData.get();
}

// No overload collects here: circuit templates are loaded by passing their table id to CollectData
// first.
ICircuitTemplateData* DuvoDataset::GetCircuitTemplateData() const {
    return m_circuitTemplateData.get();
}

// ---------------------------------------------------------------------------
// Cross-table queries: DuvoProjectQueries.cpp.

// ---------------------------------------------------------------------------
// Cloud operations. The merge is not built yet: until then it answers failure
// and changes nothing.

bool DuvoDataset::SendModifiedDataToCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter) {
    // The component database goes along here, where the sync and the merge take the
    // combined-product database and the binary folder instead.
    return MepTabulaUtil::Get().SendModifiedDataToCloud(stampUpdateTime, reporter, m_datasetFilePath,
                                                        DataSetFilePath::DUVODDTFilePath, m_componentDbPath, false);
}

// False covers three outcomes: refused arguments, a failed local removal, and a cloud that did not
// get the list. Only the last posts a notice, and by then the local rows are already gone.
bool DuvoDataset::RemoveCombinedComponents(std::wstring text, std::wstring categoryCode,
                                           std::vector<std::wstring> ids) {
    if (ids.empty() || !IsCombinationCategory(categoryCode)) return false;
    // The cloud is told only what the local library really dropped.
    if (!DuvoComponentSqlUtil::RemoveCombinedProduct(m_combinedProductDbPath, std::move(text), categoryCode, ids))
        return false;
    // ids is moved only in this last use, because the local removal above needs the list too.
    return NotifyIfUnsent(
        DuvoProjectSettingHttpUtility::GetInstance()->SendRemovedCombinationList(categoryCode, std::move(ids)),
        kCombinationsNotRemoved);
}

bool DuvoDataset::SyncDataFromCloud(bool stampUpdateTime, tesk::IProgressReporter* reporter,
                                    RecoverDataInfo* recoverInfo) {
    return MepTabulaUtil::SyncDataFromCloud(stampUpdateTime, reporter, m_datasetFilePath,
                                            DataSetFilePath::DUVODDTFilePath, m_combinedProductDbPath,
                                            m_binaryFileFolder, recoverInfo);
}

// The local insert reports in createdIds which products were new; the others count as edits, and
// the two groups go to the cloud as separate lists. With P1, P2, P3 and createdIds {P2}, P2 is
// sent as created and P1 and P3 as edited. As with the removal, false can also mean that the local
// write stands and only the sending failed.
bool DuvoDataset::AddCombinedComponents(std::wstring categoryCode, std::vector<DuvoCombinedProduct> products) {
    if (products.empty() || !IsCombinationCategory(categoryCode)) return false;
    // The cloud is told only what the local library really holds.
    std::vector<std::wstring> createdIds;
    if (!DuvoComponentSqlUtil::InsertCombinedProduct(m_combinedProductDbPath, products, createdIds)) return false;

    const std::set<std::wstring> created(createdIds.begin(), createdIds.end());
    std::vector<DuvoCombinedProduct> createdProducts;
    std::vector<DuvoCombinedProduct> editedProducts;
    // The target vector is chosen by product.ID before push_back moves the product away; after the
    // loop products holds only moved-from objects.
    for (DuvoCombinedProduct& product : products)
        (created.count(product.ID) ? createdProducts : editedProducts).push_back(std::move(product));

    DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    // Starts true so that a group with nothing to send counts as sent.
    bool allSent = true;
    if (!createdProducts.empty())
        allSent = client->SendCreatedCombinationList(categoryCode, std::move(createdProducts));
    // The send stands left of && so that the edits go out even when the created list failed; with
    // the operands swapped, a first failure would skip it. One failure of the two makes the result
    // false and posts a single notice.
    if (!editedProducts.empty())
        allSent = client->SendEditedCombinationList(categoryCode, std::move(editedProducts)) && allSent;
    return NotifyIfUnsent(allSent, kCombinationsNotSent);
}

// Derives the direction from the two versions and the local-changes flag. With local 5, cloud 5
// gives InStep without local changes and UploadDue with them, cloud 7 gives DownloadDue or
// MergeDue, and cloud 3 gives Undecided.
CompareVersionResult DuvoDataset::CompareCloudVersion(std::wstring& projectId, int& cloudVersion, int& localVersion,
                                                      std::wstring& lastUpdateTime) {
    // Cleared first because the early returns below do not set it, and a caller would otherwise
    // read a time left from before.
    lastUpdateTime.clear();
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(L"duvo::DuvoDataset::CompareCloudVersion", L"pSettings为空", kAuthor, kDate);
        return CompareVersion_Undecided;
    }
    projectId = settings->GetWorkingProjectId();
    // Without a working project there is nothing to compare; both version references keep the
    // caller's values.
    if (projectId.empty()) return CompareVersion_InStep;

    cloudVersion = MepTabulaUtil::GetCloudVersion(projectId);
    bool hasLocalChanges = false;
    localVersion = MepTabulaUtil::GetLocalVersion(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, hasLocalChanges);

    // Has to come first: with cloud 4 and local 0 the test two lines down would answer Undecided,
    // although there is data to download.
    if (cloudVersion >= 1 && localVersion <= 0) return CompareVersion_DownloadDue;
    // -1 decides whatever the local version is. Cloud 0 with local 0 goes on to the next test and
    // is Undecided.
    if (cloudVersion == -1) return CompareVersion_CloudNotInitialised;
    if (localVersion <= 0) return CompareVersion_Undecided;
    lastUpdateTime = MepTabulaUtil::GetLastUpdateTimePoint(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath);
    if (cloudVersion < localVersion) return CompareVersion_Undecided;
    if (!hasLocalChanges) return cloudVersion == localVersion ? CompareVersion_InStep : CompareVersion_DownloadDue;
    return cloudVersion == localVersion ? CompareVersion_UploadDue : CompareVersion_MergeDue;
}

// Merges the cloud's changes into the local file, stores the version reached and uploads the local
// edits that remain. cloudVersion and localVersion are inputs as well as results, so they must
// hold the current versions on entry, as CompareCloudVersion fills them. A further round follows
// when the cloud has moved on meanwhile or when only a download is left to do.
bool DuvoDataset::MergeDataAndSendModifiedData(std::wstring projectId, tesk::IProgressReporter* reporter,
                                               int& cloudVersion, int& localVersion) {
    constexpr const wchar_t* kFunction = L"duvo::DuvoDataset::MergeDataAndSendModifiedData";
    if (!reporter) {
        TESK_DEBUG_WARN(kFunction, L"pProgressReporter为空", kAuthor, kDate);
        return false;
    }
    const std::wstring& ddtPath = DataSetFilePath::DUVODDTFilePath;
    // Starts true so that the first round merges. The merge call updates it, and once it is false
    // the next round downloads instead.
    bool localChangesRemain = true;
    for (int round = 0; round < kMaxMergeRounds; ++round) {
        if (!localChangesRemain) {
            // Nothing (left) to merge: the download brings the file to the cloud
            // version and stores that version itself.
            const bool downloaded = SyncDataFromCloud(false, nullptr, nullptr);
            // The version is read back from the file, since the download may have landed on a
            // later one than was last asked for; on failure both references keep their earlier
            // values.
            if (downloaded) {
                bool hasLocalChanges = false;
                localVersion = MepTabulaUtil::GetLocalVersion(m_datasetFilePath, ddtPath, hasLocalChanges);
                cloudVersion = localVersion;
            }
            return downloaded;
        }
        const bool merged = MepTabulaUtil::MergeCloudAndLocalDataset(
            projectId, reporter, cloudVersion, localVersion, m_datasetFilePath, ddtPath, m_combinedProductDbPath,
            m_binaryFileFolder, localChangesRemain);
        if (!merged) {
            // A merge that fails with no local changes left is not an error: the next round takes
            // the download branch. After the last round there is no next one, and the call ends in
            // the warning at the bottom.
            if (!localChangesRemain) continue;
            TESK_DEBUG_WARN(kFunction, L"mergeSucc 失败", kAuthor, kDate);
            return false;
        }
        // The merge applied the cloud's changes up to the version it was asked
        // for only when the cloud has not moved on since.
        const int latest = MepTabulaUtil::GetCloudVersion(projectId);
        // Keeps values that are no version out of the comparison: -1 on both sides would be equal
        // and be stored as the local version.
        if (latest < 1 || cloudVersion < 1) return false;
        if (latest != cloudVersion) {
            // The next round merges only the step that was missed: after merging from 5 to 7 with
            // the cloud now at 8, it goes on with local 7 and cloud 8.
            localVersion = cloudVersion;
            cloudVersion = latest;
            continue;
        }
        // The version whose changes the file now holds, stored before the upload:
        // the patch is made on it, so the cloud judges its edits against what the
        // merge saw. One asked after the upload could hide another client's patch.
        const bool stored = MepTabulaUtil::SetLocalVersion(m_datasetFilePath, ddtPath, cloudVersion);
        localVersion = cloudVersion;
        // No upload without the stored version, as the patch would then be made on the old one.
        if (!stored) return false;
        // Skipped when the merge left no local edits. If the upload fails, the merged rows and the
        // new version stay in the file, so only the sending is still to be done.
        if (localChangesRemain && !SendModifiedDataToCloud(false, nullptr)) {
            TESK_DEBUG_WARN(kFunction, L"bSucc 失败", kAuthor, kDate);
            return false;
        }
        // Both references now hold the merged version; the cloud is not asked again after the
        // upload.
        return true;
    }
    // Reached when no round settled. Starting at cloud 7 and finding 8, 9, 10 and 11 after the
    // four merges, it leaves localVersion at 10 and cloudVersion at 11, without having called
    // SetLocalVersion.
    TESK_DEBUG_WARN(kFunction, L"云端版本持续变化，合并未完成", kAuthor, kDate);
    return false;
}

int DuvoDataset::GetCloudVersion(std::wstring projectId) {
    return MepTabulaUtil::GetCloudVersion(projectId);
}

// The number is not checked against the cloud here: storing 5 while the cloud is at 3 makes
// CompareCloudVersion answer Undecided.
bool DuvoDataset::SetLocalVersion(int version) {
    return MepTabulaUtil::SetLocalVersion(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, version);
}

std::wstring DuvoDataset::GetLastUpdateTimePointString() {
    return MepTabulaUtil::GetLastUpdateTimePoint(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath);
}

std::wstring DuvoDataset::SetLastUpdateTimePoint() {
    return MepTabulaUtil::SetLastUpdateTimePoint(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath);
}

// Works on the settings file, whereas UpdateAllComponentId works on the component database;
// neither call reaches the other's file.
bool DuvoDataset::ReplaceFittingComponentId(std::map<std::wstring, std::wstring> oldToNewIds) {
    return MepTabulaUtil::ReplaceFittingComponentId(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                    std::move(oldToNewIds));
}

bool DuvoDataset::UpdateAllComponentId(std::map<std::wstring, std::wstring>& firstMap,
                                       std::map<std::wstring, std::wstring>& secondMap) {
    return DuvoComponentSqlUtil::UpdateAllComponentId(m_componentDbPath, firstMap, secondMap);
}

bool DuvoDataset::ApplyDefaultProjectSettingTemplate(const std::wstring& projectId) {
    DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    // A missing client counts as failure; the && keeps the call from being made on null.
    return client && client->ApplyDefaultProjectSettingTemplate(projectId);
}

// Project and dataset id come from the current working settings, not from this object's paths, so
// the message concerns whatever is being worked on at the time of the call.
bool DuvoDataset::SendUpdateSettingDataInfo(const std::vector<std::wstring>& ids, int status) {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(L"duvo::DuvoDataset::SendUpdateSettingDataInfo", L"pSettings为空", kAuthor, kDate);
        return false;
    }
    // The working dataset is the work unit whose data the ids belong to.
    return DuvoProjectSettingHttpUtility::GetInstance()->SendUpdateSettingDataInfo(
        settings->GetWorkingProjectId(), settings->GetWorkingDatasetId(), ids, status);
}

}  // namespace duvo
