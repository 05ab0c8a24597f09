#pragma once
// The connection series of the tables that the dataset last collected (read-only:
// they are stored with the MEP material series that use them).
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IConnectorData {
public:
    virtual ~IConnectorData() = default;

    virtual void reset() = 0;
    virtual std::vector<const IProjectSettingConnectionSerie*> GetConnectionSerieList() const = 0;
    virtual void CollectDesignData(std::wstring datasetFilePath, std::wstring componentDbPath,
                                   DuvoProjectSettingTableId tableId) = 0;

protected:
    IConnectorData() = default;
    IConnectorData(const IConnectorData&) = default;
    IConnectorData& operator=(const IConnectorData&) = default;
};

}  // namespace duvo
