#include "MepProjectSettingHttpRequest.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>

#include "CollaborationProjectSettingForPS.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/LogManager.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kErrorDate[] = L"2020-12-24";
constexpr wchar_t kSetupDate[] = L"2021-02-01";

void WriteLog(const std::wstring& text) {
    tesk::LogManager::CreateOrGetForWrite(L"", L"", false)->DumpLine(text, false, false);
}

void WarnFailedPath(const CloudRequest& request) {
    TESK_DEBUG_WARN(request.function, CloudDisplayPath(request) + L" 失败", kCloudWarnAuthor, kErrorDate);
}

void ReportError(const CloudRequest& request, const std::wstring& error) {
    if (request.report.warnOnError) WarnFailedPath(request);
    if (request.report.onError) request.report.onError(error);
    if (request.report.logOnError) WriteLog(kCloudSendFailedLog);
}

// A request that never got on its way ends like one that failed on the way:
// the reads stay silent, the sends warn and log.
bool FailSetup(const CloudRequest& request, const std::wstring& error) {
    ReportError(request, error);
    return false;
}

// An address no request can use fails every call, so reads warn about it too:
// one warning per call, the send's own where it has one, and none of ours when
// the address getter has already warned that the host has no settings.
bool FailAddress(const CloudRequest& request, const std::wstring& error) {
    const bool getterWarned = request.host.empty() && !CollaborationProjectSettingForPS::Instance();
    if (!request.report.warnOnError && !getterWarned) {
        TESK_DEBUG_WARN(request.function, error, kCloudWarnAuthor, kSetupDate);
    }
    return FailSetup(request, error);
}

bool IsControl(wchar_t c) {
    return c < 0x20 || c == 0x7F;
}

// http or https with a host, and nothing that could end a header line.
bool IsUsableServerAddress(const std::wstring& host) {
    if (std::any_of(host.begin(), host.end(), IsControl)) return false;
    try {
        const web::uri uri(tesk::StringUtil::ToUtf8(host));
        std::string scheme = uri.scheme();
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return (scheme == "http" || scheme == "https") && !uri.host().empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool HasLineBreak(const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

}  // namespace

bool IsCloudSuccess(web::http::status_code status, const web::json::value& envelope) {
    if (status != web::http::status_codes::OK) return false;
    return HasCloudSuccessCode(envelope);
}

bool HasCloudSuccessCode(const web::json::value& envelope) {
    return envelope.at("code").as_string() == "10000";
}

std::wstring CloudDisplayPath(const CloudRequest& request) {
    std::wstring path = request.path;
    for (const auto& segment : request.segments) path += L"/" + segment;
    return path;
}

std::string EncodePathSegment(const std::wstring& segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char ch : tesk::StringUtil::ToUtf8(segment)) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string CloudRequestTarget(const CloudRequest& request) {
    std::string target = tesk::StringUtil::ToUtf8(request.path);
    for (const auto& segment : request.segments) {
        target += '/';
        target += EncodePathSegment(segment);
    }
    return target;
}

web::http::client::http_client_config MakeCloudClientConfig(CloudTimeOut mode, int hostSeconds) {
    web::http::client::http_client_config config;
    // The host counts seconds; the library keeps its own default unless given a positive value.
    if (mode == CloudTimeOut::HostSetting && hostSeconds > 0) config.set_timeout(std::chrono::seconds(hostSeconds));
    return config;
}

web::json::value JsonText(const std::wstring& text) {
    return web::json::value::string(tesk::StringUtil::ToUtf8(text));
}

web::json::value JsonTextArray(const std::vector<std::wstring>& texts) {
    web::json::value array = web::json::value::array(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) array[i] = JsonText(texts[i]);
    return array;
}

std::wstring JsonToWide(const web::json::value& value) {
    return tesk::StringUtil::FromUtf8(value.as_string());
}

bool DuvoProjectSettingHttpUtility::CredentialsFitInHeaders() const {
    return !HasLineBreak(m_userId) && !HasLineBreak(m_userToken);
}

bool DuvoProjectSettingHttpUtility::RunRequest(const CloudRequest& request) const {
    // "." and ".." would move the request to another endpoint once a server
    // normalises the path, so they are refused like an empty part.
    for (const auto& segment : request.segments)
        if (segment.empty() || segment == L"." || segment == L"..") return false;
    if (request.host.empty()) return FailAddress(request, L"服务器地址为空");
    if (!IsUsableServerAddress(request.host)) return FailAddress(request, L"服务器地址无效");
    // A line break would let the credentials forge further headers.
    if (request.headers != CloudHeaders::None && !CredentialsFitInHeaders()) {
        TESK_DEBUG_WARN(request.function, L"用户信息含有换行符", kCloudWarnAuthor, kSetupDate);
        return FailSetup(request, L"用户信息含有换行符");
    }

    std::unique_ptr<web::http::client::http_client> client;
    std::shared_ptr<web::http::http_request> httpRequest;
    try {
        const int hostSeconds = request.timeOut == CloudTimeOut::HostSetting ? GetRequestTimeOut() : 0;
        client = std::make_unique<web::http::client::http_client>(web::uri(tesk::StringUtil::ToUtf8(request.host)),
                                                                  MakeCloudClientConfig(request.timeOut, hostSeconds));
        httpRequest = std::make_shared<web::http::http_request>(request.method);
    } catch (const std::exception&) {
        return FailAddress(request, L"服务器地址无效");
    } catch (...) {
        return FailAddress(request, L"服务器地址无效");
    }
    if (!httpRequest) {
        TESK_DEBUG_WARN(request.function, L"req为空", kCloudWarnAuthor, kSetupDate);
        return false;
    }
    if (request.headers != CloudHeaders::None)
        AddRequestHeader(httpRequest, request.headers == CloudHeaders::IdentityAndJson);

    try {
        httpRequest->set_request_uri(web::uri(CloudRequestTarget(request)));
        // The "Content-Type" header set above wins over the type given with the text.
        if (request.body) httpRequest->set_body(request.body->serialize(), "application/json");
        web::http::http_response response = client->request(*httpRequest).get();
        // Read the body before the status: an answer that is not JSON is an error whatever its status.
        // Parsed in place once the body is in: the task form of extract_json
        // hands the document out as copies, which for change data is a multiple
        // of the largest thing a download holds. The same content-type rules apply.
        response.content_ready().get();
        web::json::value envelope = response._get_impl()->_extract_json(false);
        if (!envelope.is_object()) {
            ReportError(request, L"应答不是JSON对象");
            return false;
        }
        if (!request.accept(response.status_code(), envelope)) {
            if (request.report.warnOnRefusal) WarnFailedPath(request);
            if (request.report.logOnRefusal) WriteLog(kCloudSendFailedLog);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        const std::string what = e.what();
        ReportError(request, what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what));
    } catch (...) {
        ReportError(request, L"Unknown exception");
    }
    return false;
}

}  // namespace duvo
