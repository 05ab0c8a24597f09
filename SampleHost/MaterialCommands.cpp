/*
 * Adds, lists and deletes materials, and turns the arguments of an add into a request.
 * kMaterialTables ties each supported pair of discipline and object type to the table that stores
 * it; parsing picks a row and AddMaterial writes to that table. Listing and deleting know no table
 * in advance, so they load all of them first. After a change the data is collected again and
 * searched by id, and that search decides the exit code.
 */
#include "MaterialCommands.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "HostText.h"
#include "IMaterialData.h"
#include "IProjectSettingMaterial.h"

namespace duvo::host {
namespace {

// A pair without a row here cannot be added, and a table without a row is not loaded for listing
// or deleting.
constexpr MaterialTable kMaterialTables[] = {
    {TableId_PlumbingPipeMaterial, MEPDiscipline_Plumbing, MEPObjectType_Pipe},
    {TableId_HVACDuctMaterial, MEPDiscipline_HVAC, MEPObjectType_Duct},
    {TableId_CableTrayMaterial, MEPDiscipline_Electrical, MEPObjectType_CableTray},
    {TableId_ConduitMaterial, MEPDiscipline_Electrical, MEPObjectType_Conduit},
    {TableId_HVACPipeMaterial, MEPDiscipline_HVAC, MEPObjectType_Pipe},
};

struct NamedValue {
    const char* name;
    int value;
};

// The numbers must equal the MEPDisciplineId values, because FindMaterialTable compares them with
// the table rows and NameOf looks up a stored material's discipline by them. The same holds for
// kObjectTypes and the object types.
constexpr NamedValue kDisciplines[] = {{"hvac", 1}, {"plumbing", 2}, {"electrical", 3}};
constexpr NamedValue kObjectTypes[] = {{"pipe", 1}, {"duct", 2}, {"cabletray", 3}, {"conduit", 4}, {"cable", 5}};

// A number, or one of the names; -1 when it is neither.
template <std::size_t N>
int ParseValue(const std::string& text, const NamedValue (&names)[N]) {
    // Names are tried first and without regard to case, so "HVAC" and "hvac" both give 1.
    for (const NamedValue& named : names) {
        if (tesk::StringUtil::StrICmp(tesk::StringUtil::FromUtf8(text), tesk::StringUtil::FromUtf8(named.name)) == 0) {
            return named.value;
        }
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Refuses text without digits, text with something after the number, and values outside 0 to
    // 1000: "2x" and "-3" both give -1. A number with no name, such as 7, passes here and is
    // turned down later for want of a table.
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 1000) return -1;
    return static_cast<int>(value);
}

template <std::size_t N>
const char* NameOf(int value, const NamedValue (&names)[N]) {
    for (const NamedValue& named : names) {
        if (named.value == value) return named.name;
    }
    return "?";
}

// The result points into a constant array, so a request can keep it for the whole run.
const MaterialTable* FindMaterialTable(int discipline, int type) {
    for (const MaterialTable& table : kMaterialTables) {
        if (table.discipline == discipline && table.type == type) return &table;
    }
    return nullptr;
}

// Loads every material table into the material container.
IMaterialData* CollectAllMaterials(IDuvoDataset& dataset) {
    std::vector<DuvoProjectSettingTableId> ids;
    for (const MaterialTable& table : kMaterialTables) ids.push_back(table.id);
    dataset.CollectData(false, ids);
    return dataset.GetMaterialData();
}

const IProjectSettingMaterial* FindMaterial(const IMaterialData& materials, const std::wstring& id) {
    for (const IProjectSettingMaterial* material : materials.GetMaterialList()) {
        if (material->GetId() == id) return material;
    }
    return nullptr;
}

}  // namespace

// error must be empty on entry, because the answer is whether it still is at the end. args needs
// three entries, name, discipline and type; at() throws when one is absent. request.table is set
// only once the three values have passed their own checks.
bool ParseMaterialAdd(const std::vector<std::string>& args, MaterialRequest& request, std::string& error) {
    request.text = tesk::StringUtil::FromUtf8(args.at(0));
    const int discipline = ParseValue(args.at(1), kDisciplines);
    const int type = ParseValue(args.at(2), kObjectTypes);
    if (request.text.empty()) {
        error = "the material name is empty";
    } else if (discipline < 0) {
        error = "unknown discipline \"" + args[1] + "\"";
    } else if (type < 0) {
        error = "unknown object type \"" + args[2] + "\"";
    } else if (!(request.table = FindMaterialTable(discipline, type))) {
        // Both values were accepted but no row pairs them, for example "plumbing" with "duct".
        error = "no material table for " + args[1] + " " + args[2];
    }
    return error.empty();
}

// request.table must be set, as it is after ParseMaterialAdd has answered true.
int AddMaterial(IDuvoDataSetFactory& factory, IDuvoDataset& dataset, const MaterialRequest& request) {
    // Collecting the table binds the container to the settings file.
    IMaterialData* materials = dataset.GetMaterialData(request.table->id);
    tesk::OwnerPtr<IProjectSettingMaterial> material = factory.CreateMaterial();
    if (!materials || !material) {
        std::fprintf(stderr, "SampleHost: the add-in made no material\n");
        return kExitFailed;
    }
    std::wstring name = request.text;
    material->SetName(name);
    material->SetDisciplineId(request.table->discipline);
    material->SetMEPType(request.table->type);
    // Read before the move, which gives the object away; the id is what the check below searches
    // for.
    const std::wstring id = material->GetId();
    materials->AddMaterial(std::move(material));
    // The container reports nothing: read the table again to see whether it was stored.
    materials = dataset.GetMaterialData(request.table->id);
    // Searching by id means that an older material with the same name is not taken for the new
    // one.
    if (!materials || !FindMaterial(*materials, id)) {
        std::fprintf(stderr, "SampleHost: the material was not stored\n");
        return kExitFailed;
    }
    std::printf("added material %s\n", Narrow(id).c_str());
    return kExitOk;
}

int ListMaterials(IDuvoDataset& dataset) {
    IMaterialData* materials = CollectAllMaterials(dataset);
    if (!materials) return kExitFailed;
    const auto list = materials->GetMaterialList();
    std::printf("materials: %zu\n", list.size());
    for (const IProjectSettingMaterial* material : list) {
        std::printf("%s\t%s\t%s\t%s\n", Narrow(material->GetId()).c_str(),
                    NameOf(material->GetDisciplineId(), kDisciplines), NameOf(material->GetMEPType(), kObjectTypes),
                    Narrow(material->GetName()).c_str());
    }
    return kExitOk;
}

// An unknown id and a container that could not be had end in the same message, and nothing is
// deleted.
int DeleteMaterial(IDuvoDataset& dataset, const std::wstring& id) {
    IMaterialData* materials = CollectAllMaterials(dataset);
    const IProjectSettingMaterial* material = materials ? FindMaterial(*materials, id) : nullptr;
    if (!material) {
        std::fprintf(stderr, "SampleHost: no material with id %s\n", Narrow(id).c_str());
        return kExitFailed;
    }
    // The pointer belongs to the container's list and must not be used after this call; what
    // follows works with the id alone.
    materials->DeleteMaterialList({material});
    materials = CollectAllMaterials(dataset);
    if (!materials || FindMaterial(*materials, id)) {
        std::fprintf(stderr, "SampleHost: the material was not deleted\n");
        return kExitFailed;
    }
    std::printf("deleted material %s\n", Narrow(id).c_str());
    return kExitOk;
}

}  // namespace duvo::host
