#pragma once
// The materials of the tables that the dataset last collected.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IMaterialData {
public:
    virtual ~IMaterialData() = default;

    // Deletes every held material.
    virtual void reset() = 0;
    // The held materials in list order; the container keeps owning them.
    virtual std::vector<const IProjectSettingMaterial*> GetMaterialList() const = 0;
    // Takes the material over, writes it and puts it in place of the held one of
    // the same id, or at the end.
    virtual void AddMaterial(tesk::OwnerPtr<IProjectSettingMaterial> material) = 0;
    // Writes the material only; the list is not touched.
    virtual void AddMaterialToDB(const IProjectSettingMaterial* material) = 0;
    // Deletes the records of the given materials and the held entries of their ids.
    virtual void DeleteMaterialList(std::vector<const IProjectSettingMaterial*> materials) = 0;
    // Takes the paths and appends the materials of the table when it is one of this container's.
    virtual void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                   DuvoProjectSettingTableId tableId) = 0;

protected:
    IMaterialData() = default;
    IMaterialData(const IMaterialData&) = default;
    IMaterialData& operator=(const IMaterialData&) = default;
};

}  // namespace duvo
