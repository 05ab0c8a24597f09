#pragma once
// Private to the cloud client's sources: the encoders that turn settings into
// rows of the cloud tables. Brings in the REST library; keep it out of widely
// included headers.
#include <cpprest/json.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DuvoCombinedProduct.h"
#include "DuvoDataSetForward.h"
#include "IDuvoProjectSettingFittingComponentConst.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MepProjectSettingHttpRequest.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// An edited row as the edit sends carry it: {"id": id, "data": row}, the row unchanged.
web::json::value IdDataWrapper(const std::wstring& id, const web::json::value& row);

// {"rows": one circuit-template row per entry, in order; null for a null entry}.
// The created form holds bare rows, the edited form each row in its IdDataWrapper.
web::json::value GetCreatedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates);
web::json::value GetEditedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates);
// Combined products of one combination category as {"rows": [...]}, one row per
// product in list order, in the form the code takes (CombinedProductRow.h). A code
// of no combination category leaves every row null; the sends refuse such codes.
web::json::value GetCreatedCombinationListJasonValue(std::wstring categoryCode,
                                                     std::vector<DuvoCombinedProduct> products);
// The same rows, each wrapped as IdDataWrapper around the product's ID.
web::json::value GetEditedCombinationListJasonValue(std::wstring categoryCode,
                                                    std::vector<DuvoCombinedProduct> products);
// Every list encoder answers {"rows": [...]}: one element per entry in list order,
// the row itself or, when wrapEdited is set and isCreated is not, {"id", "data"}.
// A null entry is left out after a debug warning, so no row is ever null.
web::json::value GetCreatedOrEditedSystemTypeListJasonValue(
    bool wrapEdited, bool isCreated, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes);
web::json::value GetCreatedOrEditedMEPMaterialListJasonValue(
    bool wrapEdited, bool isCreated, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series);
web::json::value GetCreatedOrEditedMateriaListJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName,
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials);
web::json::value GetCreatedOrEditedMaterieSerieGroupJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName,
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups);
// kind: the MEP object type whose size table goes into "content" (1 to 5); any
// other value leaves "content" null.
web::json::value GetCreatedOrEditedSizeModelListJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName, int kind,
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules);

// The fitting rule items of one rule group, in product order; a product without
// component is left out after a debug warning.
web::json::value GetFittingListJsonArray(const std::vector<IDuvoProjectSettingFittingComponentConst>& products);
// The key of a serie row's array that holds the products of one rule group; empty
// when that rule group is not written for the MEP type.
std::wstring FittingPartKey(int mepType, int ruleGroup);

// "CreateTime" as the cloud reads it: unsigned, so a negative time goes as 0
// rather than as its two's-complement reading.
inline web::json::value JsonCreateTime(std::int64_t createTime) {
    return web::json::value::number(static_cast<std::uint64_t>(createTime < 0 ? 0 : createTime));
}

// One configuration-tree node; materials and serie groups carry an empty content.
web::json::value ConfigTreeNode(const std::wstring& id, const std::wstring& text, const std::wstring& groupName,
                                std::int64_t createTime, web::json::value content, const std::wstring& parentId);

// The frame of every list encoder: rows built by makeRow(entry) for the entries
// that are not null, each wrapped by the flag rule.
template <typename Setting, typename MakeRow>
web::json::value EncodeCloudRows(bool wrapEdited, bool isCreated, const std::vector<tesk::OwnerPtr<Setting>>& entries,
                                 const wchar_t* function, const wchar_t* nullEntryWarning, MakeRow makeRow) {
    const bool wrap = wrapEdited && !isCreated;
    web::json::value rows = web::json::value::array();
    std::size_t next = 0;
    for (const auto& entry : entries) {
        if (!entry) {
            TESK_DEBUG_WARN(function, nullEntryWarning, kCloudWarnAuthor, L"2020-12-24");
            continue;
        }
        web::json::value row = makeRow(*entry);
        rows[next++] = wrap ? IdDataWrapper(entry->GetId(), row) : std::move(row);
    }
    web::json::value result = web::json::value::object();
    result["rows"] = std::move(rows);
    return result;
}

}  // namespace duvo
