#pragma once
// The circuit templates of the project (one table, never filtered).
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ICircuitTemplateData {
public:
    virtual ~ICircuitTemplateData() = default;

    virtual void reset() = 0;
    virtual std::vector<const IDuvoProjectSettingCircuitTemplate*> GetCircuitTemplateList() const = 0;
    virtual void AddCircuitTemplate(tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> circuitTemplate) = 0;
    // Writes the whole vector; the list is not touched.
    virtual void AddCircuitTemplateListToDB(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) = 0;
    virtual void DeleteCircuitTemplateList(std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) = 0;
    virtual void CollectDesignData(std::wstring datasetFilePath, DuvoProjectSettingTableId tableId) = 0;

protected:
    ICircuitTemplateData() = default;
    ICircuitTemplateData(const ICircuitTemplateData&) = default;
    ICircuitTemplateData& operator=(const ICircuitTemplateData&) = default;
};

}  // namespace duvo
