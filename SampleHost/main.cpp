// A minimal host: loads the add-in from its own folder the way the application
// does, takes the published factory from the interface library, creates a dataset
// on the settings file named on the command line, and prints what each table holds.
// With a material command it adds, lists or deletes materials instead, through the
// host interfaces only.
//
//   SampleHost SETTINGS_FILE [COMPONENT_DB [COMBINED_PRODUCT_DB [BINARY_FOLDER]]]
//   SampleHost SETTINGS_FILE material add NAME DISCIPLINE OBJECTTYPE
//   SampleHost SETTINGS_FILE material list
//   SampleHost SETTINGS_FILE material delete ID
//   SampleHost SETTINGS_FILE fill
//   SampleHost SETTINGS_FILE list
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "DataSetFilePath.h"
#include "DuvoDataSetEnums.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "tesk/StringUtil.h"

namespace {

std::filesystem::path OwnFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

std::string Narrow(const std::wstring& text) {
    return tesk::StringUtil::ToUtf8(text);
}

// What one table id gives: the kind of its container and how many settings it holds
// after the table was collected. Only the host interfaces are used.
struct TableReport {
    const char* kind = "none";
    std::size_t count = 0;
    std::size_t groups = 0;
    bool hasGroups = false;
};

TableReport ReportTable(duvo::IDuvoDataset& dataset, duvo::DuvoProjectSettingTableId id) {
    TableReport report;
    if (auto* systemTypes = dataset.GetSystemTypeData(id)) {
        report.kind = "system types";
        report.count = systemTypes->GetSystemTypeList().size();
    } else if (auto* connections = dataset.GetConnectionSerieData(id)) {
        report.kind = "connection series";
        report.count = connections->GetConnectionSerieList().size();
    } else if (auto* sizeModules = dataset.GetSizeModuleData(id)) {
        report.kind = "size modules";
        report.count = sizeModules->GetSizeList().size();
    } else if (auto* materials = dataset.GetMaterialData(id)) {
        report.kind = "materials";
        report.count = materials->GetMaterialList().size();
    } else if (auto* series = dataset.GetMEPMaterialSerieData(id)) {
        report.kind = "MEP material series";
        report.count = series->GetSerieList().size();
        report.groups = series->GetSerieGroupList().size();
        report.hasGroups = true;
    } else if (id == duvo::TableId_CircuitTemplate) {
        // Circuit templates have no typed getter: the host collects them by id.
        dataset.CollectData(false, {id});
        if (auto* templates = dataset.GetCircuitTemplateData()) {
            report.kind = "circuit templates";
            report.count = templates->GetCircuitTemplateList().size();
        }
    }
    return report;
}

// The material tables the host knows, with the discipline and object type of each.
struct MaterialTable {
    duvo::DuvoProjectSettingTableId id;
    duvo::MEPDisciplineId discipline;
    duvo::DuvoProjectSettingMEPObjectType type;
};

constexpr MaterialTable kMaterialTables[] = {
    {duvo::TableId_PlumbingPipeMaterial, duvo::MEPDiscipline_Plumbing, duvo::MEPObjectType_Pipe},
    {duvo::TableId_HVACDuctMaterial, duvo::MEPDiscipline_HVAC, duvo::MEPObjectType_Duct},
    {duvo::TableId_CableTrayMaterial, duvo::MEPDiscipline_Electrical, duvo::MEPObjectType_CableTray},
    {duvo::TableId_ConduitMaterial, duvo::MEPDiscipline_Electrical, duvo::MEPObjectType_Conduit},
    {duvo::TableId_HVACPipeMaterial, duvo::MEPDiscipline_HVAC, duvo::MEPObjectType_Pipe},
};

struct NamedValue {
    const char* name;
    int value;
};

constexpr NamedValue kDisciplines[] = {{"hvac", 1}, {"plumbing", 2}, {"electrical", 3}};
constexpr NamedValue kObjectTypes[] = {{"pipe", 1}, {"duct", 2}, {"cabletray", 3}, {"conduit", 4}, {"cable", 5}};

// A number, or one of the names; -1 when it is neither.
int ParseValue(const char* text, const NamedValue* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (tesk::StringUtil::StrICmp(tesk::StringUtil::FromUtf8(text), tesk::StringUtil::FromUtf8(names[i].name)) ==
            0) {
            return names[i].value;
        }
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000) return -1;
    return static_cast<int>(value);
}

const char* NameOf(int value, const NamedValue* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].value == value) return names[i].name;
    }
    return "?";
}

const MaterialTable* FindMaterialTable(int discipline, int type) {
    for (const MaterialTable& table : kMaterialTables) {
        if (table.discipline == discipline && table.type == type) return &table;
    }
    return nullptr;
}

// Loads every material table into the material container.
duvo::IMaterialData* CollectAllMaterials(duvo::IDuvoDataset& dataset) {
    std::vector<duvo::DuvoProjectSettingTableId> ids;
    for (const MaterialTable& table : kMaterialTables) ids.push_back(table.id);
    dataset.CollectData(false, ids);
    return dataset.GetMaterialData();
}

const duvo::IProjectSettingMaterial* FindMaterial(const duvo::IMaterialData& materials, const std::wstring& id) {
    for (const duvo::IProjectSettingMaterial* material : materials.GetMaterialList()) {
        if (material->GetId() == id) return material;
    }
    return nullptr;
}

void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s SETTINGS_FILE [COMPONENT_DB [COMBINED_PRODUCT_DB [BINARY_FOLDER]]]\n"
                 "       %s SETTINGS_FILE material add NAME DISCIPLINE OBJECTTYPE\n"
                 "       %s SETTINGS_FILE material list\n"
                 "       %s SETTINGS_FILE material delete ID\n"
                 "       %s SETTINGS_FILE fill    (a new file with a small project's settings)\n"
                 "       %s SETTINGS_FILE list    (every setting: table, kind, id, name)\n"
                 "  DISCIPLINE: hvac (1), plumbing (2), electrical (3)\n"
                 "  OBJECTTYPE: pipe (1), duct (2), cabletray (3), conduit (4), cable (5)\n"
                 "  materials exist for plumbing pipe, hvac pipe, hvac duct, electrical cabletray\n"
                 "  and electrical conduit; the component database and the other paths are\n"
                 "  taken from the settings file's folder.\n",
                 program, program, program, program, program, program);
}

// A material command parsed from the command line.
struct MaterialCommand {
    enum Kind { None, Add, List, Delete } kind = None;
    std::wstring text;  // the name to add or the id to delete
    int discipline = 0;
    int type = 0;
};

// False when the arguments name a material command but do not form one.
bool ParseMaterialCommand(int argc, char** argv, MaterialCommand& command) {
    if (argc < 3 || std::strcmp(argv[2], "material") != 0) return true;
    if (argc == 7 && std::strcmp(argv[3], "add") == 0) {
        command.kind = MaterialCommand::Add;
        command.text = tesk::StringUtil::FromUtf8(argv[4]);
        command.discipline = ParseValue(argv[5], kDisciplines, std::size(kDisciplines));
        command.type = ParseValue(argv[6], kObjectTypes, std::size(kObjectTypes));
        return !command.text.empty() && command.discipline >= 0 && command.type >= 0;
    }
    if (argc == 4 && std::strcmp(argv[3], "list") == 0) {
        command.kind = MaterialCommand::List;
        return true;
    }
    if (argc == 5 && std::strcmp(argv[3], "delete") == 0) {
        command.kind = MaterialCommand::Delete;
        command.text = tesk::StringUtil::FromUtf8(argv[4]);
        return !command.text.empty();
    }
    return false;
}

int RunMaterialCommand(duvo::IDuvoDataSetFactory& factory, duvo::IDuvoDataset& dataset,
                       const MaterialCommand& command) {
    switch (command.kind) {
        case MaterialCommand::Add: {
            const MaterialTable* table = FindMaterialTable(command.discipline, command.type);
            if (!table) {
                std::fprintf(stderr, "no material table for discipline %d and object type %d\n", command.discipline,
                             command.type);
                return 2;
            }
            // Collecting the table binds the container to the settings file.
            duvo::IMaterialData* materials = dataset.GetMaterialData(table->id);
            tesk::OwnerPtr<duvo::IProjectSettingMaterial> material = factory.CreateMaterial();
            if (!materials || !material) {
                std::fprintf(stderr, "the add-in made no material\n");
                return 1;
            }
            std::wstring name = command.text;
            material->SetName(name);
            material->SetDisciplineId(table->discipline);
            material->SetMEPType(table->type);
            const std::wstring id = material->GetId();
            materials->AddMaterial(std::move(material));
            // The container reports nothing: read the table again to see whether it was stored.
            materials = dataset.GetMaterialData(table->id);
            if (!materials || !FindMaterial(*materials, id)) {
                std::fprintf(stderr, "the material was not stored\n");
                return 1;
            }
            std::printf("added material %s\n", Narrow(id).c_str());
            return 0;
        }
        case MaterialCommand::List: {
            duvo::IMaterialData* materials = CollectAllMaterials(dataset);
            if (!materials) return 1;
            const auto list = materials->GetMaterialList();
            std::printf("materials: %zu\n", list.size());
            for (const duvo::IProjectSettingMaterial* material : list) {
                std::printf("%s\t%s\t%s\t%s\n", Narrow(material->GetId()).c_str(),
                            NameOf(material->GetDisciplineId(), kDisciplines, std::size(kDisciplines)),
                            NameOf(material->GetMEPType(), kObjectTypes, std::size(kObjectTypes)),
                            Narrow(material->GetName()).c_str());
            }
            return 0;
        }
        case MaterialCommand::Delete: {
            duvo::IMaterialData* materials = CollectAllMaterials(dataset);
            const duvo::IProjectSettingMaterial* material =
                materials ? FindMaterial(*materials, command.text) : nullptr;
            if (!material) {
                std::fprintf(stderr, "no material with id %s\n", Narrow(command.text).c_str());
                return 1;
            }
            materials->DeleteMaterialList({material});
            materials = CollectAllMaterials(dataset);
            if (!materials || FindMaterial(*materials, command.text)) {
                std::fprintf(stderr, "the material was not deleted\n");
                return 1;
            }
            std::printf("deleted material %s\n", Narrow(command.text).c_str());
            return 0;
        }
        case MaterialCommand::None:
            break;
    }
    return 0;
}

// --- fill and list: a small project's settings of every kind ------------------------

struct MaterialSample {
    const wchar_t* name;
    duvo::DuvoProjectSettingMEPObjectType type;
    duvo::MEPDisciplineId discipline;
};

struct ModuleSample {
    const wchar_t* name;
    duvo::DuvoProjectSettingMEPObjectType type;
    duvo::MEPDisciplineId discipline;
    int material;                                         // index into kFillMaterials, -1 for none
    std::vector<duvo::ProjectSettingPipeSize> pipeSizes;  // pipes and conduits
    std::vector<duvo::ProjectSettingDuctSize> ductSizes;  // ducts and cable trays
    const wchar_t* cableTypeName;                         // cables only
    std::vector<duvo::ProjectSettingCableSpec> cableSizes;
};

struct GroupSample {
    const wchar_t* name;
    duvo::DuvoProjectSettingMEPObjectType type;
    duvo::MEPDisciplineId discipline;
};

struct SerieSample {
    const wchar_t* name;
    duvo::DuvoProjectSettingMEPObjectType type;
    duvo::MEPDisciplineId discipline;
    double minSize;
    double maxSize;
    int module;  // index into FillModules()
    int group;   // index into kFillGroups, -1 for none
    const wchar_t* connectionName;
    duvo::MEPConnectorType connector;
};

struct SystemTypeSample {
    const wchar_t* name;
    const wchar_t* code;
    const wchar_t* description;
    duvo::MEPDisciplineId discipline;
    duvo::DuvoProjectSettingMEPObjectType type;
    const wchar_t* classification;  // looked up among the discipline's classifications
    std::vector<int> series;        // indices into kFillSeries
    std::vector<int> cableModules;  // indices into FillModules()
};

using duvo::MEPDiscipline_Electrical;
using duvo::MEPDiscipline_HVAC;
using duvo::MEPDiscipline_Plumbing;
using duvo::MEPObjectType_Cable;
using duvo::MEPObjectType_CableTray;
using duvo::MEPObjectType_Conduit;
using duvo::MEPObjectType_Duct;
using duvo::MEPObjectType_ElectricalSystemType;
using duvo::MEPObjectType_Pipe;

const MaterialSample kFillMaterials[] = {
    {L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"镀锌钢", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"无缝钢", MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {L"镀锌钢板", MEPObjectType_Duct, MEPDiscipline_HVAC},
    {L"钢制", MEPObjectType_CableTray, MEPDiscipline_Electrical},
    {L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical},
};

const std::vector<ModuleSample>& FillModules() {
    // Pipe sizes are {ID, OD, DN, Thickness} in mm.
    static const std::vector<ModuleSample> modules{
        {L"PPR 给水管 S5",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         0,
         {{16.2f, 20.0f, 15.0f, 1.9f},
          {20.4f, 25.0f, 20.0f, 2.3f},
          {26.2f, 32.0f, 25.0f, 2.9f},
          {32.6f, 40.0f, 32.0f, 3.7f},
          {40.8f, 50.0f, 40.0f, 4.6f},
          {51.4f, 63.0f, 50.0f, 5.8f}},
         {},
         L"",
         {}},
        {L"镀锌钢管",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         1,
         {{15.8f, 21.3f, 15.0f, 2.75f},
          {21.3f, 26.8f, 20.0f, 2.75f},
          {27.0f, 33.5f, 25.0f, 3.25f},
          {35.8f, 42.3f, 32.0f, 3.25f},
          {41.0f, 48.0f, 40.0f, 3.5f},
          {53.0f, 60.0f, 50.0f, 3.5f}},
         {},
         L"",
         {}},
        {L"无缝钢管 空调水",
         MEPObjectType_Pipe,
         MEPDiscipline_HVAC,
         2,
         {{50.0f, 57.0f, 50.0f, 3.5f},
          {66.0f, 76.0f, 65.0f, 5.0f},
          {80.0f, 89.0f, 80.0f, 4.5f},
          {100.0f, 108.0f, 100.0f, 4.0f},
          {125.0f, 133.0f, 125.0f, 4.0f}},
         {},
         L"",
         {}},
        {L"镀锌钢板风管 矩形",
         MEPObjectType_Duct,
         MEPDiscipline_HVAC,
         3,
         {},
         {{120.0f, 0.5f},
          {160.0f, 0.5f},
          {200.0f, 0.5f},
          {250.0f, 0.5f},
          {320.0f, 0.6f},
          {400.0f, 0.6f},
          {500.0f, 0.75f},
          {630.0f, 0.75f},
          {800.0f, 1.0f},
          {1000.0f, 1.0f}},
         L"",
         {}},
        {L"钢制桥架 槽式",
         MEPObjectType_CableTray,
         MEPDiscipline_Electrical,
         -1,
         {},
         {{100.0f, 0.0f}, {150.0f, 0.0f}, {200.0f, 0.0f}, {300.0f, 0.0f}, {400.0f, 0.0f}, {600.0f, 0.0f}},
         L"",
         {}},
        {L"JDG 线管",
         MEPObjectType_Conduit,
         MEPDiscipline_Electrical,
         -1,
         {{14.4f, 16.0f, 16.0f, 0.8f},
          {18.4f, 20.0f, 20.0f, 0.8f},
          {23.2f, 25.0f, 25.0f, 0.9f},
          {30.0f, 32.0f, 32.0f, 1.0f}},
         {},
         L"",
         {}},
        {L"YJV 电力电缆",
         MEPObjectType_Cable,
         MEPDiscipline_Electrical,
         -1,
         {},
         {},
         L"YJV",
         {{L"4x16+1x10", 88, duvo::EnvironmentTemperature_30},
          {L"4x25+1x16", 114, duvo::EnvironmentTemperature_30},
          {L"4x35+1x16", 138, duvo::EnvironmentTemperature_30},
          {L"4x50+1x25", 168, duvo::EnvironmentTemperature_30}}},
        {L"BV 电线",
         MEPObjectType_Cable,
         MEPDiscipline_Electrical,
         -1,
         {},
         {},
         L"BV",
         {{L"2.5", 24, duvo::EnvironmentTemperature_30},
          {L"4", 32, duvo::EnvironmentTemperature_30},
          {L"6", 41, duvo::EnvironmentTemperature_30},
          {L"10", 57, duvo::EnvironmentTemperature_30}}},
    };
    return modules;
}

const GroupSample kFillGroups[] = {
    {L"给水管材", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"通风管材", MEPObjectType_Duct, MEPDiscipline_HVAC},
};

const SerieSample kFillSeries[] = {
    {L"PPR 热熔连接", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 15.0, 50.0, 0, 0, L"热熔承插",
     duvo::MEPConnector_Pipe1},
    {L"镀锌钢管 螺纹连接", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 15.0, 50.0, 1, 0, L"螺纹连接",
     duvo::MEPConnector_Pipe2},
    {L"无缝钢管 焊接", MEPObjectType_Pipe, MEPDiscipline_HVAC, 50.0, 125.0, 2, -1, L"焊接", duvo::MEPConnector_Pipe3},
    {L"镀锌钢板风管 法兰连接", MEPObjectType_Duct, MEPDiscipline_HVAC, 120.0, 1000.0, 3, 1, L"角钢法兰",
     duvo::MEPConnector_Duct},
    {L"钢制桥架 槽式", MEPObjectType_CableTray, MEPDiscipline_Electrical, 100.0, 600.0, 4, -1, L"桥架配件",
     duvo::MEPConnector_CableTray1},
    {L"JDG 紧定式", MEPObjectType_Conduit, MEPDiscipline_Electrical, 16.0, 32.0, 5, -1, L"紧定式",
     duvo::MEPConnector_Conduit},
};

const std::vector<SystemTypeSample>& FillSystemTypes() {
    static const std::vector<SystemTypeSample> systemTypes{
        {L"生活给水系统", L"J", L"市政直供，低区", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"给水", {0, 1}, {}},
        {L"污水系统", L"W", L"重力排水", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"污水", {1}, {}},
        {L"消火栓系统", L"XH", L"室内消火栓", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"消火栓", {1}, {}},
        {L"空调冷冻水供水", L"LG", L"7/12℃", MEPDiscipline_HVAC, MEPObjectType_Pipe, L"冷冻水供水", {2}, {}},
        {L"送风系统", L"SF", L"", MEPDiscipline_HVAC, MEPObjectType_Duct, L"送风", {3}, {}},
        {L"排风系统", L"PF", L"", MEPDiscipline_HVAC, MEPObjectType_Duct, L"排风", {3}, {}},
        {L"照明配电",
         L"ZM",
         L"普通照明回路",
         MEPDiscipline_Electrical,
         MEPObjectType_ElectricalSystemType,
         L"照明",
         {4, 5},
         {7}},
        {L"动力配电", L"DL", L"", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType, L"电力", {4}, {6, 7}},
    };
    return systemTypes;
}

// The ids the fill gave its settings; a held copy of a setting takes the same id.
struct FillIds {
    std::vector<std::wstring> materials, modules, groups, series;
};

tesk::OwnerPtr<duvo::IProjectSettingMaterial> MakeMaterial(duvo::IDuvoDataSetFactory& factory, const FillIds& ids,
                                                           int index) {
    const MaterialSample& sample = kFillMaterials[index];
    tesk::OwnerPtr<duvo::IProjectSettingMaterial> material = factory.CreateMaterial();
    if (!material) return material;
    std::wstring text = sample.name;
    material->SetName(text);
    material->SetMEPType(sample.type);
    material->SetDisciplineId(sample.discipline);
    if (static_cast<std::size_t>(index) < ids.materials.size()) {
        text = ids.materials[static_cast<std::size_t>(index)];
        material->SetId(text);
    }
    return material;
}

tesk::OwnerPtr<duvo::IProjectSettingSizeModule> MakeModule(duvo::IDuvoDataSetFactory& factory, const FillIds& ids,
                                                           int index) {
    const ModuleSample& sample = FillModules()[static_cast<std::size_t>(index)];
    tesk::OwnerPtr<duvo::IProjectSettingSizeModule> module = factory.CreateSizeModule();
    if (!module) return module;
    std::wstring text = sample.name;
    module->SetName(text);
    module->SetMEPType(sample.type);
    module->SetDisciplineId(sample.discipline);
    for (const auto& size : sample.pipeSizes) module->AddPipeSize(size);
    for (const auto& size : sample.ductSizes) module->AddDuctSize(size);
    if (sample.type == MEPObjectType_Pipe) module->SetRoughness(sample.material == 0 ? 0.007 : 0.15);
    if (sample.type == MEPObjectType_Duct) {
        module->SetDuctShape(duvo::SectionType_Rectangular);
        module->SetPressureGrade(duvo::PressureGrade_Low);
    }
    if (sample.type == MEPObjectType_CableTray) module->SetCableTrayShape(duvo::CableTrayShape_Trough);
    if (sample.type == MEPObjectType_Cable) {
        text = sample.cableTypeName;
        module->SetCableSpecTypeName(text);
        module->SetCableMaterial(duvo::CableMaterial_Copper);
        module->SetCableEnvironmentTemperature(duvo::EnvironmentTemperature_30);
        for (const auto& cableSize : sample.cableSizes) module->AddCableSpecification(cableSize);
    }
    if (sample.material >= 0) module->SetMaterial(MakeMaterial(factory, ids, sample.material));
    if (static_cast<std::size_t>(index) < ids.modules.size()) {
        text = ids.modules[static_cast<std::size_t>(index)];
        module->SetId(text);
    }
    return module;
}

tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerieGroup> MakeGroup(duvo::IDuvoDataSetFactory& factory,
                                                                     const FillIds& ids, int index) {
    const GroupSample& sample = kFillGroups[index];
    tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerieGroup> group = factory.CreateMEPMaterialSerieGroup();
    if (!group) return group;
    std::wstring text = sample.name;
    group->SetName(text);
    group->SetMEPType(sample.type);
    group->SetDisciplineId(sample.discipline);
    if (static_cast<std::size_t>(index) < ids.groups.size()) {
        text = ids.groups[static_cast<std::size_t>(index)];
        group->SetId(text);
    }
    return group;
}

tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerie> MakeSerie(duvo::IDuvoDataSetFactory& factory, const FillIds& ids,
                                                                int index) {
    const SerieSample& sample = kFillSeries[index];
    tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerie> serie = factory.CreateMEPMaterialSerie();
    tesk::OwnerPtr<duvo::IProjectSettingConnectionSerie> connection = factory.CreateConnectionSerie();
    if (!serie || !connection) return {};
    std::wstring text = sample.name;
    serie->SetName(text);
    serie->SetMEPType(sample.type);
    serie->SetDisciplineId(sample.discipline);
    serie->SetMinSize(sample.minSize);
    serie->SetMaxSize(sample.maxSize);
    tesk::OwnerPtr<duvo::IProjectSettingSizeModule> module = MakeModule(factory, ids, sample.module);
    serie->SetSizeModule(module);
    // Fittings come from a component database; the filled project has none yet.
    text = sample.connectionName;
    connection->SetName(text);
    connection->SetConnectionType(sample.connector);
    connection->SetObjectType(sample.type);
    serie->SetConnectionSerie(connection);
    if (sample.group >= 0) serie->SetSerieGroup(MakeGroup(factory, ids, sample.group));
    if (static_cast<std::size_t>(index) < ids.series.size()) {
        text = ids.series[static_cast<std::size_t>(index)];
        serie->SetId(text);
    }
    return serie;
}

// The classification of the discipline with that name, or the default one.
duvo::MEPSystemClassification ClassificationNamed(duvo::IDuvoDataset& dataset, duvo::MEPDisciplineId discipline,
                                                  const wchar_t* name) {
    for (const auto& [classification, text] : dataset.GetAvailableSystemClassificationList(discipline)) {
        if (text == name) return classification;
    }
    return duvo::MEPSystemClassification_SystemTypeDefault;
}

// The table ids of every kind the fill writes, so each container learns the file.
std::vector<duvo::DuvoProjectSettingTableId> SettingTableIds() {
    std::vector<duvo::DuvoProjectSettingTableId> ids;
    for (std::int32_t raw = 0; raw < duvo::TableId_Count; ++raw) {
        if (raw != duvo::TableId_CircuitTemplate) ids.push_back(static_cast<duvo::DuvoProjectSettingTableId>(raw));
    }
    return ids;
}

// One line per setting of a table: table id, kind, id, name.
std::size_t ListTable(duvo::IDuvoDataset& dataset, duvo::DuvoProjectSettingTableId id) {
    std::size_t count = 0;
    const int raw = static_cast<int>(id);
    auto line = [&](const char* kind, const std::wstring& settingId, const std::wstring& name) {
        std::printf("%d\t%s\t%s\t%s\n", raw, kind, Narrow(settingId).c_str(), Narrow(name).c_str());
        ++count;
    };
    if (auto* systemTypes = dataset.GetSystemTypeData(id)) {
        for (const auto* s : systemTypes->GetSystemTypeList()) line("system type", s->GetId(), s->GetName());
    } else if (auto* connections = dataset.GetConnectionSerieData(id)) {
        for (const auto* c : connections->GetConnectionSerieList()) line("connection serie", c->GetId(), c->GetName());
    } else if (auto* sizeModules = dataset.GetSizeModuleData(id)) {
        for (const auto* m : sizeModules->GetSizeList()) line("size module", m->GetId(), m->GetName());
    } else if (auto* materials = dataset.GetMaterialData(id)) {
        for (const auto* m : materials->GetMaterialList()) line("material", m->GetId(), m->GetName());
    } else if (auto* series = dataset.GetMEPMaterialSerieData(id)) {
        for (const auto* s : series->GetSerieList()) line("MEP material serie", s->GetId(), s->GetName());
        for (const auto* g : series->GetSerieGroupList()) line("serie group", g->GetId(), g->GetName());
    } else if (id == duvo::TableId_CircuitTemplate) {
        dataset.CollectData(false, {id});
        if (auto* templates = dataset.GetCircuitTemplateData()) {
            for (const auto* t : templates->GetCircuitTemplateList()) {
                line("circuit template", t->GetId(), t->GetSystemTypeName());
            }
        }
    }
    return count;
}

int ListSettings(duvo::IDuvoDataset& dataset) {
    std::printf("table\tkind\tid\tname\n");
    std::size_t total = 0;
    for (std::int32_t raw = 0; raw < duvo::TableId_Count; ++raw) {
        total += ListTable(dataset, static_cast<duvo::DuvoProjectSettingTableId>(raw));
    }
    std::printf("settings listed: %zu\n", total);
    return 0;
}

int FillSettings(duvo::IDuvoDataSetFactory& factory, duvo::IDuvoDataset& dataset, const std::wstring& dataPath) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(Narrow(dataPath)), ec)) {
        std::fprintf(stderr, "%s exists already; fill makes a new settings file\n", Narrow(dataPath).c_str());
        return 2;
    }
    // Collecting binds every container to the (still missing) settings file.
    dataset.CollectData(false, SettingTableIds());
    FillIds ids;
    for (int i = 0; i < static_cast<int>(std::size(kFillMaterials)); ++i) {
        tesk::OwnerPtr<duvo::IProjectSettingMaterial> material = MakeMaterial(factory, ids, i);
        if (!material) return 1;
        ids.materials.push_back(material->GetId());
        dataset.GetMaterialData()->AddMaterial(std::move(material));
    }
    for (int i = 0; i < static_cast<int>(FillModules().size()); ++i) {
        tesk::OwnerPtr<duvo::IProjectSettingSizeModule> module = MakeModule(factory, ids, i);
        if (!module) return 1;
        ids.modules.push_back(module->GetId());
        dataset.GetSizeModuleData()->AddSizeModule(std::move(module));
    }
    for (int i = 0; i < static_cast<int>(std::size(kFillGroups)); ++i) {
        tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerieGroup> group = MakeGroup(factory, ids, i);
        if (!group) return 1;
        ids.groups.push_back(group->GetId());
        dataset.GetMEPMaterialSerieData()->AddSerieGroup(std::move(group));
    }
    for (int i = 0; i < static_cast<int>(std::size(kFillSeries)); ++i) {
        tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerie> serie = MakeSerie(factory, ids, i);
        if (!serie) return 1;
        ids.series.push_back(serie->GetId());
        dataset.GetMEPMaterialSerieData()->AddSerie(std::move(serie));
    }
    for (const SystemTypeSample& sample : FillSystemTypes()) {
        tesk::OwnerPtr<duvo::IProjectSettingSystemType> systemType = factory.CreateSystemType();
        if (!systemType) return 1;
        std::wstring text = sample.name;
        systemType->SetName(text);
        text = sample.code;
        systemType->SetCode(text);
        text = sample.description;
        systemType->SetDescription(text);
        systemType->SetDisciplineId(sample.discipline);
        systemType->SetMEPType(sample.type);
        systemType->SetClassification(ClassificationNamed(dataset, sample.discipline, sample.classification));
        for (int serieIndex : sample.series) {
            tesk::OwnerPtr<duvo::IProjectSettingMEPMaterialSerie> serie = MakeSerie(factory, ids, serieIndex);
            systemType->AddSystemMaterialSerie(serie);
        }
        for (int moduleIndex : sample.cableModules) systemType->AddCableSpecType(MakeModule(factory, ids, moduleIndex));
        dataset.GetSystemTypeData()->AddSystemType(std::move(systemType));
    }

    // The containers report nothing: read every table back to see what was stored.
    std::size_t stored = 0;
    for (std::int32_t raw = 0; raw < duvo::TableId_Count; ++raw) {
        const TableReport report = ReportTable(dataset, static_cast<duvo::DuvoProjectSettingTableId>(raw));
        stored += report.count + report.groups;
    }
    // Connection series are listed per connector type as well as inside their series.
    const std::size_t expected = std::size(kFillMaterials) + FillModules().size() + std::size(kFillGroups) +
                                 2 * std::size(kFillSeries) + FillSystemTypes().size();
    std::printf("filled %s: %zu system types, %zu series, %zu serie groups, %zu size modules, %zu materials\n",
                Narrow(dataPath).c_str(), FillSystemTypes().size(), std::size(kFillSeries), std::size(kFillGroups),
                FillModules().size(), std::size(kFillMaterials));
    if (stored != expected) {
        std::fprintf(stderr, "read back %zu settings, expected %zu\n", stored, expected);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "SampleHost";
    MaterialCommand command;
    if (argc < 2 || !ParseMaterialCommand(argc, argv, command)) {
        PrintUsage(program);
        return 2;
    }
    // A material command takes the place of the optional database paths, and so do fill and list.
    const bool fill = argc == 3 && std::strcmp(argv[2], "fill") == 0;
    const bool list = argc == 3 && std::strcmp(argv[2], "list") == 0;
    const bool withPaths = command.kind == MaterialCommand::None && !fill && !list;
    const std::filesystem::path settingsFile = std::filesystem::absolute(argv[1]);
    const std::filesystem::path projectFolder = settingsFile.parent_path();
    auto argOr = [&](int index, const std::filesystem::path& fallback) {
        return tesk::StringUtil::FromUtf8(withPaths && argc > index ? std::string(argv[index]) : fallback.string());
    };
    const std::wstring dataPath = tesk::StringUtil::FromUtf8(settingsFile.string());
    const std::wstring componentDb = argOr(2, projectFolder / "Component.db");
    const std::wstring combinedProductDb = argOr(3, projectFolder / "CombinedProduct.db");
    const std::wstring binaryFolder = argOr(4, projectFolder / "BinaryFiles");

    const std::filesystem::path addinPath = OwnFolder() / "libMepDataSet.so";
    std::printf("definition file: %s\n", Narrow(duvo::DataSetFilePath::DUVODDTFilePath).c_str());
    std::printf("factory before load: %s\n", duvo::IDuvoDataSetFactory::Get() ? "published" : "none");

    void* addin = dlopen(addinPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!addin) {
        std::fprintf(stderr, "cannot load %s: %s\n", addinPath.c_str(), dlerror());
        return 1;
    }
    if (auto* initialize = reinterpret_cast<void (*)()>(dlsym(addin, "InitializeAddin"))) initialize();

    int status = 0;
    duvo::IDuvoDataSetFactory* factory = duvo::IDuvoDataSetFactory::Get();
    if (!factory) {
        std::fprintf(stderr, "the add-in published no factory\n");
        status = 1;
    } else {
        // Every setting object and the dataset must be gone before the add-in is unloaded.
        tesk::OwnerPtr<duvo::IDuvoDataset> dataset =
            factory->CreateDataset(dataPath, componentDb, combinedProductDb, binaryFolder);
        if (!dataset) {
            std::fprintf(stderr, "the factory made no dataset\n");
            status = 1;
        } else {
            std::printf("dataset: %s\n", Narrow(dataset->GetDatasetFilePath()).c_str());
            std::printf("component database: %s\n", Narrow(componentDb).c_str());
            std::printf("combined-product database: %s\n", Narrow(combinedProductDb).c_str());
            std::printf("binary-file folder: %s\n", Narrow(binaryFolder).c_str());
            if (command.kind != MaterialCommand::None) status = RunMaterialCommand(*factory, *dataset, command);
            if (fill) status = FillSettings(*factory, *dataset, dataPath);
            if (list) status = ListSettings(*dataset);
            for (std::int32_t raw = 0; withPaths && raw < duvo::TableId_Count; ++raw) {
                const auto id = static_cast<duvo::DuvoProjectSettingTableId>(raw);
                const TableReport report = ReportTable(*dataset, id);
                if (report.hasGroups) {
                    std::printf("table %2d: %-20s %zu (serie groups %zu)\n", raw, report.kind, report.count,
                                report.groups);
                } else {
                    std::printf("table %2d: %-20s %zu\n", raw, report.kind, report.count);
                }
            }
        }
    }

    if (auto* uninitialize = reinterpret_cast<void (*)()>(dlsym(addin, "UnInitializeAddin"))) uninitialize();
    dlclose(addin);
    std::printf("factory after unload: %s\n", duvo::IDuvoDataSetFactory::Get() ? "published" : "none");
    return status;
}
