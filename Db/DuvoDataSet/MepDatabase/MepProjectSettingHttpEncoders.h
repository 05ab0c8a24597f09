#pragma once
// Private to the cloud client's sources: the encoders that turn settings into
// rows of the cloud tables. Brings in the REST library; keep it out of widely
// included headers.
#include <cpprest/json.h>

#include <string>

namespace duvo {

// An edited row as the edit sends carry it: {"id": id, "data": row}, the row unchanged.
web::json::value IdDataWrapper(const std::wstring& id, const web::json::value& row);

}  // namespace duvo
