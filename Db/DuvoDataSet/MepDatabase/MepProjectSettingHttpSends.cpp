// The client's table change sends: created, edited and removed rows of one
// cloud table, and the status of data ids of one work unit.
#include "MepProjectSettingHttpEncoders.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"

#include <utility>

namespace duvo {
// Row lists, removed ids and work-unit statuses become JSON bodies here and go out through
// RunRequest. Created and edited rows share this body builder, which takes only "rows" from what
// it is given and adds the client's version; together with removals they also share
// CloudTableSend, which fixes the address form and the failure report. The status update builds
// its own request, because its ids travel in the body. Arguments turned down by a method's own
// checks return false before any request exists, so they leave no warning or log line.
web::json::value CloudRowListBody(const web::json::value& rows) {
    web::json::value body = web::json::value::object();
    body["duvo_version"] = JsonText(DuvoProjectSettingHttpUtility::GetClientProductVersion());
    // The tests come before at() because it throws on a missing field, and this runs outside
    // RunRequest's try block, so the exception would reach the caller.
    body["rows"] = rows.is_object() && rows.has_field("rows") ? rows.at("rows") : web::json::value::null();
    return body;
}

// Method, headers and accept rule stay at the CloudRequest defaults, so a table send succeeds only
// on status 200 with the success code.
CloudRequest CloudTableSend(const wchar_t* function, const std::wstring& host, const wchar_t* path,
                            const std::wstring& projectId, const std::wstring& tableName, web::json::value body) {
    CloudRequest request;
    request.function = function;
    request.host = host;
    request.path = path;
    // Kept as separate segments so that each is encoded by itself: a table named "a/b" is sent as
    // "a%2Fb" and cannot add a path level.
    request.segments = {projectId, tableName};
    request.body = std::move(body);
    request.report = CloudFailureReport::Send();
    return request;
}

// The row is copied in unchanged, so a null row yields an object whose "data" is null.
web::json::value IdDataWrapper(const std::wstring& id, const web::json::value& row) {
    web::json::value wrapper = web::json::value::object();
    wrapper["id"] = JsonText(id);
    wrapper["data"] = row;
    return wrapper;
}

// The caller supplies the host, while rows must be the object holding "rows", not the bare array.
bool DuvoProjectSettingHttpUtility::SendCreatedEvent(const std::wstring& host, const std::wstring& projectId,
                                                     const std::wstring& tableName,
                                                     const web::json::value& rows) const {
    // Without a list of rows the service would be told to create nothing.
    if (!rows.is_object() || !rows.has_field("rows") || !rows.at("rows").is_array()) return false;
    // RunRequest would refuse empty segments too; testing here avoids copying the rows into a body
    // first.
    if (projectId.empty() || tableName.empty()) return false;
    return RunRequest(CloudTableSend(L"duvo::DuvoProjectSettingHttpUtility::SendCreatedEvent", host, L"/api/CreateList",
                                     projectId, tableName, CloudRowListBody(rows)));
}

bool DuvoProjectSettingHttpUtility::SendEditedEvent(const std::wstring& host, const std::wstring& projectId,
                                                    const std::wstring& tableName, const web::json::value& rows) const {
    // Only a null value is refused. An object without "rows" passes and is sent with "rows" set to
    // null by CloudRowListBody.
    if (rows.is_null() || projectId.empty() || tableName.empty()) return false;
    return RunRequest(CloudTableSend(L"duvo::DuvoProjectSettingHttpUtility::SendEditedEvent", host, L"/api/EditList",
                                     projectId, tableName, CloudRowListBody(rows)));
}

bool DuvoProjectSettingHttpUtility::SendRemovedDataList(const std::wstring& projectId,
                                                        const std::vector<std::wstring>& ids,
                                                        const std::wstring& tableName) const {
    // An empty id list counts as a failure, not as nothing to do, so callers with no removals
    // should not call this.
    if (ids.empty() || projectId.empty() || tableName.empty()) return false;
    web::json::value body = web::json::value::object();
    body["ids"] = JsonTextArray(ids);
    return RunRequest(CloudTableSend(L"duvo::DuvoProjectSettingHttpUtility::SendRemovedDataList",
                                     GetProjectSettingAPIHost(), L"/api/RemoveList", projectId, tableName,
                                     std::move(body)));
}

bool DuvoProjectSettingHttpUtility::SendUpdateSettingDataInfo(const std::wstring& projectId,
                                                              const std::wstring& workunitId,
                                                              const std::vector<std::wstring>& dataIds,
                                                              int dataStatus) const {
    // The project and work unit are not path segments here, so RunRequest's check for empty
    // segments does not cover them; this line is what stops empty ones.
    if (workunitId.empty() || projectId.empty() || dataIds.empty()) return false;
    web::json::value body = web::json::value::object();
    body["projectId"] = JsonText(projectId);
    body["workunitId"] = JsonText(workunitId);
    body["dataIds"] = JsonTextArray(dataIds);
    body["dataStatus"] = web::json::value::number(dataStatus);

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::SendUpdateSettingDataInfo";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/workunit/uploadData";
    request.body = std::move(body);
    // No log line for this report; a refused or failed one is still told to the developer.
    request.report.warnOnError = true;
    request.report.warnOnRefusal = true;
    return RunRequest(request);
}

}  // namespace duvo
