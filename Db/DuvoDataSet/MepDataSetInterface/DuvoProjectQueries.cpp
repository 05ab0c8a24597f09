// The dataset's cross-table queries. Each call reads the settings file afresh
// through the record store or asks a host library; the containers are left alone.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DataSetFilePath.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoComponentSqlUtil.h"
#include "DuvoProject.h"
#include "DuvoProjectSettingSizeModule.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoCategoryInfoUtils.h"
#include "IDuvoDisciplineInfo.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "MEPConnectorTypeDefinition.h"
#include "MEPSystemClassificationDefinition.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"

// The queries are part of the dataset facade; their warnings carry its file name.
#define DUVO_DATASET_WARN(function, message)                                                                     \
    ::tesk::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(L"DuvoProject.cpp", __LINE__, function, message, \
                                                                kAuthor, kDate)

namespace duvo {
namespace {

// DUVO_DATASET_WARN names this constant and the next one without qualification, so the macro can
// only be used where both are visible.
constexpr const wchar_t* kAuthor = L"duvo";
constexpr const wchar_t* kDate = L"2026-12-27";

using SizeModuleHandle = tesk::OwnerPtr<IProjectSettingSizeModule>;

// Keys the settings by id; the first of an id wins, empty handles are skipped.
template <class Setting>
std::map<std::wstring, tesk::OwnerPtr<Setting>> KeyById(std::vector<tesk::OwnerPtr<Setting>>& settings,
                                                        const wchar_t* function, const wchar_t* emptyMessage) {
    // The map takes the handles out of the caller's vector, and its iteration order is that of the
    // id text, not the order in which the settings were read.
    std::map<std::wstring, tesk::OwnerPtr<Setting>> byId;
    for (tesk::OwnerPtr<Setting>& setting : settings) {
        if (!setting) {
            DUVO_DATASET_WARN(function, emptyMessage);
            continue;
        }
        // The id has to be read before the handle is moved into the map. With ids A, B, A the map
        // gets the first A and B, while the second A stays in the vector and is released with it.
        std::wstring id = setting->GetId();
        if (byId.find(id) == byId.end()) byId.emplace(std::move(id), std::move(setting));
    }
    return byId;
}

// The connector types whose connection series a run of the type may use.
std::vector<MEPConnectorType> ConnectorTypesOf(DuvoProjectSettingMEPObjectType type) {
    // A type without connectors of its own gives an empty list, so GetAvailableConnectionList then
    // adds no names and still performs its read.
    switch (type) {
        case MEPObjectType_Pipe:
            return {MEPConnector_Pipe1, MEPConnector_Pipe2, MEPConnector_Pipe3, MEPConnector_Pipe4, MEPConnector_Pipe5};
        case MEPObjectType_Duct:
            return {MEPConnector_Duct};
        case MEPObjectType_CableTray:
            // Series of the second tray connector type are reached through their own table only.
            return {MEPConnector_CableTray1};
        case MEPObjectType_Conduit:
            return {MEPConnector_Conduit};
        default:
            return {};
    }
}

// Callers rely on a module even when nothing matches, so a miss keeps the new
// default module.
SizeModuleHandle SelectSizeModule(const std::wstring& dataPath, DuvoProjectSettingMEPObjectType type,
                                  MEPDisciplineId discipline, const std::wstring& materialId, SectionType section,
                                  const wchar_t* function) {
    // Created before either branch, so every miss below can hand it back. Callers therefore cannot
    // tell from a non-empty handle alone whether the settings file held a match.
    SizeModuleHandle selection = ProjectSettingSizeModule::Create();
    // A material id takes precedence: discipline and section are not looked at in this branch, so
    // the module returned may have a shape other than the one asked for.
    if (!materialId.empty()) {
        // The reader replaces the selection only when a module of the material was read.
        MepTabulaUtil::Get().ReadSizeModuleList(dataPath, DataSetFilePath::DUVODDTFilePath, type, materialId,
                                                selection);
        return selection;
    }
    std::vector<SizeModuleHandle> modules;
    MepTabulaUtil::Get().ReadSizeModuleList(dataPath, DataSetFilePath::DUVODDTFilePath, type, discipline, modules);
    if (modules.empty()) return selection;
    // Without a section the first module in read order is taken, whatever its shape. The explicit
    // move is needed because front() yields a reference into the vector, not a local that would be
    // moved on return.
    if (section == SectionType_None) return std::move(modules.front());
    for (SizeModuleHandle& module : modules) {
        if (!module) {
            DUVO_DATASET_WARN(function, L"retSizeList[i]为空");
            continue;
        }
        // The first module of the shape wins. If the second and third of three modules have the
        // wanted shape, the second is returned and the third is released with the vector.
        if (module->GetDuctShape() == section) return std::move(module);
    }
    // Modules were read but none has the section, so the caller gets the default module rather
    // than one of the wrong shape.
    return selection;
}

}  // namespace

// False can mean that the host utilities are missing, in which case the map is untouched, or it
// can be the utilities' own answer, which is passed on unchanged.
bool DuvoDataset::ReadDisciplineList(std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>>& disciplines) {
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) {
        DUVO_DATASET_WARN(L"duvo::DuvoDataset::ReadDisciplineList", L"pInfoUtils为空！");
        return false;
    }
    return utils->ReadDisciplineList(disciplines);
}

// The two lists run in parallel: entry i of the disciplines belongs to entry i of the object
// types. That is why HVAC and Electrical each stand twice. A pair added to one list needs its
// partner at the same position in the other.
void DuvoDataset::GetSystemTypeNameIDs(std::vector<std::map<std::wstring, std::wstring>>& nameIdMaps) {
    // Plumbing pipes, HVAC ducts, HVAC pipes, electrical system types, cable trays.
    MepTabulaUtil::Get().ReadSystemTypeNameIds(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                               {MEPDiscipline_Plumbing, MEPDiscipline_HVAC, MEPDiscipline_HVAC,
                                                MEPDiscipline_Electrical, MEPDiscipline_Electrical},
                                               {MEPObjectType_Pipe, MEPObjectType_Duct, MEPObjectType_Pipe,
                                                MEPObjectType_ElectricalSystemType, MEPObjectType_CableTray},
                                               nameIdMaps);
}

// The ids are taken by value so that they can be moved on to the reader. The map and the result
// come straight from that reader, with no check here.
bool DuvoDataset::GetMEPSerieRecordGuidListOfSystemType(std::vector<std::wstring> systemTypeIds,
                                                        std::map<std::wstring, std::vector<std::wstring>>& serieIds) {
    return MepTabulaUtil::Get().ReadMEPSerieRecordGuidListOfSystemType(
        m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, std::move(systemTypeIds), serieIds);
}

// Unlike the material and size module lists, this read also needs the component database path. The
// handles land in a local vector first, and KeyById then moves the usable ones into the result. An
// empty map is the only sign that nothing usable was read.
std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> DuvoDataset::GetAvailableMEPMaterialSerieList(
    DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> serieList;
    MepTabulaUtil::Get().ReadMEPMaterialSerieList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath,
                                                  m_componentDbPath, type, discipline, serieList);
    return KeyById(serieList, L"duvo::DuvoDataset::GetAvailableMEPMaterialSerieList", L"serieList[i]为空");
}

// Works like the series query but from the settings file alone. Two materials that share an id
// come back as one, the first one read.
std::map<std::wstring, tesk::OwnerPtr<IProjectSettingMaterial>> DuvoDataset::GetAvailableMaterialList(
    DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materialList;
    MepTabulaUtil::Get().ReadMaterialList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, type, discipline,
                                          materialList);
    return KeyById(materialList, L"duvo::DuvoDataset::GetAvailableMaterialList", L"materialList[i]为空");
}

// Returns every module of the type and discipline under its id, with no filter on shape. In
// contrast to GetSizeModule, a miss gives an empty map and no default module is added.
std::map<std::wstring, tesk::OwnerPtr<IProjectSettingSizeModule>> DuvoDataset::GetAvailableSizeModuleList(
    DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
    std::vector<SizeModuleHandle> sizeList;
    MepTabulaUtil::Get().ReadSizeModuleList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, type, discipline,
                                            sizeList);
    return KeyById(sizeList, L"duvo::DuvoDataset::GetAvailableSizeModuleList", L"sizeList[i]为空");
}

// An empty material id selects by discipline and section, any other id by material. The function
// name is passed along so that a warning raised in the shared helper names the public call.
tesk::OwnerPtr<IProjectSettingSizeModule> DuvoDataset::GetSizeModule(DuvoProjectSettingMEPObjectType type,
                                                                     MEPDisciplineId discipline,
                                                                     std::wstring materialId, SectionType section) {
    return SelectSizeModule(m_datasetFilePath, type, discipline, materialId, section,
                            L"duvo::DuvoDataset::GetSizeModule");
}

// Uses the same selection as GetSizeModule, so both calls follow the same rules for the same
// arguments. When nothing matches, the sizes are those of the default module, which need not be an
// empty list.
std::vector<float> DuvoDataset::GetAvailableSizeList(DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                                     std::wstring materialId, SectionType section) {
    const SizeModuleHandle module = SelectSizeModule(m_datasetFilePath, type, discipline, materialId, section,
                                                     L"duvo::DuvoDataset::GetAvailableSizeList");
    std::vector<float> sizes;
    // The selection is a handle that can be empty, so it is tested before its type is read.
    if (!module) return sizes;
    // The type comes from the chosen module and not from the argument, because a default module
    // was created without knowing the requested type. It decides which of the two size lists is
    // read. The values keep the module's order and any duplicates: 200, 200, 300 comes back as
    // just that.
    switch (module->GetMEPType()) {
        case MEPObjectType_Pipe:
        case MEPObjectType_Conduit:
            for (const ProjectSettingPipeSize& size : module->GetPipeSizeList()) sizes.push_back(size.DN);
            break;
        case MEPObjectType_Duct:
        case MEPObjectType_CableTray:
            for (const ProjectSettingDuctSize& size : module->GetDuctSizeList()) sizes.push_back(size.Size);
            break;
        default:
            break;
    }
    return sizes;
}

// The connector map is both input and output: names are added to what the caller passed in, and
// the whole map then goes to the reader. Start with an empty map to limit the read to the
// connectors of this type.
bool DuvoDataset::GetAvailableConnectionList(
    DuvoProjectSettingMEPObjectType type, std::map<MEPConnectorType, std::wstring>& connectorTypes,
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series) {
    const std::map<MEPConnectorType, std::wstring>& names = MEPConnectorTypeDefinition::ConnectorTypeNameList;
    for (const MEPConnectorType connectorType : ConnectorTypesOf(type)) {
        const auto name = names.find(connectorType);
        // A connector type without a known name is left out. An entry the caller already holds for
        // a type keeps its text, since emplace does not overwrite.
        if (name != names.end()) connectorTypes.emplace(connectorType, name->second);
    }
    MepTabulaUtil::Get().ReadConectionSerieList(m_datasetFilePath, DataSetFilePath::DUVODDTFilePath, m_componentDbPath,
                                                type, connectorTypes, series);
    // True means that the map holds at least one series after the call, so it says nothing about
    // how many connector types were served.
    return !series.empty();
}

// Needs neither the settings file nor a host library, as the discipline is the only input. The
// definition's own map is returned by reference, without a copy.
const std::map<MEPSystemClassification, std::wstring>& DuvoDataset::GetAvailableSystemClassificationList(
    MEPDisciplineId discipline) {
    return MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(discipline);
}

// An empty list has several causes: no host utilities, which is warned about, a code that names no
// category, or no component that meets the conditions. The last two stay silent.
std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> DuvoDataset::GetProjectProductList(
    std::wstring categoryCode, std::map<std::wstring, std::wstring>& conditions, bool flag) {
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> components;
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) {
        DUVO_DATASET_WARN(L"duvo::DuvoDataset::GetProjectProductList", L"pInfoUtils为空！");
        return components;
    }
    tesk::OwnerPtr<IDuvoCategoryInfo> category;
    utils->FindCategoryByCode(std::move(categoryCode), category);
    // The category is owned here and only lent to the reader as a raw pointer, so it has to live
    // until the read has returned.
    if (category) {
        DuvoComponentSqlUtil::ReadComponentListWithCondition(m_componentDbPath, category.get(), conditions, components,
                                                             flag);
    }
    return components;
}

// Resolves all codes first and then reads the components of all categories in a single call. Codes
// without a category are skipped silently, so of three codes with one unknown, two categories are
// read.
std::map<std::wstring, std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>>> DuvoDataset::GetProjectProductList(
    const std::vector<std::wstring>& categoryCodes) {
    std::map<std::wstring, std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>>> components;
    // Keeps ownership of the categories until the function ends. The raw pointers gathered below
    // point into these objects and are valid only while this vector lives.
    std::vector<tesk::OwnerPtr<IDuvoCategoryInfo>> categories;
    for (const std::wstring& code : categoryCodes) {
        // Fetched anew for each code. If it is missing at a later code, the whole call gives up
        // with an empty map, including the categories already found. With no codes at all it is
        // not asked for and no warning appears.
        IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
        if (!utils) {
            DUVO_DATASET_WARN(L"duvo::DuvoDataset::GetProjectProductList", L"pInfoUtils为空！");
            return components;
        }
        tesk::OwnerPtr<IDuvoCategoryInfo> category;
        utils->FindCategoryByCode(code, category);
        if (category) categories.push_back(std::move(category));
    }
    // Without a single resolved category the component database is not touched.
    if (categories.empty()) return components;
    std::vector<const IDuvoCategoryInfo*> categoryPointers;
    categoryPointers.reserve(categories.size());
    for (const tesk::OwnerPtr<IDuvoCategoryInfo>& category : categories) categoryPointers.push_back(category.get());
    DuvoComponentSqlUtil::ReadComponentList(m_componentDbPath, categoryPointers, components, true);
    return components;
}

// The category is borrowed from the caller for the length of the call. A null one is warned about
// and gives an empty map before the database is reached; number and list are passed on unchecked.
std::map<int, tesk::OwnerPtr<IDuvoProjectSettingComponent>> DuvoDataset::GetOneProjectProduct(
    const IDuvoCategoryInfo* category, std::int64_t number, std::vector<int> list) {
    if (!category) {
        DUVO_DATASET_WARN(L"duvo::DuvoDataset::GetOneProjectProduct", L"pCategory为空");
        return {};
    }
    return DuvoComponentSqlUtil::ReadOneComponent(m_componentDbPath, category, number, list);
}

}  // namespace duvo
