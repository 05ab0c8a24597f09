// Cloud rows of MEP material series with their fitting rules.
#include <map>

#include "IDuvoProjectSettingComponent.h"
#include "MepProjectSettingHttpEncoders.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Handed to EncodeCloudRows as the function name; spelled like the function itself, so a search
// for either finds both.
constexpr wchar_t kFunction[] = L"duvo::GetCreatedOrEditedMEPMaterialListJasonValue";

// The array key of each rule group per MEP type; nullptr: not written for that type.
struct FittingPartKeyRow {
    // The lookup key of the row. FittingPartKey stops at the first match, so a group needs exactly
    // one row with all its types in it.
    int ruleGroup;
    const wchar_t* pipe;
    const wchar_t* duct;
    const wchar_t* cableTray;
    const wchar_t* conduit;
    // Used for every MEP type that is not one of the four named ones.
    const wchar_t* other;
};

// One row per rule group, one column per type: an elbow is "Elbow" for a pipe, "HorizontalBend"
// for a cable tray and "Bend" for a conduit. Inside a column no key may occur twice, because
// SetFittingArrays assigns whole arrays and the later group would replace the earlier one.
constexpr FittingPartKeyRow kFittingPartKeys[] = {
    {RuleGroup_Elbow, L"Elbow", L"Elbow", L"HorizontalBend", L"Bend", L"Elbow"},
    {RuleGroup_Tee, L"Tee", L"Tee", L"HorizontalTee", L"Tee", L"Tee"},
    {RuleGroup_Cross, L"Cross", L"Cross", L"Cross", L"Cross", L"Cross"},
    {RuleGroup_Transition, L"Transition", L"Transition", L"Transition", L"Transition", L"Transition"},
    {RuleGroup_Union, L"Union", L"Union", L"Union", L"Union", L"Union"},
    {RuleGroup_Cap, L"Cap", L"Cap", L"Cap", L"Cap", L"Cap"},
    {RuleGroup_Round, nullptr, L"Round", nullptr, nullptr, nullptr},
    {RuleGroup_VerticalInsideBend, nullptr, nullptr, L"VerticalInsideBend", nullptr, nullptr},
    {RuleGroup_VerticalOutsideBend, nullptr, nullptr, L"VerticalOutsideBend", nullptr, nullptr},
    {RuleGroup_VerticalLateralTee, nullptr, nullptr, L"VerticalLateralTee", nullptr, nullptr},
    {RuleGroup_VerticalLateralElbow, nullptr, nullptr, L"VerticalLateralElbow", nullptr, nullptr},
    {RuleGroup_VerticalLeftLateralElbow, nullptr, nullptr, L"VerticalLeftLateralElbow", nullptr, nullptr},
    {RuleGroup_VerticalRightLateralElbow, nullptr, nullptr, L"VerticalRightLateralElbow", nullptr, nullptr},
    {RuleGroup_VerticalDownwardTee, nullptr, nullptr, L"VerticalDownwardTee", nullptr, nullptr},
    {RuleGroup_VerticalUpTee, nullptr, nullptr, L"VerticalUpTee", nullptr, nullptr},
};

// Set empty before the fitting arrays; "Duct", "VerticalTee" and "Conduit" stay empty.
const std::vector<const wchar_t*>& DefaultArrayKeys(int mepType) {
    // The lists are built once, on the first call, and live until the program ends, so returning
    // them by reference is valid.
    static const std::vector<const wchar_t*> pipe = {L"Cross", L"Union", L"Elbow", L"Tee", L"Transition", L"Cap"};
    static const std::vector<const wchar_t*> duct = {L"Duct",  L"Round", L"Cross",      L"Union",
                                                     L"Elbow", L"Tee",   L"Transition", L"Cap"};
    static const std::vector<const wchar_t*> cableTray = {L"HorizontalBend",
                                                          L"HorizontalTee",
                                                          L"Cross",
                                                          L"Transition",
                                                          L"Union",
                                                          L"VerticalInsideBend",
                                                          L"VerticalOutsideBend",
                                                          L"VerticalLateralTee",
                                                          L"VerticalLateralElbow",
                                                          L"VerticalLeftLateralElbow",
                                                          L"VerticalRightLateralElbow",
                                                          L"VerticalDownwardTee",
                                                          L"VerticalUpTee",
                                                          L"VerticalTee"};
    // "Cap" is not preset for a conduit; that array appears in the row only when the connection
    // serie has products of the cap group.
    static const std::vector<const wchar_t*> conduit = {L"Conduit", L"Bend", L"Tee", L"Cross", L"Transition", L"Union"};
    static const std::vector<const wchar_t*> none;
    switch (mepType) {
        case MEPObjectType_Pipe:
            return pipe;
        case MEPObjectType_Duct:
            return duct;
        case MEPObjectType_CableTray:
            return cableTray;
        case MEPObjectType_Conduit:
            return conduit;
        default:
            // An unknown type gets no preset arrays, but its fittings are still written under the
            // keys of the "other" column.
            return none;
    }
}

// "" when the serie holds nothing there.
template <typename Held>
std::wstring HeldId(const Held* held) {
    return held ? held->GetId() : std::wstring();
}

// Needs a product with a component: the pointer is dereferenced at once. GetFittingListJsonArray
// skips products without one before it calls this.
web::json::value FittingRuleItem(const IDuvoProjectSettingFittingComponentConst& product) {
    const IDuvoProjectSettingComponent& component = *product.m_pComponent;
    web::json::value item = web::json::value::object();
    item["id"] = JsonText(component.GetId());
    item["version"] = web::json::value::number(component.GetVersion());
    item["categoryCode"] = JsonText(component.GetCategoryCode());
    item["FittingPartType"] = web::json::value::number(static_cast<std::int32_t>(product.m_partType));
    item["min"] = web::json::value::number(product.m_min);
    item["max"] = web::json::value::number(product.m_max);
    // Text, although it holds a 64-bit number: the cloud keeps it as text.
    item["publicComponentId"] = JsonText(Int64ToWString(component.GetPublicComponentId()));
    return item;
}

// Adds the members that only some MEP types have. A type outside the four gets none of them.
void SetKindMembers(const IProjectSettingMEPMaterialSerie& serie, web::json::value& row) {
    const int mepType = serie.GetMEPType();
    if (mepType == MEPObjectType_Pipe || mepType == MEPObjectType_Duct) {
        // May be null; the row then says MEPConnector_None instead of leaving the member out.
        const IProjectSettingConnectionSerie* connection = serie.GetConnectionSerie();
        row["connective"] = web::json::value::number(
            static_cast<std::int32_t>(connection ? connection->GetConnectionType() : MEPConnector_None));
        row["minSize"] = web::json::value::number(serie.GetMinSize());
        row["maxSize"] = web::json::value::number(serie.GetMaxSize());
        row["preferredConnect"] = web::json::value::number(static_cast<std::int32_t>(serie.GetJunctionType()));
        // For pipes and ducts the size module goes under "PipeSegmentId" and the serie group under
        // "parentID".
        row["PipeSegmentId"] = JsonText(HeldId(serie.GetSizeModule()));
        row["parentID"] = JsonText(HeldId(serie.GetSerieGroup()));
    } else if (mepType == MEPObjectType_Conduit) {
        // For a conduit "parentID" is the id of the size module, not of the serie group as above.
        row["parentID"] = JsonText(HeldId(serie.GetSizeModule()));
    } else if (mepType == MEPObjectType_CableTray) {
        row["type"] = web::json::value::number(static_cast<std::int32_t>(serie.GetTrayShape()));
    }
}

// Groups the fittings of the connection serie by rule group and writes one array per group.
// Without a connection serie the preset empty arrays stay as they are.
void SetFittingArrays(const IProjectSettingMEPMaterialSerie& serie, web::json::value& row) {
    const IProjectSettingConnectionSerie* connection = serie.GetConnectionSerie();
    if (!connection) return;
    // Ascending rule group; products keep the connection serie's fitting order inside a group.
    std::map<int, std::vector<IDuvoProjectSettingFittingComponentConst>> byRuleGroup;
    for (const IDuvoProjectSettingFittingComponentConst& product : connection->GetProducts())
        byRuleGroup[product.m_ruleGroupType].push_back(product);
    for (const auto& [ruleGroup, products] : byRuleGroup) {
        const std::wstring key = FittingPartKey(serie.GetMEPType(), ruleGroup);
        // Groups without a key for this type are left out, such as a Round group on a pipe.
        // Otherwise the assignment replaces the preset empty array, or adds the member when none
        // was preset.
        if (!key.empty()) row[tesk::StringUtil::ToUtf8(key)] = GetFittingListJsonArray(products);
    }
}

web::json::value MEPMaterialSerieRow(const IProjectSettingMEPMaterialSerie& serie) {
    web::json::value row = web::json::value::object();
    row["ID"] = JsonText(serie.GetId());
    row["name"] = JsonText(serie.GetName());
    row["CreateTime"] = JsonCreateTime(serie.GetCreateTime());
    SetKindMembers(serie, row);
    // Must run before SetFittingArrays: done afterwards, it would overwrite the filled arrays with
    // empty ones. Presetting them means that a group without products still appears as an empty
    // array.
    for (const wchar_t* key : DefaultArrayKeys(serie.GetMEPType()))
        row[tesk::StringUtil::ToUtf8(key)] = web::json::value::array();
    SetFittingArrays(serie, row);
    return row;
}

}  // namespace

// Looks up the array key of a rule group for one MEP type. Empty means that nothing is to be
// written, either because the group has no row or because the row has no key for that type.
std::wstring FittingPartKey(int mepType, int ruleGroup) {
    for (const FittingPartKeyRow& keys : kFittingPartKeys) {
        if (keys.ruleGroup != ruleGroup) continue;
        const wchar_t* key = nullptr;
        switch (mepType) {
            case MEPObjectType_Pipe:
                key = keys.pipe;
                break;
            case MEPObjectType_Duct:
                key = keys.duct;
                break;
            case MEPObjectType_CableTray:
                key = keys.cableTray;
                break;
            case MEPObjectType_Conduit:
                key = keys.conduit;
                break;
            default:
                key = keys.other;
                break;
        }
        // The null check is needed because a std::wstring must not be built from a null pointer.
        return key ? key : L"";
    }
    return {};
}

web::json::value GetFittingListJsonArray(const std::vector<IDuvoProjectSettingFittingComponentConst>& products) {
    web::json::value items = web::json::value::array();
    // Counts the items written, not the products seen, so a skipped product leaves no gap: from A,
    // one without a component, and B come items 0 and 1.
    std::size_t next = 0;
    for (const IDuvoProjectSettingFittingComponentConst& product : products) {
        if (!product.m_pComponent) {
            TESK_DEBUG_WARN(L"duvo::GetFittingListJsonArray", L"fittingProductInfo.m_pComponent为空", kCloudWarnAuthor,
                            L"2020-12-24");
            continue;
        }
        items[next++] = FittingRuleItem(product);
    }
    return items;
}

// Contributes the row builder and the warning texts of this kind; both flags and the series go on
// to EncodeCloudRows unchanged.
web::json::value GetCreatedOrEditedMEPMaterialListJasonValue(
    bool wrapEdited, bool isCreated, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series) {
    return EncodeCloudRows(wrapEdited, isCreated, series, kFunction, L"pSerie为空", MEPMaterialSerieRow);
}

}  // namespace duvo
