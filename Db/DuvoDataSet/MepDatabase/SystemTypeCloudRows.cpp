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
    // The record's own type decides first; otherwise the cloud table for its type and discipline
    // does, so a record of another type can still count as electrical.
    if (systemType.GetMEPType() == MEPObjectType_ElectricalSystemType) return true;
    const CloudTablePair pair =
        GetCloudTablePair(CloudSettingKind::SystemType, systemType.GetMEPType(), systemType.GetDisciplineId());
    return pair.table == CloudSettingTable::ElectricalSystemType;
}

// The ids of the held settings in order; an empty slot is left out after a warning.
template <typename Held>
web::json::value HeldIds(const std::vector<const Held*>& held, const wchar_t* emptySlotWarning) {
    // The array starts empty and grows with each index written. The separate counter moves for
    // kept ids only, so A, an empty slot and B give two entries with no null between them.
    web::json::value ids = web::json::value::array();
    std::size_t next = 0;
    for (const Held* setting : held) {
        if (!setting) {
            TESK_DEBUG_WARN(kFunction, emptySlotWarning, kCloudWarnAuthor, L"2020-12-24");
            continue;
        }
        ids[next++] = JsonText(setting->GetId());
    }
    return ids;
}

// In the map's order: ascending cable-spec type name.
std::vector<const IProjectSettingSizeModule*> CableSpecTypeModules(const IProjectSettingSystemType& systemType) {
    // The pointers are borrowed and the names dropped. An empty slot is passed on, since HeldIds
    // warns about it and skips it.
    std::vector<const IProjectSettingSizeModule*> modules;
    for (const auto& [name, sizeModule] : systemType.GetCableSpecTypeList()) modules.push_back(sizeModule);
    return modules;
}

// The two id lists are present only for the types that hold them. A type that holds one but has no
// entries sends an empty array, so a missing key and an empty list differ.
web::json::value SystemTypeRow(const IProjectSettingSystemType& systemType) {
    web::json::value row = web::json::value::object();
    row["ID"] = JsonText(systemType.GetId());
    row["code"] = JsonText(systemType.GetCode());
    row["description"] = JsonText(systemType.GetDescription());
    row["systemType"] = JsonText(systemType.GetName());
    row["systemCategory"] = web::json::value::number(static_cast<std::int32_t>(systemType.GetClassification()));
    row["CreateTime"] = JsonCreateTime(systemType.GetCreateTime());
    if (HoldsMaterialSeries(systemType.GetMEPType()))
        row["fittingIds"] = HeldIds(systemType.GetSystemMaterialSerieList(), L"pSerie为空");
    if (HoldsCableSpecTypes(systemType)) row["bindIDs"] = HeldIds(CableSpecTypeModules(systemType), L"cableSize为空");
    return row;
}

}  // namespace

web::json::value GetCreatedOrEditedSystemTypeListJasonValue(
    bool wrapEdited, bool isCreated, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes) {
    // SystemTypeRow builds each row; the last text is the warning for an empty entry.
    return EncodeCloudRows(wrapEdited, isCreated, systemTypes, kFunction, L"pSystemType为空", SystemTypeRow);
}

}  // namespace duvo
