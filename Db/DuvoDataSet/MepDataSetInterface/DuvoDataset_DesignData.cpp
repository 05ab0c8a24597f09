/*
 * Loads, changes and saves a dataset's design settings by turning container calls into
 * MepTabulaUtil calls on one settings file, with the same definition file passed each time. Data
 * comes in through CollectDesignData, which binds the paths, looks up the row of the table and
 * lets the store fill the container's list with what that row selects. Changes go out through the
 * owned list, which receives the setting together with the store call that saves or deletes it.
 * Insulation series, sizing methods and balancing methods bypass the lists and pass directly
 * between the caller's values and the file.
 */
#include "DuvoDataset_DesignData.h"

#include <algorithm>
#include <new>
#include <utility>

#include "DataSetFilePath.h"
#include "DesignDataTableMap.h"
#include "IDuvoCategoryInfo.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"

// The record-store calls of the containers are made inside the callables handed to
// DesignDataOwnedList (write, delete, read). A kind whose record operations are not
// there yet reads and writes nothing; a reader appends to the list it is given and
// answers whether the read succeeded. The paths are read from the members at the
// moment of each call, so a container re-pointed at another file writes there.

namespace duvo {

// Wraps the warning macro in an ordinary function with external linkage, so code in other
// translation units can raise a warning from two text pointers. Only the function name and the
// message vary; the other macro arguments are the same for each warning raised here.
void RaiseDesignDataWarning(const wchar_t* function, const wchar_t* message) {
    TESK_DEBUG_WARN(function, message, L"duvo", L"2026-12-27");
}

namespace {

// Creates a container and hands it over under its interface type. The nothrow form turns a failed
// allocation into a null pointer, so the result of each Create below can hold null and callers
// must allow for that. An exception from a constructor would still pass through. Concrete needs an
// accessible default constructor and must derive from Interface, because the pointer is converted
// when the owner is built.
template <class Interface, class Concrete>
tesk::OwnerPtr<Interface> MakeContainer() {
    Concrete* container = new (std::nothrow) Concrete();
    return tesk::OwnerPtr<Interface>(container);
}

// The table's row when it belongs to the given container, else null.
const DesignDataTableEntry* TableOf(DuvoProjectSettingTableId tableId, DesignDataContainer container) {
    // Null covers two cases: the id has no row, or its row is for another container. For example,
    // an id whose row says SystemType gives null when Material is asked for, and
    // MaterialData::CollectDesignData then reads nothing.
    const DesignDataTableEntry* entry = FindDesignDataTable(tableId);
    return entry && entry->container == container ? entry : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// DuvoBaseDesignData

DuvoBaseDesignData::DuvoBaseDesignData() = default;
DuvoBaseDesignData::~DuvoBaseDesignData() = default;

// Replaces both paths and leaves the lists of the derived containers alone. Settings collected
// from the earlier file therefore stay in memory until reset, while store calls made from now on
// use the new file.
void DuvoBaseDesignData::RebindPaths(std::wstring datasetFilePath, std::wstring componentDbPath) {
    m_datasetFilePath = std::move(datasetFilePath);
    m_componentDbPath = std::move(componentDbPath);
}

// The path is a by-value parameter, and callers below depend on it: CollectDesignData passes the
// member itself, a copy is made, and the move in the body empties just that copy. With a non-const
// reference the move could strip the container of its own path.
bool DuvoBaseDesignData::ReadMaterialList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                                          MEPDisciplineId discipline,
                                          std::vector<tesk::OwnerPtr<IProjectSettingMaterial>>& materials) const {
    return MepTabulaUtil::Get().ReadMaterialList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath, type,
                                                 discipline, materials);
}

// Object type and discipline together select the size modules. Entries that the caller's vector
// already holds stay in place, since the read appends.
bool DuvoBaseDesignData::ReadSizeModuleList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                                            MEPDisciplineId discipline,
                                            std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>>& sizeModules) const {
    return MepTabulaUtil::Get().ReadSizeModuleList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath, type,
                                                   discipline, sizeModules);
}

// Fetches one material by its id into the caller's pointer. No container list is involved, so the
// material does not show up in GetMaterialList.
bool DuvoBaseDesignData::ReadSingleMaterial(std::wstring datasetFilePath, std::wstring materialId,
                                            tesk::OwnerPtr<IProjectSettingMaterial>& material) const {
    return MepTabulaUtil::Get().ReadMaterial(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                             std::move(materialId), material);
}

// Insulation series are plain values, not owned settings, so what the caller receives stays valid
// whatever happens to the container later. Both discipline and type narrow the read.
bool DuvoBaseDesignData::ReadInsulationSeries(std::wstring datasetFilePath, MEPDisciplineId discipline,
                                              DuvoInsulationSerieType type,
                                              std::vector<DataSetInsulationSerie>& series) const {
    return MepTabulaUtil::Get().readInsulationSerieList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                                        discipline, type, series);
}

// Sizing methods are chosen by type alone; there is no discipline to give here.
bool DuvoBaseDesignData::ReadSizingMethods(std::wstring datasetFilePath, DuvoSizingMethodType type,
                                           std::vector<DataSetSizingMethod>& methods) const {
    return MepTabulaUtil::Get().readSizingMethodList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath, type,
                                                     methods);
}

// Balancing methods are the reverse case of sizing methods: they are chosen by discipline and have
// no type.
bool DuvoBaseDesignData::ReadBalancingMethods(std::wstring datasetFilePath, MEPDisciplineId discipline,
                                              std::vector<DataSetBalancingMethod>& methods) const {
    return MepTabulaUtil::Get().readBalancingMethodList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                                        discipline, methods);
}

// Unlike the reads above, an addition takes its path from the member and so goes to the file that
// the container is bound to. The method can be const because it changes the file and no member. A
// vector of series read earlier does not learn of the addition; the caller has to read again to
// see it.
bool DuvoBaseDesignData::AddInsulationSerie(const DataSetInsulationSerie& serie) const {
    return MepTabulaUtil::Get().addInsulationSerie(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, serie);
}

bool DuvoBaseDesignData::AddSizingMethod(const DataSetSizingMethod& method) const {
    return MepTabulaUtil::Get().addSizingMethod(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, method);
}

bool DuvoBaseDesignData::AddBalancingMethod(const DataSetBalancingMethod& method) const {
    return MepTabulaUtil::Get().addBalancingMethod(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, method);
}

// The vector goes to the store in one call, so the answer stands for the batch as a whole and does
// not tell which entry caused a failure.
bool DuvoBaseDesignData::DeleteInsulationSeries(const std::vector<DataSetInsulationSerie>& series) const {
    return MepTabulaUtil::Get().deleteInsulationSerieList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, series);
}

bool DuvoBaseDesignData::DeleteSizingMethods(const std::vector<DataSetSizingMethod>& methods) const {
    return MepTabulaUtil::Get().deleteSizingMethodList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, methods);
}

bool DuvoBaseDesignData::DeleteBalancingMethods(const std::vector<DataSetBalancingMethod>& methods) const {
    return MepTabulaUtil::Get().deleteBalancingMethodList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, methods);
}

namespace {

// A child that is already on the way down (same object, or same standard code)
// would lead back up the tree: host data with a parent cycle must not recurse forever.
bool IsOnPath(const std::vector<const IDuvoCategoryInfo*>& path, const IDuvoCategoryInfo* category) {
    // The code comparison catches an ancestor that comes back as a different object. With the
    // codes 10 and 10.20 on the path, for example, a new object with code 10 counts as being on
    // it. Empty codes are left out of the comparison, because otherwise two categories without a
    // code would be taken for the same one.
    const std::wstring code = category->GetStandardCode();
    return std::any_of(path.begin(), path.end(), [&](const IDuvoCategoryInfo* above) {
        return above == category || (!code.empty() && above->GetStandardCode() == code);
    });
}

// Walks the tree depth first; path holds the categories from the start down to the current one,
// and leaves gathers the result in visiting order. Take a root with children a and b, where a is a
// leaf and b has a leaf c and a link back to the root. First a is added, then the path grows to
// root, b and c is added; the link is found on the path and skipped. The result is a, c.
void CollectEndCategories(const IDuvoCategoryInfo* category, std::vector<const IDuvoCategoryInfo*>& path,
                          std::vector<const IDuvoCategoryInfo*>& leaves) {
    const std::map<std::wstring, const IDuvoCategoryInfo*> children = category->GetChildCategories();
    // Only a category with an empty map counts as a leaf. When the map has entries but each one is
    // null or leads back up, the category adds nothing: neither itself nor a child.
    if (children.empty()) {
        leaves.push_back(category);
        return;
    }
    // The category goes on the path before its children are examined, so a child that points
    // straight back at its parent is caught as well.
    path.push_back(category);
    // A std::map is walked in key order, so the keys of the children decide the order of the
    // leaves, not the order in which the children were inserted.
    for (const auto& entry : children) {
        const IDuvoCategoryInfo* child = entry.second;
        if (!child) continue;
        if (IsOnPath(path, child)) {
            // The warning names the map key of the child, not its standard code. The walk then
            // goes on with the next sibling, so a cycle costs the looping branch and nothing else.
            TESK_DEBUG_WARN(L"duvo::DuvoBaseDesignData::getEndCategoryList", L"类别数据存在循环: " + entry.first,
                            L"duvo", L"2024-06-10");
            continue;
        }
        CollectEndCategories(child, path, leaves);
    }
    // Takes the category off again before its siblings are visited. If it stayed, categories of
    // finished branches would look like ancestors, and one reached through two parents would be
    // dropped as a cycle. As it is, such a category is walked once for each way down, and its
    // leaves appear that many times.
    path.pop_back();
}

}  // namespace

// A null category gives an empty list. The path starts empty because nothing lies above the
// starting category; the walk puts that category on the path itself once it turns out to have
// children.
std::vector<const IDuvoCategoryInfo*> DuvoBaseDesignData::getEndCategoryList(const IDuvoCategoryInfo* category) const {
    std::vector<const IDuvoCategoryInfo*> leaves;
    if (!category) return leaves;
    std::vector<const IDuvoCategoryInfo*> path;
    CollectEndCategories(category, path, leaves);
    return leaves;
}

// ---------------------------------------------------------------------------
// MaterialData

tesk::OwnerPtr<IMaterialData> MaterialData::Create() {
    return MakeContainer<IMaterialData, MaterialData>();
}

MaterialData::MaterialData() = default;
MaterialData::~MaterialData() = default;

// Affects memory only; the records in the file remain. Pointers obtained earlier from
// GetMaterialList must not be used after this call.
void MaterialData::reset() {
    m_materialList.Clear();
}

// The returned vector belongs to the caller, but the settings in it remain the container's. The
// two texts serve a warning about a null entry.
std::vector<const IProjectSettingMaterial*> MaterialData::GetMaterialList() const {
    return m_materialList.List(L"duvo::MaterialData::GetMaterialList", L"pMat为空");
}

void MaterialData::AddMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) {
    // The texts name the method, then the null argument, then a null list entry. Static storage
    // keeps the object valid beyond this call.
    static constexpr DesignDataMessages kMessages{L"duvo::MaterialData::AddMaterial", L"pNewMaterial为空", L"iter为空"};
    // Ownership and the matching file write are handed over together. The lambda goes through the
    // virtual AddMaterialToDB, so an override in a derived class also applies to additions. After
    // the move, material must not be used; the object to write is the one that the list passes to
    // the lambda.
    m_materialList.Add(std::move(material), kMessages,
                       [this](const IProjectSettingMaterial* object) { AddMaterialToDB(object); });
}

// Writes to the bound file without taking the setting into the list, so a caller can also save a
// material that is owned elsewhere. The raw const pointer transfers no ownership.
void MaterialData::AddMaterialToDB(const IProjectSettingMaterial* material) {
    // Record store: WriteMaterial with m_datasetFilePath and the definition file.
    MepTabulaUtil::Get().WriteMaterial(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, material);
}

// The callable returns the store's answer to the list, which can thus tell how the deletion in the
// file went. The vector is taken by value, so the caller's own vector keeps its entries, and these
// may point to settings that no longer exist afterwards.
void MaterialData::DeleteMaterialList(std::vector<const IProjectSettingMaterial*> materials) {
    static constexpr DesignDataMessages kMessages{L"duvo::MaterialData::DeleteMaterialList", L"materialList[i]为空",
                                                  L"iter为空"};
    m_materialList.Delete(materials, kMessages, [this](const std::vector<const IProjectSettingMaterial*>& given) {
        // Record store: DeleteMaterialList with m_datasetFilePath and the definition file.
        return MepTabulaUtil::Get().DeleteMaterialList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, given);
    });
}

// Adds to what the list already holds, since nothing is cleared here. Collecting two material
// tables in a row gives both sets together; a caller that wants the second to replace the first
// calls reset in between.
void MaterialData::CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                     DuvoProjectSettingTableId tableId) {
    // Binding comes before the table check, so the container moves to the given file even when the
    // id belongs to another container and nothing is read. Both parameters are moved from at this
    // point, which is why the read below takes the path from the member.
    RebindPaths(std::move(datasetFilePath), std::move(componentDbPath));
    const DesignDataTableEntry* table = TableOf(tableId, DesignDataContainer::Material);
    if (!table) return;
    // Record store: ReadMaterialList(m_datasetFilePath, table->objectType, table->discipline, list).
    ReadMaterialList(m_datasetFilePath, table->objectType, table->discipline, m_materialList.Items());
}

// ---------------------------------------------------------------------------
// SizeModuleData

tesk::OwnerPtr<ISizeModuleData> SizeModuleData::Create() {
    return MakeContainer<ISizeModuleData, SizeModuleData>();
}

SizeModuleData::SizeModuleData() = default;
SizeModuleData::~SizeModuleData() = default;

// Releases the size modules in memory, and with them the validity of pointers from GetSizeList.
// The bound file is not touched.
void SizeModuleData::reset() {
    m_sizeModuleList.Clear();
}

std::vector<const IProjectSettingSizeModule*> SizeModuleData::GetSizeList() const {
    return m_sizeModuleList.List(L"duvo::SizeModuleData::GetSizeList", L"m_sizeModuleList[i]为空");
}

// The work is divided as for materials: the list becomes the owner, and the file write runs
// through the virtual AddSizeModuleToDB.
void SizeModuleData::AddSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) {
    static constexpr DesignDataMessages kMessages{L"duvo::SizeModuleData::AddSizeModule", L"pNewSize为空",
                                                  L"*iter为空"};
    m_sizeModuleList.Add(std::move(sizeModule), kMessages,
                         [this](const IProjectSettingSizeModule* object) { AddSizeModuleToDB(object); });
}

// Saves one size module and leaves the list as it is; AddSizeModule is the call that does both.
void SizeModuleData::AddSizeModuleToDB(const IProjectSettingSizeModule* sizeModule) {
    MepTabulaUtil::Get().WriteSizeModule(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, sizeModule);
}

// Whether a size module is still in use is not asked here. A caller that must keep referenced
// modules has to call IsTheSizeModuleReferred before it deletes.
void SizeModuleData::DeleteSizeModuleList(std::vector<const IProjectSettingSizeModule*> sizeModules) {
    static constexpr DesignDataMessages kMessages{L"duvo::SizeModuleData::DeleteSizeModuleList",
                                                  L"sizeModuleList[i]为空", L"(*iter)为空"};
    m_sizeModuleList.Delete(sizeModules, kMessages, [this](const std::vector<const IProjectSettingSizeModule*>& given) {
        return MepTabulaUtil::Get().DeleteSizeModuleList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, given);
    });
}

// Answers from the record file and not from the list in memory, so the result does not depend on
// which tables this container has collected. It does depend on the bound path. The store receives
// referrerName directly as its output parameter.
bool SizeModuleData::IsTheSizeModuleReferred(const IProjectSettingSizeModule* sizeModule,
                                             std::wstring& referrerName) const {
    return MepTabulaUtil::Get().IsTheSizeModuleReferred(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, sizeModule,
                                                        referrerName);
}

void SizeModuleData::CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                       DuvoProjectSettingTableId tableId) {
    RebindPaths(std::move(datasetFilePath), std::move(componentDbPath));
    const DesignDataTableEntry* table = TableOf(tableId, DesignDataContainer::SizeModule);
    if (!table) return;
    // The row supplies object type and discipline. The component database path has been bound as
    // well, but this read does not take it.
    ReadSizeModuleList(m_datasetFilePath, table->objectType, table->discipline, m_sizeModuleList.Items());
}

// ---------------------------------------------------------------------------
// ConnectorData

tesk::OwnerPtr<IConnectorData> ConnectorData::Create() {
    return MakeContainer<IConnectorData, ConnectorData>();
}

ConnectorData::ConnectorData() = default;
ConnectorData::~ConnectorData() = default;

void ConnectorData::reset() {
    m_connectionSerieList.Clear();
}

std::vector<const IProjectSettingConnectionSerie*> ConnectorData::GetConnectionSerieList() const {
    return m_connectionSerieList.List(L"duvo::ConnectorData::GetConnectionSerieList", L"m_connectionSerieList[i]为空");
}

// This container has neither additions nor deletions, so collecting a table is the one way in
// which its list is filled.
void ConnectorData::CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                      DuvoProjectSettingTableId tableId) {
    RebindPaths(std::move(datasetFilePath), std::move(componentDbPath));
    const DesignDataTableEntry* table = TableOf(tableId, DesignDataContainer::ConnectionSerie);
    if (!table) return;
    // Connection series are selected by the connector type of the row; its object type and
    // discipline play no part. Both members are passed by value, so they keep their content
    // although the callee moves its parameters.
    ReadConectionSerieList(m_datasetFilePath, m_componentDbPath, table->connectorType, m_connectionSerieList.Items());
}

// The list parameter is the container's own vector when CollectDesignData calls this, so the
// series that the store appends are owned by the container at once.
bool ConnectorData::ReadConectionSerieList(std::wstring datasetFilePath, std::wstring componentDbPath,
                                           MEPConnectorType connectorType,
                                           std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>>& list) {
    // Record store: ReadConectionSerieList(path, definition file, component database, connector type, list).
    return MepTabulaUtil::Get().ReadConectionSerieList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                                       std::move(componentDbPath), connectorType, list);
}

// ---------------------------------------------------------------------------
// MEPMaterialSerieData

tesk::OwnerPtr<IMEPMaterialSerieData> MEPMaterialSerieData::Create() {
    return MakeContainer<IMEPMaterialSerieData, MEPMaterialSerieData>();
}

MEPMaterialSerieData::MEPMaterialSerieData() = default;
MEPMaterialSerieData::~MEPMaterialSerieData() = default;

// One collection can fill both lists, so both are cleared together. Clearing just one would leave
// series and groups from different tables side by side.
void MEPMaterialSerieData::reset() {
    m_serieList.Clear();
    m_serieGroupList.Clear();
}

std::vector<const IProjectSettingMEPMaterialSerie*> MEPMaterialSerieData::GetSerieList() const {
    return m_serieList.List(L"duvo::MEPMaterialSerieData::GetSerieList", L"m_serieList[i]为空");
}

// Reads one series by its id from the bound file. No table id is involved, so the row lookup that
// guards CollectDesignData does not restrict which series can be asked for. The container must be
// bound first, because both paths come from the members.
void MEPMaterialSerieData::GetAndAddSerieById(std::wstring id) {
    static constexpr DesignDataMessages kMessages{L"duvo::MEPMaterialSerieData::GetAndAddSerieById", L"",
                                                  L"(*iter)为空"};
    // The lambda holds id by reference, which is valid until this method returns, so the list must
    // run it during the call and not keep it. It fills the pointer that it is handed and returns
    // the store's answer, from which the list can tell whether there is a series to take.
    m_serieList.Refresh(kMessages, [this, &id](tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) {
        // Record store: ReadMEPMaterialSerie(m_datasetFilePath, definition file, m_componentDbPath, id, serie).
        return MepTabulaUtil::Get().ReadMEPMaterialSerie(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                         m_componentDbPath, id, serie);
    });
}

// The list takes the series over and calls back for the write. AddSerieToDB is the same write on
// its own, for a series that should reach the file but not the list.
void MEPMaterialSerieData::AddSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) {
    static constexpr DesignDataMessages kMessages{L"duvo::MEPMaterialSerieData::AddSerie", L"pSerie为空",
                                                  L"(*iter)为空"};
    m_serieList.Add(std::move(serie), kMessages,
                    [this](const IProjectSettingMEPMaterialSerie* object) { AddSerieToDB(object); });
}

// Writing needs the settings file alone, whereas the reads of series also take the component
// database path.
void MEPMaterialSerieData::AddSerieToDB(const IProjectSettingMEPMaterialSerie* serie) {
    // Record store: WriteMEPMaterialSerie with m_datasetFilePath and the definition file.
    MepTabulaUtil::Get().WriteMEPMaterialSerie(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, serie);
}

// Works on the series list alone. Groups in m_serieGroupList stay as they are, even when they were
// collected together with the deleted series.
void MEPMaterialSerieData::DeleteSerieList(std::vector<const IProjectSettingMEPMaterialSerie*> series) {
    static constexpr DesignDataMessages kMessages{L"duvo::MEPMaterialSerieData::DeleteSerieList", L"serieList[i]为空",
                                                  L"(*iter)为空"};
    m_serieList.Delete(series, kMessages, [this](const std::vector<const IProjectSettingMEPMaterialSerie*>& given) {
        // Record store: DeleteMEPMaterialSerieList with m_datasetFilePath and the definition file.
        return MepTabulaUtil::Get().DeleteMEPMaterialSerieList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                               given);
    });
}

std::vector<const IProjectSettingMEPMaterialSerieGroup*> MEPMaterialSerieData::GetSerieGroupList() const {
    return m_serieGroupList.List(L"duvo::MEPMaterialSerieData::GetSerieGroupList", L"m_serieGroupList[i]为空");
}

void MEPMaterialSerieData::AddSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) {
    static constexpr DesignDataMessages kMessages{L"duvo::MEPMaterialSerieData::AddSerieGroup", L"pGroup为空",
                                                  L"(*iter)为空"};
    // Groups have no write method of their own, unlike series: the store call stands in the lambda
    // itself, and its result goes back to the list.
    m_serieGroupList.Add(std::move(group), kMessages, [this](const IProjectSettingMEPMaterialSerieGroup* object) {
        // Record store: WriteMEPMaterialSerieGroup with m_datasetFilePath and the definition file.
        return MepTabulaUtil::Get().WriteMEPMaterialSerieGroup(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                               object);
    });
}

// The counterpart for groups: the series list is not touched, so the series remain available
// through GetSerieList.
void MEPMaterialSerieData::DeleteSerieGroupList(std::vector<const IProjectSettingMEPMaterialSerieGroup*> groups) {
    static constexpr DesignDataMessages kMessages{L"duvo::MEPMaterialSerieData::DeleteSerieGroupList",
                                                  L"groupList[i]为空", L"(*iter)为空"};
    m_serieGroupList.Delete(groups, kMessages,
                            [this](const std::vector<const IProjectSettingMEPMaterialSerieGroup*>& given) {
                                // Record store: DeleteMEPMaterialSerieGroupList with m_datasetFilePath and the
                                // definition file.
                                return MepTabulaUtil::Get().DeleteMEPMaterialSerieGroupList(
                                    m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, given);
                            });
}

// Looks in the bound file, as the check for size modules does. DeleteSerieList does not make this
// check itself, so a caller that depends on it asks before deleting.
bool MEPMaterialSerieData::IsTheMEPMaterialSeireReferred(const IProjectSettingMEPMaterialSerie* serie,
                                                         std::wstring& referrerName) const {
    // Record store: IsTheMEPMaterialSeireReferred with m_datasetFilePath and the definition file.
    return MepTabulaUtil::Get().IsTheMEPMaterialSeireReferred(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                              serie, referrerName);
}

void MEPMaterialSerieData::CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                             DuvoProjectSettingTableId tableId) {
    RebindPaths(std::move(datasetFilePath), std::move(componentDbPath));
    const DesignDataTableEntry* table = TableOf(tableId, DesignDataContainer::MEPMaterialSerie);
    if (!table) return;
    ReadSerieList(m_datasetFilePath, m_componentDbPath, table->objectType, table->discipline, m_serieList.Items());
    // Groups are read just for rows that ask for them, with the same object type and discipline as
    // the series. For a row without the flag, m_serieGroupList keeps its content, so groups from
    // an earlier table stay until reset.
    if (table->alsoSerieGroups) {
        ReadSerieGroupList(m_datasetFilePath, table->objectType, table->discipline, m_serieGroupList.Items());
    }
}

bool MEPMaterialSerieData::ReadSerieList(std::wstring datasetFilePath, std::wstring componentDbPath,
                                         DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                         std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>>& list) {
    // Record store: ReadMEPMaterialSerieList(path, definition file, component database, type, discipline, list).
    return MepTabulaUtil::Get().ReadMEPMaterialSerieList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                                         std::move(componentDbPath), type, discipline, list);
}

// Takes no component database path, in contrast to ReadSerieList, because the store reads groups
// from the settings file and the definition file alone.
bool MEPMaterialSerieData::ReadSerieGroupList(std::wstring datasetFilePath, DuvoProjectSettingMEPObjectType type,
                                              MEPDisciplineId discipline,
                                              std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>>& list) {
    // Record store: ReadMEPMaterialSerieGroupList(path, definition file, type, discipline, list).
    return MepTabulaUtil::Get().ReadMEPMaterialSerieGroupList(std::move(datasetFilePath),
                                                              DataSetFilePath::DUVODDTFilePath, type, discipline, list);
}

// ---------------------------------------------------------------------------
// SystemTypeData

tesk::OwnerPtr<ISystemTypeData> SystemTypeData::Create() {
    return MakeContainer<ISystemTypeData, SystemTypeData>();
}

SystemTypeData::SystemTypeData() = default;
SystemTypeData::~SystemTypeData() = default;

void SystemTypeData::reset() {
    m_SystemTypeList.Clear();
}

std::vector<const IProjectSettingSystemType*> SystemTypeData::GetSystemTypeList() const {
    return m_SystemTypeList.List(L"duvo::SystemTypeData::GetSystemTypeList", L"m_SystemTypeList[i]为空");
}

// The caller gives the object up here. Code that needs it afterwards has to look for it in
// GetSystemTypeList and gets const access only.
void SystemTypeData::AddSystemType(tesk::OwnerPtr<IProjectSettingSystemType> systemType) {
    static constexpr DesignDataMessages kMessages{L"duvo::SystemTypeData::AddSystemType", L"pSystemType为空",
                                                  L"(*iter)为空"};
    m_SystemTypeList.Add(std::move(systemType), kMessages,
                         [this](const IProjectSettingSystemType* object) { AddSystemTypeToDB(object); });
}

// Brings in a single system type by its id from the bound file, without a table lookup, in the
// same way as GetAndAddSerieById does for series.
void SystemTypeData::GetAndAddSystemTypeById(std::wstring id) {
    static constexpr DesignDataMessages kMessages{L"duvo::SystemTypeData::GetAndAddSystemTypeById", L"",
                                                  L"(*iter)为空"};
    // As with the series, id is captured by reference, so the callable has to run before Refresh
    // returns.
    m_SystemTypeList.Refresh(kMessages, [this, &id](tesk::OwnerPtr<IProjectSettingSystemType>& systemType) {
        // Record store: ReadSystemType(m_datasetFilePath, definition file, m_componentDbPath, id, systemType).
        return MepTabulaUtil::Get().ReadSystemType(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                   m_componentDbPath, id, systemType);
    });
}

// Being part of the interface, this also lets a caller save a system type again without handing
// over ownership or adding a second entry to the list.
void SystemTypeData::AddSystemTypeToDB(const IProjectSettingSystemType* systemType) {
    // Record store: WriteSystemType with m_datasetFilePath and the definition file.
    MepTabulaUtil::Get().WriteSystemType(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, systemType);
}

// The list gets the given pointers and the store call in one step, so memory and file are handled
// through the same Delete; removing an entry by another route would leave the two out of step.
void SystemTypeData::DeleteSystemTypeList(std::vector<const IProjectSettingSystemType*> systemTypes) {
    static constexpr DesignDataMessages kMessages{L"duvo::SystemTypeData::DeleteSystemTypeList",
                                                  L"systemTypeList[i]为空", L"(*iter)为空"};
    m_SystemTypeList.Delete(systemTypes, kMessages, [this](const std::vector<const IProjectSettingSystemType*>& given) {
        // Record store: DeleteSystemTypeList with m_datasetFilePath and the definition file.
        return MepTabulaUtil::Get().DeleteSystemTypeList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, given);
    });
}

void SystemTypeData::CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                       DuvoProjectSettingTableId tableId) {
    RebindPaths(std::move(datasetFilePath), std::move(componentDbPath));
    const DesignDataTableEntry* table = TableOf(tableId, DesignDataContainer::SystemType);
    if (!table) return;
    // Discipline comes before object type here, while the reads of materials, size modules and
    // series take the object type first. Keep the order in step with ReadSystemTypeList.
    ReadSystemTypeList(m_datasetFilePath, m_componentDbPath, table->discipline, table->objectType,
                       m_SystemTypeList.Items());
}

bool SystemTypeData::ReadSystemTypeList(std::wstring datasetFilePath, std::wstring componentDbPath,
                                        MEPDisciplineId discipline, DuvoProjectSettingMEPObjectType type,
                                        std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& list) {
    // Record store: ReadSystemTypeList(path, definition file, component database, discipline, type, list).
    return MepTabulaUtil::Get().ReadSystemTypeList(std::move(datasetFilePath), DataSetFilePath::DUVODDTFilePath,
                                                   std::move(componentDbPath), discipline, type, list);
}

// ---------------------------------------------------------------------------
// CircuitTemplateData

tesk::OwnerPtr<ICircuitTemplateData> CircuitTemplateData::Create() {
    return MakeContainer<ICircuitTemplateData, CircuitTemplateData>();
}

CircuitTemplateData::CircuitTemplateData() = default;
CircuitTemplateData::~CircuitTemplateData() = default;

// Forgets the templates in memory; the ones in the file can be collected again, provided the
// caller passes the path once more.
void CircuitTemplateData::reset() {
    m_circuitTemplateList.Clear();
}

std::vector<const IDuvoProjectSettingCircuitTemplate*> CircuitTemplateData::GetCircuitTemplateList() const {
    return m_circuitTemplateList.List(L"duvo::CircuitTemplateData::GetCircuitTemplateList",
                                      L"m_circuitTemplateList[i]为空");
}

void CircuitTemplateData::AddCircuitTemplate(tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> circuitTemplate) {
    static constexpr DesignDataMessages kMessages{L"duvo::CircuitTemplateData::AddCircuitTemplate",
                                                  L"pCircuitTemplate为空", L"m_circuitTemplateList[i]为空"};
    m_circuitTemplateList.Add(std::move(circuitTemplate), kMessages,
                              [this](const IDuvoProjectSettingCircuitTemplate* object) {
                                  // The store writes circuit templates as a list, so the single
                                  // object is wrapped in a list of one. The call does not run
                                  // through AddCircuitTemplateListToDB, so an override of that
                                  // method would not affect additions made here.
                                  return MepTabulaUtil::Get().WriteCircuitTemplateList(
                                      m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, {object});
                              });
}

// Writes the given templates in one call and leaves m_circuitTemplateList alone, so they do not
// appear in GetCircuitTemplateList because of it. Ownership stays with the caller.
void CircuitTemplateData::AddCircuitTemplateListToDB(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) {
    MepTabulaUtil::Get().WriteCircuitTemplateList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                  std::move(templates));
}

void CircuitTemplateData::DeleteCircuitTemplateList(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) {
    static constexpr DesignDataMessages kMessages{L"duvo::CircuitTemplateData::DeleteCircuitTemplateList",
                                                  L"pCircuitTemplateList[i]为空", L"(*iter)为空"};
    m_circuitTemplateList.Delete(templates, kMessages,
                                 [this](const std::vector<const IDuvoProjectSettingCircuitTemplate*>& given) {
                                     // The path is read when the list runs this lambda, and the
                                     // store's result is returned to the list as for the other
                                     // containers.
                                     return MepTabulaUtil::Get().DeleteCircuitTemplateList(
                                         m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, given);
                                 });
}

// Takes one path where the other containers take two, so each collection also replaces a component
// database path that was bound before.
void CircuitTemplateData::CollectDesignData(std::wstring datasetFilePath, DuvoProjectSettingTableId tableId) {
    // This container works without a component database.
    RebindPaths(std::move(datasetFilePath), std::wstring());
    // The row serves only as a gate. Neither its object type nor its discipline reaches the store,
    // so nothing in the row narrows the read, whichever circuit template table is asked for.
    if (!TableOf(tableId, DesignDataContainer::CircuitTemplate)) return;
    MepTabulaUtil::Get().ReadCircuitTemplateList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                 m_circuitTemplateList.Items());
}

}  // namespace duvo
