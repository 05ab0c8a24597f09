// The client's reads: cloud version, change data, work-unit changes and templates.
#include "DuvoUserSessionUtils.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"

namespace duvo {
namespace {

// Each read fills in a CloudRequest and returns RunRequest's verdict. RunRequest blocks until the
// answer is in and calls the accept lambda before it returns, so the caller's output, captured by
// reference, is written during that call. A missing field or wrong JSON type throws inside the
// lambda, and RunRequest turns that into false. No read sets a failure report, so a refused or
// broken answer shows only in the return value and the output.
constexpr wchar_t kTemplateForTest[] = L"159254153455992832";
constexpr wchar_t kTemplateForProduction[] = L"182943227345633280";

// Two exact, case-sensitive names select the production template: "production" and
// "productionstg". Every other value, an empty one included, falls back to the test template.
std::wstring DefaultTemplateId() {
    const std::wstring env = DuvoZalConfigUtil::GetCurrentEnv();
    return env == L"production" || env == L"productionstg" ? kTemplateForProduction : kTemplateForTest;
}

}  // namespace

// An empty projectId leaves version untouched. After that a false return still carries meaning:
// data 7 gives version 7 and true, data -1 gives version -1 and false, and a failed request or
// refused answer leaves the 0 set here.
bool DuvoProjectSettingHttpUtility::GetVersion(const std::wstring& projectId, int& version) const {
    if (projectId.empty()) return false;
    version = 0;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::GetVersion";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/GetVersion";
    request.segments = {projectId};
    // No body is sent, so the default that adds a JSON content type is replaced.
    request.headers = CloudHeaders::Identity;
    request.accept = [&version](web::http::status_code status, const web::json::value& envelope) {
        if (!IsCloudSuccess(status, envelope)) return false;
        version = envelope.at("data").as_integer();
        // -1: the cloud holds no settings for the project yet; the caller tells it apart by the value.
        return version != -1;
    };
    return RunRequest(request);
}

// On a failed request data keeps its old content, but an answer whose "data" is null overwrites it
// with null and returns false. Callers should therefore go by the return value, not by data.
bool DuvoProjectSettingHttpUtility::GetCloudData(const std::wstring& projectId, int localVersion,
                                                 web::json::value& data) const {
    if (projectId.empty()) return false;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::GetCloudData";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/DownloadVersion";
    // The order is part of the address: project P at local version 5 asks for
    // /api/DownloadVersion/P/5.
    request.segments = {projectId, Int64ToWString(localVersion)};
    request.timeOut = CloudTimeOut::HostSetting;
    web::json::value body = web::json::value::object();
    body["duvo_version"] = JsonText(GetClientProductVersion());
    request.body = body;
    // The change data is the largest answer there is: it is moved out, not copied.
    request.accept = [&data](web::http::status_code status, web::json::value& envelope) {
        if (!IsCloudSuccess(status, envelope)) return false;
        data = std::move(envelope.at("data"));
        return !data.is_null();
    };
    return RunRequest(request);
}

bool DuvoProjectSettingHttpUtility::GetCloudSystemChangeData(const std::wstring& datasetId,
                                                             web::json::value& data) const {
    if (datasetId.empty()) return false;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::GetCloudSystemChangeData";
    // CloudRequest defaults to POST, so this GET has to be set explicitly.
    request.method = web::http::methods::GET;
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/workunit/downloadData";
    request.segments = {datasetId};
    request.timeOut = CloudTimeOut::HostSetting;
    request.accept = [&data](web::http::status_code status, const web::json::value& envelope) {
        if (!IsCloudSuccess(status, envelope)) return false;
        // The envelope is const here, so the document is copied, unlike the move in GetCloudData.
        data = envelope.at("data");
        return !data.is_null();
    };
    return RunRequest(request);
}

bool DuvoProjectSettingHttpUtility::ApplyDefaultProjectSettingTemplate(const std::wstring& projectId) const {
    if (projectId.empty()) return false;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::ApplyDefaultProjectSettingTemplate";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/useTemplateForDesktop";
    // Segments are positional: the template comes first, then the project that receives it.
    request.segments = {DefaultTemplateId(), projectId};
    request.timeOut = CloudTimeOut::HostSetting;
    request.accept = [](web::http::status_code status, const web::json::value& envelope) {
        // Success needs a non-null "data" as well as the success code; the content itself is not
        // handed on.
        return IsCloudSuccess(status, envelope) && !envelope.at("data").is_null();
    };
    return RunRequest(request);
}

bool DuvoProjectSettingHttpUtility::GetProjectTemplateRowKey(const std::wstring& projectId,
                                                             std::wstring& rowKey) const {
    // Cleared before the check, so a false return always comes with an empty rowKey.
    rowKey.clear();
    if (projectId.empty()) return false;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::GetProjectTemplateRowKey";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/ReadProjectToTemplate";
    request.segments = {projectId};
    // Without identity headers RunRequest also skips its line-break check on the credentials.
    request.headers = CloudHeaders::None;
    // The service answers this read with a success envelope whatever its status.
    request.accept = [&rowKey](web::http::status_code, const web::json::value& envelope) {
        if (!HasCloudSuccessCode(envelope)) return false;
        const web::json::array& rows = envelope.at("data").at("rows").as_array();
        if (rows.size() == 0) return false;
        // Only the first row counts; further rows are ignored, and an empty key is reported as a
        // failure.
        rowKey = JsonToWide(rows.at(0).at("rowKey"));
        return !rowKey.empty();
    };
    return RunRequest(request);
}

}  // namespace duvo
