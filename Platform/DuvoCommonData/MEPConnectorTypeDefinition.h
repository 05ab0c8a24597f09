#pragma once
// Display names of the connector types that connection series are made for.
#include <map>
#include <string>

#include "DuvoDataSetEnums.h"

namespace duvo {

class MEPConnectorTypeDefinition {
public:
    // Every connector type the host offers, with the name its dialogs show.
    static const std::map<MEPConnectorType, std::wstring> ConnectorTypeNameList;

    // Empty for a type the host does not offer.
    static std::wstring GetConnectorTypeName(MEPConnectorType type);
};

}  // namespace duvo
