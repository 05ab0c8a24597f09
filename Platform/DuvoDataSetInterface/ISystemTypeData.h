#pragma once
// The system types of the tables that the dataset last collected.
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ISystemTypeData {
public:
    virtual ~ISystemTypeData() = default;

    virtual void reset() = 0;
    virtual std::vector<const IProjectSettingSystemType*> GetSystemTypeList() const = 0;
    virtual void AddSystemType(tesk::OwnerPtr<IProjectSettingSystemType> systemType) = 0;
    // Reads the system type of the id and puts it into the list like an addition, without writing.
    virtual void GetAndAddSystemTypeById(std::wstring id) = 0;
    virtual void AddSystemTypeToDB(const IProjectSettingSystemType* systemType) = 0;
    virtual void DeleteSystemTypeList(std::vector<const IProjectSettingSystemType*> systemTypes) = 0;
    virtual void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                   DuvoProjectSettingTableId tableId) = 0;

protected:
    ISystemTypeData() = default;
    ISystemTypeData(const ISystemTypeData&) = default;
    ISystemTypeData& operator=(const ISystemTypeData&) = default;
};

}  // namespace duvo
