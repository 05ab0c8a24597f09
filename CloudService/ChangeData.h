#pragma once
// The change data of a project since a version: {"add": {table: [rows]},
// "del": {table: [rows]}}. "add" holds the current row of every row created or
// edited since; "del" the row as it stood at that version for every row edited
// or removed since (and the last row of one created and removed since), each
// with "version", the version that row was written at. When "del" holds
// anything it also holds "ConfigTree", empty when no node changed.
#include <cpprest/json.h>

#include <string>

#include "CloudStore.h"

namespace duvo::cloud {

web::json::value BuildChangeData(CloudStore& store, const std::string& project, int sinceVersion);

}  // namespace duvo::cloud
