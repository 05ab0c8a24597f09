#pragma once
// The client of the cloud project-settings service. This header stays free of
// the REST library: JSON values and requests appear only as forward-declared
// types; the client's own sources complete them via MepProjectSettingHttpRequest.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace web::json {
class value;
}
namespace web::http {
class http_request;
}

namespace duvo {

struct CloudRequest;

class DuvoProjectSettingHttpUtility {
public:
    // The process-wide client; every call first takes the host's signed-in user.
    static DuvoProjectSettingHttpUtility* GetInstance();

    void RefreshUserInfo();
    std::wstring GetUserId() const;
    static std::wstring GetClientProductVersion();

    void AddRequestHeader(const std::shared_ptr<web::http::http_request>& request, bool withContentType) const;
    std::wstring GetProjectSettingAPIHost() const;
    // Seconds, as the host's collaboration settings give it.
    int GetRequestTimeOut() const;

    // Reads. A cloud version of -1 means the cloud holds no settings for the project yet.
    bool GetVersion(const std::wstring& projectId, int& version) const;
    bool GetCloudData(const std::wstring& projectId, int localVersion, web::json::value& data) const;
    bool GetCloudSystemChangeData(const std::wstring& datasetId, web::json::value& data) const;
    bool ApplyDefaultProjectSettingTemplate(const std::wstring& projectId) const;
    bool GetProjectTemplateRowKey(const std::wstring& projectId, std::wstring& rowKey) const;

    // Sends of one cloud table. rows is an encoder's answer: an object whose
    // member "rows" holds the table's rows (edited rows wrapped as IdDataWrapper).
    // Each answers true only when the service accepted the request.
    bool SendCreatedEvent(const std::wstring& host, const std::wstring& projectId, const std::wstring& tableName,
                          const web::json::value& rows) const;
    bool SendEditedEvent(const std::wstring& host, const std::wstring& projectId, const std::wstring& tableName,
                         const web::json::value& rows) const;
    bool SendRemovedDataList(const std::wstring& projectId, const std::vector<std::wstring>& ids,
                             const std::wstring& tableName) const;
    // Reports the status of the given data ids for one work unit (the working dataset).
    bool SendUpdateSettingDataInfo(const std::wstring& projectId, const std::wstring& workunitId,
                                   const std::vector<std::wstring>& dataIds, int dataStatus) const;

    // Cloud table names.
    std::wstring GetPipeSystemTypeTableName() const;
    std::wstring GetHVACPipeSystemTypeTableName() const;
    std::wstring GetDuctSystemTypeTableName() const;
    std::wstring GetElectricalSystemTypeTableName() const;
    std::wstring GetPipeTypeTableName() const;
    std::wstring GetHVACPipeTypeTableName() const;
    std::wstring GetDuctTypeTableName() const;
    std::wstring GetCableTrayFittingsTypeTableName() const;
    std::wstring GetConduitFittingsTypeTableName() const;
    std::wstring GetConfigTreeTableName() const;
    std::wstring GetCircuitTemplateTableName() const;

    // The one request procedure behind every operation of the client; never throws.
    bool RunRequest(const CloudRequest& request) const;

private:
    bool CredentialsFitInHeaders() const;

    std::wstring m_userId;
    std::wstring m_userToken;
};

// Decimal text, no grouping whatever the global locale.
std::wstring Int64ToWString(std::int64_t value);

}  // namespace duvo
