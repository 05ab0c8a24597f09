#pragma once
// The size modules of the tables that the dataset last collected.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ISizeModuleData {
public:
    virtual ~ISizeModuleData() = default;

    virtual void reset() = 0;
    virtual std::vector<const IProjectSettingSizeModule*> GetSizeList() const = 0;
    virtual void AddSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule) = 0;
    virtual void AddSizeModuleToDB(const IProjectSettingSizeModule* sizeModule) = 0;
    virtual void DeleteSizeModuleList(std::vector<const IProjectSettingSizeModule*> sizeModules) = 0;
    // Whether another stored setting refers to the module; the first referrer's name goes to referrerName.
    virtual bool IsTheSizeModuleReferred(const IProjectSettingSizeModule* sizeModule,
                                         std::wstring& referrerName) const = 0;
    virtual void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                   DuvoProjectSettingTableId tableId) = 0;

protected:
    ISizeModuleData() = default;
    ISizeModuleData(const ISizeModuleData&) = default;
    ISizeModuleData& operator=(const ISizeModuleData&) = default;
};

}  // namespace duvo
