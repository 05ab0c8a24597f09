#pragma once
// For each table id of the host, the container that loads the table and the
// filter with which it reads its records: a pair (discipline, object type), or one
// connector type for connection series. Circuit templates are read unfiltered.
#include <array>
#include <cstdint>

#include "DuvoDataSetEnums.h"

namespace duvo {

enum class DesignDataContainer : std::int32_t {
    None,
    SystemType,
    SizeModule,
    ConnectionSerie,
    MEPMaterialSerie,
    Material,
    CircuitTemplate,
};

struct DesignDataTableEntry {
    DuvoProjectSettingTableId tableId;
    DesignDataContainer container;
    MEPDisciplineId discipline;                  // pair filter
    DuvoProjectSettingMEPObjectType objectType;  // pair filter
    MEPConnectorType connectorType;              // connection-serie filter
    bool alsoSerieGroups;                        // MEP material series: the groups of the pair too
};

// Rows for table ids 0-35, in id order.
extern const std::array<DesignDataTableEntry, TableId_Count> DesignDataTableMap;

// The row of a table id that a container loads; null for ids that no container
// owns (4, 5, 6, 8, 9, 14, negative values and values above 35).
const DesignDataTableEntry* FindDesignDataTable(std::int32_t tableId);

}  // namespace duvo
