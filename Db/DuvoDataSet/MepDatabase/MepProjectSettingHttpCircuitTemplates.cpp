// Circuit templates in the cloud table "CircuitTemplate": their rows and sends.
#include <cstdint>

#include "IDuvoProjectSettingCircuitTemplate.h"
#include "MepProjectSettingHttpEncoders.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "tesk/DebugMessageMgr.h"

namespace duvo {
namespace {

// The service keeps a wire size of its own; the template's wire spec travels as text.
constexpr double kFixedWireSize = 2.5;

web::json::value JsonInt(std::int32_t value) {
    return web::json::value::number(value);
}

// The keys are the cloud's column names and do not always follow the getters: WireType and
// ConduitType carry ids, while DescriptionCHN carries the system type's name.
web::json::value CircuitTemplateRow(const IDuvoProjectSettingCircuitTemplate& circuitTemplate) {
    web::json::value row = web::json::value::object();
    row["ID"] = JsonText(circuitTemplate.GetId());
    row["SystemClassification"] = JsonInt(circuitTemplate.GetSystemClassification());
    row["SystemTypeId"] = JsonText(circuitTemplate.GetSystemTypeId());
    // The getters count switch components from 0 and the keys from 1, so key 3 takes index 2. The
    // type names below keep the same shift, which pairs each id with its own type.
    row["SwitchComponentId1"] = JsonText(circuitTemplate.GetSwitchComponentId(0));
    row["SwitchComponentId2"] = JsonText(circuitTemplate.GetSwitchComponentId(1));
    row["SwitchComponentId3"] = JsonText(circuitTemplate.GetSwitchComponentId(2));
    // The cloud names a switch component by its type name, not by its type id.
    row["SwitchComponentType1"] = JsonText(circuitTemplate.GetSwitchComponentTypeName(0));
    row["SwitchComponentType2"] = JsonText(circuitTemplate.GetSwitchComponentTypeName(1));
    row["SwitchComponentType3"] = JsonText(circuitTemplate.GetSwitchComponentTypeName(2));
    row["Phase"] = JsonInt(circuitTemplate.GetPhase());
    row["ProtectionMaterial"] = JsonText(circuitTemplate.GetFireProtectionMaterial());
    row["WireType"] = JsonText(circuitTemplate.GetWireTypeId());
    row["WireSize"] = web::json::value::number(kFixedWireSize);
    row["WireSpec"] = JsonText(circuitTemplate.GetWireSpec());
    // The wire count goes as text, whereas Phase, ConduitSizeDN and IsApply go as JSON numbers.
    row["WireCountStr"] = JsonText(circuitTemplate.GetWireCount());
    row["ConduitType"] = JsonText(circuitTemplate.GetConduitTypeId());
    row["ConduitSizeDN"] = JsonInt(circuitTemplate.GetConduitSizeDn());
    row["IsApply"] = JsonInt(circuitTemplate.GetIsApply());
    row["LayingMode"] = JsonText(circuitTemplate.GetLayingMode());
    row["DescriptionCHN"] = JsonText(circuitTemplate.GetSystemTypeName());
    return row;
}

// The created and edited forms share this loop. The caller passes its own function name so that a
// warning names the encoder that was really called.
web::json::value CircuitTemplateRows(const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates,
                                     bool wrapped, const wchar_t* function) {
    // The array starts with one null per entry, so a skipped entry keeps its place and later rows
    // keep their index: {A, null, B} gives [row A, null, row B]. The encoders built on
    // EncodeCloudRows close such gaps instead.
    web::json::value rows = web::json::value::array(templates.size());
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const IDuvoProjectSettingCircuitTemplate* circuitTemplate = templates[i];
        if (!circuitTemplate) {
            TESK_DEBUG_WARN(function, L"pTemplate为空", kCloudWarnAuthor, L"2020-12-24");
            continue;
        }
        web::json::value row = CircuitTemplateRow(*circuitTemplate);
        // In the edited form the id appears twice, next to the data and inside the row under "ID";
        // both come from the same getter.
        rows[i] = wrapped ? IdDataWrapper(circuitTemplate->GetId(), row) : row;
    }
    web::json::value result = web::json::value::object();
    result["rows"] = rows;
    return result;
}

}  // namespace

web::json::value GetCreatedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) {
    return CircuitTemplateRows(templates, false, L"duvo::GetCreatedCircuitTemplateListJasonValue");
}

web::json::value GetEditedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) {
    return CircuitTemplateRows(templates, true, L"duvo::GetEditedCircuitTemplateListJasonValue");
}

bool DuvoProjectSettingHttpUtility::SendCreatedCircuitTemplateList(
    const std::wstring& projectId, const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) const {
    // The arguments are tested before any encoding. A false result thus means either that no
    // request was made or that SendCreatedEvent itself answered false. A list of null entries
    // alone is not empty and passes this test.
    if (templates.empty() || projectId.empty()) return false;
    return SendCreatedEvent(GetProjectSettingAPIHost(), projectId, GetCircuitTemplateTableName(),
                            GetCreatedCircuitTemplateListJasonValue(templates));
}

// The edited send must keep its event and its encoder together: SendEditedEvent goes with the
// wrapped rows, SendCreatedEvent with the bare ones.
bool DuvoProjectSettingHttpUtility::SendEditedCircuitTemplateList(
    const std::wstring& projectId, const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) const {
    if (templates.empty() || projectId.empty()) return false;
    return SendEditedEvent(GetProjectSettingAPIHost(), projectId, GetCircuitTemplateTableName(),
                           GetEditedCircuitTemplateListJasonValue(templates));
}

}  // namespace duvo
