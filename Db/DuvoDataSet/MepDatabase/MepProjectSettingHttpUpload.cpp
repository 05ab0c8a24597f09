// The upload of the change patch, the one request whose answer codes the user is told apart.
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "tesk/LogManager.h"
#include "tesk/NotificationUtils.h"

namespace duvo {
namespace {

constexpr int kFailureNotification = 2;

constexpr wchar_t kNetworkProblem[] = L"修改专业配置增量上传时，网络出现问题！";
constexpr wchar_t kDuplicateNames[] = L"提交失败，项目配置中有重名项，需保证命名唯一后再次提交！";
constexpr wchar_t kUploadInProgress[] = L"提交失败，当前项目有数据正在提交中，请稍后再次提交！";
constexpr wchar_t kServerCouldNotParse[] = L"修改专业配置增量上传失败，服务器解析出现问题！";
constexpr wchar_t kUploadError[] = L"修改专业配置增量上传时，出现异常！";

void NotifyFailure(const wchar_t* text) {
    tesk::NotificationUtils::PostNotification(kFailureNotification, text, {});
}

// The service took the patch: its answer may still lack the new version, which
// then stays as the caller had it rather than turning the accepted upload into a failure.
void TakeNewVersion(const web::json::value& envelope, int& newVersion) {
    if (!envelope.has_field("data")) return;
    const web::json::value& data = envelope.at("data");
    if (!data.is_object() || !data.has_field("version")) return;
    const web::json::value& version = data.at("version");
    if (version.is_integer() && version.as_number().is_int32()) newVersion = version.as_number().to_int32();
}

bool JudgeUploadAnswer(web::http::status_code status, const web::json::value& envelope, int& newVersion,
                       bool& refused) {
    if (status != web::http::status_codes::OK) {
        NotifyFailure(kNetworkProblem);
        return false;
    }
    // A missing or non-text "code" throws: that is the error path, not a refusal.
    const std::string code = envelope.at("code").as_string();
    if (code == "10000") {
        TakeNewVersion(envelope, newVersion);
        return true;
    }
    refused = true;
    if (code == "10003") {
        NotifyFailure(kDuplicateNames);
    } else if (code == "200100") {
        NotifyFailure(kUploadInProgress);
    } else {
        NotifyFailure(kServerCouldNotParse);
    }
    return false;
}

}  // namespace

bool DuvoProjectSettingHttpUtility::SendPatchDataEvent(const std::wstring& projectId, const web::json::value& patch,
                                                       int& newVersion) const {
    bool refused = false;
    return SendPatchDataEvent(projectId, patch, newVersion, refused);
}

bool DuvoProjectSettingHttpUtility::SendPatchDataEvent(const std::wstring& projectId, const web::json::value& patch,
                                                       int& newVersion, bool& refused) const {
    refused = false;
    if (patch.is_null() || projectId.empty()) return false;

    CloudRequest request;
    request.function = L"duvo::DuvoProjectSettingHttpUtility::SendPatchDataEvent";
    request.host = GetProjectSettingAPIHost();
    request.path = L"/api/UpLoad";
    request.segments = {projectId};
    request.body = patch;
    request.accept = [&newVersion, &refused](web::http::status_code status, const web::json::value& envelope) {
        return JudgeUploadAnswer(status, envelope, newVersion, refused);
    };
    // Refusals are told through their notifications alone; an error is logged with
    // its text, told to the user, then logged as a failed send.
    request.report.logOnError = true;
    request.report.onError = [](const std::wstring& error) {
        tesk::LogManager::CreateOrGetForWrite(L"", L"", false)->DumpLine(error, false, false);
        NotifyFailure(kUploadError);
    };
    return RunRequest(request);
}

}  // namespace duvo
