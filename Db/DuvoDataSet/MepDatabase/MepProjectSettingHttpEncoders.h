#pragma once
// Private to the cloud client's sources: the encoders that turn settings into
// rows of the cloud tables. Brings in the REST library; keep it out of widely
// included headers.
#include <cpprest/json.h>

#include <string>
#include <vector>

#include "DuvoDataSetForward.h"
#include "DuvoCombinedProduct.h"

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

}  // namespace duvo
