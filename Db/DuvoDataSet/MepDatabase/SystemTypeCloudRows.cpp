// Cloud rows of system types.
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo {
namespace {

constexpr wchar_t kFunction[] = L"duvo::GetCreatedOrEditedSystemTypeListJasonValue";

bool HoldsMaterialSeries(int mepType) {
    return mepType == MEPObjectType_Pipe || mepType == MEPObjectType_Duct;
}

// Electrical rows always carry their cable size modules, whatever MEP type the record holds.
bool HoldsCableSpecTypes(const IProjectSettingSystemType& systemType) {
    if (systemType.GetMEPType() == MEPObjectType_ElectricalSystemType) return true;
    const CloudTablePair pair =
        GetCloudTablePair(CloudSettingKind::SystemType, systemType.GetMEPType(), systemType.GetDisciplineId());
    return pair.table == CloudSettingTable::ElectricalSystemType;
}

web::json::value MaterialSerieIds(const IProjectSettingSystemType& systemType) {
    web::json::value ids = web::json::value::array();
    std::size_t next = 0;
    for (const IProjectSettingMEPMaterialSerie* serie : systemType.GetSystemMaterialSerieList()) {
        if (!serie) {
            TESK_DEBUG_WARN(kFunction, L"pSerie为空", kCloudWarnAuthor, L"2020-12-24");
            continue;
        }
        ids[next++] = JsonText(serie->GetId());
    }
    return ids;
}

// In the map's order: ascending cable-spec type name.
web::json::value CableSpecTypeIds(const IProjectSettingSystemType& systemType) {
    web::json::value ids = web::json::value::array();
    std::size_t next = 0;
    for (const auto& [name, sizeModule] : systemType.GetCableSpecTypeList()) {
        if (!sizeModule) {
            TESK_DEBUG_WARN(kFunction, L"cableSize为空", kCloudWarnAuthor, L"2020-12-24");
            continue;
        }
        ids[next++] = JsonText(sizeModule->GetId());
    }
    return ids;
}

web::json::value SystemTypeRow(const IProjectSettingSystemType& systemType) {
    web::json::value row = web::json::value::object();
    row["ID"] = JsonText(systemType.GetId());
    row["code"] = JsonText(systemType.GetCode());
    row["description"] = JsonText(systemType.GetDescription());
    row["systemType"] = JsonText(systemType.GetName());
    row["systemCategory"] = web::json::value::number(static_cast<std::int32_t>(systemType.GetClassification()));
    row["CreateTime"] = JsonCreateTime(systemType.GetCreateTime());
    if (HoldsMaterialSeries(systemType.GetMEPType())) row["fittingIds"] = MaterialSerieIds(systemType);
    if (HoldsCableSpecTypes(systemType)) row["bindIDs"] = CableSpecTypeIds(systemType);
    return row;
}

}  // namespace

web::json::value GetCreatedOrEditedSystemTypeListJasonValue(
    bool wrapEdited, bool isCreated, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes) {
    return EncodeCloudRows(wrapEdited, isCreated, systemTypes, kFunction, L"pSystemType为空", SystemTypeRow);
}

}  // namespace duvo
