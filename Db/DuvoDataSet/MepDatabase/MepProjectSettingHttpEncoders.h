#pragma once
// Private to the cloud client's sources: the encoders that turn settings into
// rows of the cloud tables. Brings in the REST library; keep it out of widely
// included headers.
#include <cpprest/json.h>

#include <string>
#include <vector>

#include "DuvoDataSetForward.h"

namespace duvo {

// An edited row as the edit sends carry it: {"id": id, "data": row}, the row unchanged.
web::json::value IdDataWrapper(const std::wstring& id, const web::json::value& row);

// {"rows": one circuit-template row per entry, in order; null for a null entry}.
// The created form holds bare rows, the edited form each row in its IdDataWrapper.
web::json::value GetCreatedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates);
web::json::value GetEditedCircuitTemplateListJasonValue(
    const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates);

}  // namespace duvo
