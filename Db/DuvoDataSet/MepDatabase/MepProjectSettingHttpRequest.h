#pragma once
// Private to the cloud client's sources: the description of one request for
// DuvoProjectSettingHttpUtility::RunRequest, and the JSON and text helpers
// around it. Brings in the REST library; keep it out of widely included headers.
#include <cpprest/http_client.h>
#include <cpprest/json.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MepProjectSettingHttpUtility.h"

namespace duvo {

inline constexpr wchar_t kCloudSendFailedLog[] = L"发送失败!";
inline constexpr wchar_t kCloudWarnAuthor[] = L"cloud";

enum class CloudHeaders {
    None,             // no header of our own
    Identity,         // "x-zal-userid" and "Authorization"
    IdentityAndJson,  // the same plus "Content-Type: application/json"
};

enum class CloudTimeOut {
    LibraryDefault,
    HostSetting,  // the collaboration settings' seconds; 0 or less keeps the default
};

// What a failed request leaves behind. Reads stay silent; sends log and warn.
struct CloudFailureReport {
    bool warnOnError = false;   // debug warning "<path> 失败" after an error
    bool logOnError = false;    // log line "发送失败!" after an error
    bool logOnRefusal = false;  // log line "发送失败!" when the answer was refused
    // Runs after an error, between the warning and the log line, with the error's text.
    std::function<void(const std::wstring& error)> onError;
    bool warnOnRefusal = false;  // debug warning "<path> 失败" when the answer was refused

    static CloudFailureReport Silent() { return {}; }
    static CloudFailureReport Send() { return {true, true, true, {}}; }
};

// Success: status exactly 200 and "code" the text "10000". A missing or
// non-text "code" throws the JSON library's error.
bool IsCloudSuccess(web::http::status_code status, const web::json::value& envelope);
// The same test on "code" alone.
bool HasCloudSuccessCode(const web::json::value& envelope);

// Judges the answer and takes what the operation needs from it (it may move
// parts out: the answer is dropped afterwards); the JSON library's errors
// thrown here count as request errors.
using CloudAnswerRule = std::function<bool(web::http::status_code status, web::json::value& envelope)>;

struct CloudRequest {
    std::wstring function;  // qualified operation name for debug warnings
    web::http::method method = web::http::methods::POST;
    std::wstring host;                   // base address
    std::wstring path;                   // literal start of the path, e.g. L"/api/EditList"
    std::vector<std::wstring> segments;  // each appended as one encoded segment; an empty one refuses the request
    std::optional<web::json::value> body;
    CloudHeaders headers = CloudHeaders::IdentityAndJson;
    CloudTimeOut timeOut = CloudTimeOut::LibraryDefault;
    CloudAnswerRule accept = IsCloudSuccess;
    CloudFailureReport report;
};

// A send of one cloud table: POST path/projectId/tableName with the body, the
// identity headers and JSON, warning and logging as every send does.
CloudRequest CloudTableSend(const wchar_t* function, const std::wstring& host, const wchar_t* path,
                            const std::wstring& projectId, const std::wstring& tableName, web::json::value body);
// The body of a created or edited list: {"duvo_version", "rows"}, "rows" copied
// from the encoder's answer (null when it has none).
web::json::value CloudRowListBody(const web::json::value& rows);

// The path with its segments as plain text, for messages.
std::wstring CloudDisplayPath(const CloudRequest& request);
// The path with every segment percent-encoded (UTF-8), "/" included.
std::string CloudRequestTarget(const CloudRequest& request);
std::string EncodePathSegment(const std::wstring& segment);

web::http::client::http_client_config MakeCloudClientConfig(CloudTimeOut mode, int hostSeconds);

// Wide text to and from JSON strings (UTF-8 inside the JSON library).
web::json::value JsonText(const std::wstring& text);
web::json::value JsonTextArray(const std::vector<std::wstring>& texts);
// Throws the JSON library's error when the value is not a string.
std::wstring JsonToWide(const web::json::value& value);

}  // namespace duvo
