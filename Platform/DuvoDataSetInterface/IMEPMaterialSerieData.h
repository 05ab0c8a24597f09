#pragma once
// The MEP material series and their serie groups of the tables that the dataset
// last collected.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IMEPMaterialSerieData {
public:
    virtual ~IMEPMaterialSerieData() = default;

    // Deletes the held series, then the held groups.
    virtual void reset() = 0;
    virtual std::vector<const IProjectSettingMEPMaterialSerie*> GetSerieList() const = 0;
    // Reads the serie of the id and puts it into the list like an addition, without writing.
    virtual void GetAndAddSerieById(std::wstring id) = 0;
    virtual void AddSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) = 0;
    virtual void AddSerieToDB(const IProjectSettingMEPMaterialSerie* serie) = 0;
    virtual void DeleteSerieList(std::vector<const IProjectSettingMEPMaterialSerie*> series) = 0;
    virtual std::vector<const IProjectSettingMEPMaterialSerieGroup*> GetSerieGroupList() const = 0;
    virtual void AddSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) = 0;
    virtual void DeleteSerieGroupList(std::vector<const IProjectSettingMEPMaterialSerieGroup*> groups) = 0;
    virtual bool IsTheMEPMaterialSeireReferred(const IProjectSettingMEPMaterialSerie* serie,
                                               std::wstring& referrerName) const = 0;
    virtual void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                   DuvoProjectSettingTableId tableId) = 0;

protected:
    IMEPMaterialSerieData() = default;
    IMEPMaterialSerieData(const IMEPMaterialSerieData&) = default;
    IMEPMaterialSerieData& operator=(const IMEPMaterialSerieData&) = default;
};

}  // namespace duvo
