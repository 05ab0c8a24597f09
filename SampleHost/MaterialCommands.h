#pragma once
// material add | list | delete: materials through the host interfaces only.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"

namespace duvo::host {

// The material table of one discipline and object type.
struct MaterialTable {
    DuvoProjectSettingTableId id;
    MEPDisciplineId discipline;
    DuvoProjectSettingMEPObjectType type;
};

struct MaterialRequest {
    std::wstring text;  // the name to add or the id to delete
    const MaterialTable* table = nullptr;
};

// NAME DISCIPLINE OBJECTTYPE of "material add"; false with the reason when they do not form one.
bool ParseMaterialAdd(const std::vector<std::string>& args, MaterialRequest& request, std::string& error);

int AddMaterial(IDuvoDataSetFactory& factory, IDuvoDataset& dataset, const MaterialRequest& request);
int ListMaterials(IDuvoDataset& dataset);
int DeleteMaterial(IDuvoDataset& dataset, const std::wstring& id);

}  // namespace duvo::host
