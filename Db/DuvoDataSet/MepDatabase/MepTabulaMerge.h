#pragma once
// Private to the synchronisation half of the record store (and its tests): the
// merge of cloud changes with waiting local changes on temporary copies of the
// settings file and its change-status log. The cloud wins every conflict; a
// local object whose name clashes with a cloud object gets a numbered name.
#include <cpprest/json.h>

#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "Tabula.h"

namespace duvo {

using SettingIdList = std::vector<std::wstring>;
// ConfigTree group name to the ids of one kind of change in that group.
using ConfigTreeIdMap = std::map<std::wstring, SettingIdList>;

// --- cloud change data ---------------------------------------------------------

enum class CloudChangeFetch {
    Failed,      // no usable change data; the user was told
    NoChange,    // "add" and "del" both without any table
    HasChanges,  // at least one table in "add" or "del"
};

// The change data of the project since fromVersion, split into its "add" and
// "del" objects. A failed request, or data that is not an object with "add"
// and "del" objects, posts "获取云端数据失败！" and answers Failed.
CloudChangeFetch FetchCloudChangeData(const std::wstring& projectId, int fromVersion, web::json::value& addObject,
                                      web::json::value& delObject);
// True when FetchCloudChangeData found changes.
bool GetCloudChangeData(std::wstring projectId, int fromVersion, web::json::value& addObject,
                        web::json::value& delObject);

// --- apply steps of one table or group ----------------------------------------
// Every deletion of the table or group before every addition, so that an object
// edited in the cloud is written again from its new row. False when a row or
// node could not be applied, the connection is null, or the data is not of the
// expected shape; what was applied before stays in the (temporary) file.

bool DownloadOneTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                          const char* tpdClassId, const std::wstring& tableName, int mepType, int discipline);
bool DownloadPipeSizeTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                               const std::wstring& groupName, int discipline);
bool DownloadSizeTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                           const std::wstring& groupName, const char* tpdClassId);

// --- the temporary copies -------------------------------------------------------

// The four files of one merge, named after the settings file:
// plan.set, plan_Status.set, plan_temp.set, plan_Status_temp.set.
struct TemporaryZsetFiles {
    std::wstring dataPath;
    std::wstring statusPath;
    std::wstring tempPath;
    std::wstring statusTempPath;

    static TemporaryZsetFiles For(const std::wstring& dataPath);
};

}  // namespace duvo
