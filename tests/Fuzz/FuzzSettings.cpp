/*
 * Fills a settings file and turns its contents into the rows the cloud would receive, as valid
 * input for the fuzz tests to damage. The file has to be filled before it is encoded. Encoding
 * walks every pair of MEP type and discipline, reads each kind of setting from the file, runs it
 * through the upload's row encoders and files the result under the table or tree group that the
 * cloud mapping names. The lists come back in the order of kTables, each with the applier that
 * takes it and the type and discipline to call it with. Series tables also get made-up series with
 * fittings, which exist only in the rows and not in the file.
 */
#include "FuzzSettings.h"

#include <map>
#include <utility>

#include "DataSetFilePath.h"
#include "DuvoProjectSettingComponent.h"
#include "FillCommand.h"
#include "IDuvoDataSetFactory.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpEncoders.h"
#include "MepTabulaUtil.h"
#include "ProjectSettingConnectionSerie.h"
#include "ProjectSettingMEPMaterialSerie.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// Ties a list of rows to the applier that takes it. The type and discipline are handed on to the
// applier only: which rows land in the list is decided by GetCloudTablePair and not by these two
// fields.
struct TableSpec {
    const wchar_t* table;
    ApplierKind applier;
    DuvoProjectSettingMEPObjectType mepType;
    MEPDisciplineId discipline;
};

// The (MEP type, discipline) the download hands each applier.
const TableSpec kTables[] = {
    {CloudSettingTable::PipeSystemType, ApplierKind::SystemTypes, MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {CloudSettingTable::HVACPipeSystemType, ApplierKind::SystemTypes, MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {CloudSettingTable::DuctSystemType, ApplierKind::SystemTypes, MEPObjectType_Duct, MEPDiscipline_HVAC},
    {CloudSettingTable::ElectricalSystemType, ApplierKind::SystemTypes, MEPObjectType_Cable, MEPDiscipline_Electrical},
    {CloudSettingTable::PipeType, ApplierKind::MaterialSeries, MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {CloudSettingTable::HVACPipeType, ApplierKind::MaterialSeries, MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {CloudSettingTable::DuctType, ApplierKind::MaterialSeries, MEPObjectType_Duct, MEPDiscipline_HVAC},
    {CloudSettingTable::ConduitFittingsType, ApplierKind::MaterialSeries, MEPObjectType_Conduit,
     MEPDiscipline_Electrical},
    {CloudSettingTable::CableTrayFittingsType, ApplierKind::MaterialSeries, MEPObjectType_CableTray,
     MEPDiscipline_Electrical},
    {ConfigTreeGroupName::MaterialSeries, ApplierKind::PipeSizeNodes, MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {ConfigTreeGroupName::HVACMaterialSeries, ApplierKind::PipeSizeNodes, MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {ConfigTreeGroupName::DuctSeriesType, ApplierKind::OtherNodes, MEPObjectType_Duct, MEPDiscipline_HVAC},
    {ConfigTreeGroupName::CableTray, ApplierKind::OtherNodes, MEPObjectType_CableTray, MEPDiscipline_Electrical},
    {ConfigTreeGroupName::ElectricLinePipe, ApplierKind::OtherNodes, MEPObjectType_Conduit, MEPDiscipline_Electrical},
    {ConfigTreeGroupName::ElectricWireType, ApplierKind::OtherNodes, MEPObjectType_Cable, MEPDiscipline_Electrical},
    {ConfigTreeGroupName::PipeFittingGroup, ApplierKind::OtherNodes, MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {ConfigTreeGroupName::HavcFittingGroup, ApplierKind::OtherNodes, MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {ConfigTreeGroupName::DuctFittingGroup, ApplierKind::OtherNodes, MEPObjectType_Duct, MEPDiscipline_HVAC},
};

// Crossed with the disciplines below, these give 6 x 3 = 18 pairs, each tried for five kinds of
// setting. Pairs that the cloud has no table for are dropped by the lookup, so the two lists need
// not be trimmed to valid combinations.
const DuvoProjectSettingMEPObjectType kTypes[] = {MEPObjectType_Pipe,      MEPObjectType_Duct,
                                                  MEPObjectType_CableTray, MEPObjectType_Conduit,
                                                  MEPObjectType_Cable,     MEPObjectType_ElectricalSystemType};
const MEPDisciplineId kDisciplines[] = {MEPDiscipline_HVAC, MEPDiscipline_Plumbing, MEPDiscipline_Electrical};

// Adds to the list instead of replacing it, because several pairs and kinds can end in the same
// table. A result without "rows" adds nothing.
void Append(web::json::value& into, const web::json::value& result) {
    if (!result.has_field("rows")) return;
    for (const web::json::value& row : result.at("rows").as_array()) into[into.size()] = row;
}

// A serie of the kind whose connection serie holds one fitting of every rule group.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> SerieWithFittings(DuvoProjectSettingMEPObjectType type,
                                                                  MEPDisciplineId discipline) {
    auto serie = ProjectSettingMEPMaterialSerie::Create();
    // The enum values make the id distinct for each pair, so series that meet in one table do not
    // overwrite each other: values 1 and 2 would give "fuzz-serie-1-2". The same pair gets the
    // same id in every run.
    std::wstring text = L"fuzz-serie-" + std::to_wstring(type) + L"-" + std::to_wstring(discipline);
    serie->SetId(text);
    serie->SetName(text);
    serie->SetMEPType(type);
    serie->SetDisciplineId(discipline);
    serie->SetMinSize(15);
    serie->SetMaxSize(300);
    auto connection = ProjectSettingConnectionSerie::Create();
    // Everything but ducts gets the pipe connector, cable trays and conduits included.
    connection->SetConnectionType(type == MEPObjectType_Duct ? MEPConnector_Duct : MEPConnector_Pipe1);
    const RoutingPreferenceRuleGroupType groups[] = {
        RuleGroup_Elbow,        RuleGroup_Tee, RuleGroup_Cross, RuleGroup_Transition,
        RuleGroup_Union,        RuleGroup_Cap, RuleGroup_Round, RuleGroup_VerticalInsideBend,
        RuleGroup_VerticalUpTee};
    int n = 0;
    for (RoutingPreferenceRuleGroupType group : groups) {
        // n is raised here and used again for the public id, so the nine components are c-1 to c-9
        // and no two share an id.
        auto* component = new DuvoProjectSettingComponent(L"c-" + std::to_wstring(++n), L"16300000");
        component->SetVersion(2);
        // These ids lie above 2^53, where a double no longer holds every whole number. The second
        // component's 9007199254740995 would become 9007199254740996 if it passed through one, so
        // the rows carry ids that need full 64-bit handling.
        component->SetPublicComponentId(9007199254740993LL + n);
        tesk::OwnerPtr<IDuvoProjectSettingComponent> handle(component);
        // The part is the same for all nine; only the rule group differs. The size bounds have
        // fractions that a double holds exactly.
        connection->AddFitting(FittingPart_Elbow, group, handle, 15.5, 300.25);
    }
    // The setter works on the interface's pointer type, so ownership moves out of connection,
    // which must not be used after this line.
    tesk::OwnerPtr<IProjectSettingConnectionSerie> held(std::move(connection));
    serie->SetConnectionSerie(held);
    return serie;
}

}  // namespace

// Returns false when there is no factory, when the dataset cannot be created, or when the filling
// ends with a status other than 0. The dataset is tested first, so an empty one is never
// dereferenced.
bool FillSettingsFile(const std::wstring& dataPath) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) return false;
    tesk::OwnerPtr<IDuvoDataset> dataset = factory->CreateDataset(dataPath, L"", L"", L"");
    return dataset && host::FillSettings(*factory, *dataset, dataPath) == 0;
}

std::vector<CloudTableRows> EncodeSettingsFile(const std::wstring& dataPath) {
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    std::map<std::wstring, web::json::value> rows;
    // Gives every table an empty array up front. Append can then index into it, a table without
    // rows still comes back, and the keys double as the list of names that the lookup below
    // accepts.
    for (const TableSpec& spec : kTables) rows[spec.table] = web::json::value::array();
    // Finds the list that a kind of setting belongs to for one type and discipline, or null when
    // the pair is not sent or its name is not in kTables. The pointers stay valid because no key
    // is added to the map after this.
    const auto into = [&rows](CloudSettingKind kind, int type, int discipline) -> web::json::value* {
        const CloudTablePair pair = GetCloudTablePair(kind, type, discipline);
        // Tree nodes of all groups share one cloud table, so they are told apart by group; kinds
        // without a group go by the table's own name.
        const std::wstring& name = pair.group.empty() ? pair.table : pair.group;
        const auto found = rows.find(name);
        return pair.IsSent() && found != rows.end() ? &found->second : nullptr;
    };
    for (DuvoProjectSettingMEPObjectType type : kTypes) {
        for (MEPDisciplineId discipline : kDisciplines) {
            if (web::json::value* list = into(CloudSettingKind::SystemType, type, discipline)) {
                std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> read;
                MepTabulaUtil::ReadSystemTypeList(dataPath, ddt, L"", discipline, type, read);
                // The encoder takes over the settings that were read, so the vector is fresh for
                // each pair and is not used again after the move.
                Append(*list, GetCreatedOrEditedSystemTypeListJasonValue(false, true, std::move(read)));
            }
            if (web::json::value* list = into(CloudSettingKind::MEPMaterialSerie, type, discipline)) {
                std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> read;
                MepTabulaUtil::ReadMEPMaterialSerieList(dataPath, ddt, L"", type, discipline, read);
                // Added after the reading, so that a series table has at least one row, with
                // fittings, even where the file holds no serie for this pair.
                read.push_back(SerieWithFittings(type, discipline));
                Append(*list, GetCreatedOrEditedMEPMaterialListJasonValue(false, true, std::move(read)));
            }
            if (web::json::value* list = into(CloudSettingKind::Material, type, discipline)) {
                std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> read;
                MepTabulaUtil::ReadMaterialList(dataPath, ddt, type, discipline, read);
                // The lookup above returns only the list, so the group is asked for again: the
                // encoder needs it for the rows.
                const std::wstring group = GetCloudTablePair(CloudSettingKind::Material, type, discipline).group;
                Append(*list, GetCreatedOrEditedMateriaListJasonValue(false, true, group, std::move(read)));
            }
            if (web::json::value* list = into(CloudSettingKind::SizeModule, type, discipline)) {
                std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> read;
                MepTabulaUtil::ReadSizeModuleList(dataPath, ddt, type, discipline, read);
                const std::wstring group = GetCloudTablePair(CloudSettingKind::SizeModule, type, discipline).group;
                // Unlike the other node encoders, this one also needs the MEP type.
                Append(*list, GetCreatedOrEditedSizeModelListJasonValue(false, true, group, type, std::move(read)));
            }
            if (web::json::value* list = into(CloudSettingKind::MEPMaterialSerieGroup, type, discipline)) {
                std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> read;
                MepTabulaUtil::ReadMEPMaterialSerieGroupList(dataPath, ddt, type, discipline, read);
                const std::wstring group =
                    GetCloudTablePair(CloudSettingKind::MEPMaterialSerieGroup, type, discipline).group;
                Append(*list, GetCreatedOrEditedMaterieSerieGroupJasonValue(false, true, group, std::move(read)));
            }
        }
    }
    std::vector<CloudTableRows> tables;
    // Walks kTables and not the map, whose order is by name, so the order is fixed by the table
    // above. Empty tables are kept, and callers have to expect them.
    for (const TableSpec& spec : kTables) {
        tables.push_back(
            {tesk::StringUtil::ToUtf8(spec.table), spec.applier, spec.mepType, spec.discipline, rows[spec.table]});
    }
    return tables;
}

}  // namespace duvo::test
