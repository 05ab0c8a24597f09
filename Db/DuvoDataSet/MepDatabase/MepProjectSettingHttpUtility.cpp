/*
 * Supplies the parts from which a request to the cloud project-settings service is built:
 * credentials, headers, host, timeout and table names. GetInstance reads the signed-in user into
 * one shared object, and AddRequestHeader later copies that state into a request, so the refresh
 * has to come first. Host and timeout are not kept here but asked of the host's collaboration
 * settings at each call, with an empty string or 0 as the answer when there is no settings object.
 */
#include "MepProjectSettingHttpUtility.h"

#include <locale>
#include <sstream>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpRequest.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kNoSettings[] = L"CollaborationProjectSettingForPS为空";

}  // namespace

// The object is a function-local static, so the pointer must not be deleted. A pointer kept by a
// caller shows whichever user was read last, not the one signed in when it was obtained.
DuvoProjectSettingHttpUtility* DuvoProjectSettingHttpUtility::GetInstance() {
    static DuvoProjectSettingHttpUtility instance;
    // The host may have signed another user in since the last access.
    instance.RefreshUserInfo();
    return &instance;
}

void DuvoProjectSettingHttpUtility::RefreshUserInfo() {
    m_userId = DuvoUserSessionUtils::GetUserId();
    m_userToken = DuvoUserSessionUtils::GetUserToken();
}

std::wstring DuvoProjectSettingHttpUtility::GetUserId() const {
    return m_userId;
}

std::wstring DuvoProjectSettingHttpUtility::GetClientProductVersion() {
    return DuvoVersionUtils::GetProductVersion();
}

// Both checks run before the first add, so a refused request gets none of these headers. Nothing
// is returned, so a caller cannot tell from the call that the request was left without
// credentials.
void DuvoProjectSettingHttpUtility::AddRequestHeader(const std::shared_ptr<web::http::http_request>& request,
                                                     bool withContentType) const {
    if (!request) {
        TESK_DEBUG_WARN(L"duvo::DuvoProjectSettingHttpUtility::AddRequestHeader", L"req为空", kCloudWarnAuthor,
                        L"2021-02-01");
        return;
    }
    if (!CredentialsFitInHeaders()) {
        TESK_DEBUG_WARN(L"duvo::DuvoProjectSettingHttpUtility::AddRequestHeader", L"用户信息含有换行符",
                        kCloudWarnAuthor, L"2021-02-01");
        return;
    }
    // add joins a second value to an existing header with a comma instead of replacing it, so this
    // should run only once per request.
    web::http::http_headers& headers = request->headers();
    headers.add("x-zal-userid", tesk::StringUtil::ToUtf8(m_userId));
    // The service takes the bare token, no scheme word.
    headers.add("Authorization", tesk::StringUtil::ToUtf8(m_userToken));
    if (withContentType) headers.add("Content-Type", "application/json");
}

std::wstring DuvoProjectSettingHttpUtility::GetProjectSettingAPIHost() const {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(L"duvo::DuvoProjectSettingHttpUtility::GetProjectSettingAPIHost", kNoSettings, kCloudWarnAuthor,
                        L"2020-12-24");
        return {};
    }
    return settings->GetHttpServer();
}

int DuvoProjectSettingHttpUtility::GetRequestTimeOut() const {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(L"duvo::DuvoProjectSettingHttpUtility::GetRequestTimeOut", kNoSettings, kCloudWarnAuthor,
                        L"2020-12-24");
        // Returned when there is no settings object; a caller that passes it on unchecked asks for
        // a timeout of zero seconds.
        return 0;
    }
    return settings->GetRequestTimeOut();
}

std::wstring DuvoProjectSettingHttpUtility::GetPipeSystemTypeTableName() const {
    return CloudSettingTable::PipeSystemType;
}
std::wstring DuvoProjectSettingHttpUtility::GetHVACPipeSystemTypeTableName() const {
    return CloudSettingTable::HVACPipeSystemType;
}
std::wstring DuvoProjectSettingHttpUtility::GetDuctSystemTypeTableName() const {
    return CloudSettingTable::DuctSystemType;
}
std::wstring DuvoProjectSettingHttpUtility::GetElectricalSystemTypeTableName() const {
    return CloudSettingTable::ElectricalSystemType;
}
std::wstring DuvoProjectSettingHttpUtility::GetPipeTypeTableName() const {
    return CloudSettingTable::PipeType;
}
std::wstring DuvoProjectSettingHttpUtility::GetHVACPipeTypeTableName() const {
    return CloudSettingTable::HVACPipeType;
}
std::wstring DuvoProjectSettingHttpUtility::GetDuctTypeTableName() const {
    return CloudSettingTable::DuctType;
}
std::wstring DuvoProjectSettingHttpUtility::GetCableTrayFittingsTypeTableName() const {
    return CloudSettingTable::CableTrayFittingsType;
}
std::wstring DuvoProjectSettingHttpUtility::GetConduitFittingsTypeTableName() const {
    return CloudSettingTable::ConduitFittingsType;
}
std::wstring DuvoProjectSettingHttpUtility::GetConfigTreeTableName() const {
    return CloudSettingTable::ConfigTree;
}
std::wstring DuvoProjectSettingHttpUtility::GetCircuitTemplateTableName() const {
    return CloudSettingTable::CircuitTemplate;
}

std::wstring Int64ToWString(std::int64_t value) {
    std::wostringstream stream;
    // A host locale with digit grouping must not leak into ids and paths.
    stream.imbue(std::locale::classic());
    // With the classic locale 1234567 is written as "1234567"; a grouping locale could give
    // "1,234,567", which would no longer match the id.
    stream << value;
    return stream.str();
}

}  // namespace duvo
