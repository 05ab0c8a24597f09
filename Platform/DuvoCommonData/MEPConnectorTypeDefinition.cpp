/*
 * Holds the fixed table of connector types with their dialog names and looks names up in it.
 */
#include "MEPConnectorTypeDefinition.h"

namespace duvo {

const std::map<MEPConnectorType, std::wstring> MEPConnectorTypeDefinition::ConnectorTypeNameList = {
    {MEPConnector_Pipe1, L"螺纹"},
    {MEPConnector_Pipe2, L"法兰"},
    {MEPConnector_Pipe3, L"焊接"},
    {MEPConnector_Pipe4, L"沟槽"},
    {MEPConnector_Pipe5, L"承插"},
    {MEPConnector_Duct, L"风管"},
    {MEPConnector_CableTray1, L"带配件的电缆桥架"},
    {MEPConnector_CableTray2, L"无配件的电缆桥架"},
    {MEPConnector_Conduit, L"带配件的线管"},
};

std::wstring MEPConnectorTypeDefinition::GetConnectorTypeName(MEPConnectorType type) {
    // Uses find because the map is const and an unlisted type must answer with an empty string.
    auto it = ConnectorTypeNameList.find(type);
    return it == ConnectorTypeNameList.end() ? std::wstring() : it->second;
}

}  // namespace duvo
