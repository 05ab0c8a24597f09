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
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingMaterial.h"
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
                 "  DISCIPLINE: hvac (1), plumbing (2), electrical (3)\n"
                 "  OBJECTTYPE: pipe (1), duct (2), cabletray (3), conduit (4), cable (5)\n"
                 "  materials exist for plumbing pipe, hvac pipe, hvac duct, electrical cabletray\n"
                 "  and electrical conduit; the component database and the other paths are\n"
                 "  taken from the settings file's folder.\n",
                 program, program, program, program);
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

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "SampleHost";
    MaterialCommand command;
    if (argc < 2 || !ParseMaterialCommand(argc, argv, command)) {
        PrintUsage(program);
        return 2;
    }
    // A material command takes the place of the optional database paths.
    const bool withPaths = command.kind == MaterialCommand::None;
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
