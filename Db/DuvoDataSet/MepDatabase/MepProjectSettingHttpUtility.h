#pragma once
// The client of the cloud project-settings service. This header stays free of
// the REST library: JSON values and requests appear only as forward-declared
// types; the client's own sources complete them via MepProjectSettingHttpRequest.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DuvoDataSetForward.h"
#include "tesk/OwnerPtr.h"

namespace web::json {
class value;
}
namespace web::http {
class http_request;
}

namespace duvo {

struct CloudRequest;
struct DuvoCombinedProduct;
class IProjectSettingSystemType;
class IProjectSettingMEPMaterialSerie;
class IProjectSettingMaterial;
class IProjectSettingMEPMaterialSerieGroup;
class IProjectSettingSizeModule;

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

    // Circuit templates of the project's table "CircuitTemplate", as the record
    // store wrote them: created ones as bare rows, edited ones wrapped.
    bool SendCreatedCircuitTemplateList(const std::wstring& projectId,
                                        const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) const;
    bool SendEditedCircuitTemplateList(const std::wstring& projectId,
                                       const std::vector<const IDuvoProjectSettingCircuitTemplate*>& templates) const;
    // Combined products of one combination category, mirrored to the working
    // project at once, outside the change log. An empty list, a code of no
    // combination category or no working project sends nothing and answers false.
    bool SendCreatedCombinationList(std::wstring categoryCode, std::vector<DuvoCombinedProduct> products) const;
    bool SendEditedCombinationList(std::wstring categoryCode, std::vector<DuvoCombinedProduct> products) const;
    bool SendRemovedCombinationList(std::wstring categoryCode, std::vector<std::wstring> ids) const;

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

    // Patch builders: write the rows of changed settings into one list object of
    // the upload patch ("createList", "recoveryList" or "editList"), each table's
    // member replaced by that table's rows. They take the settings over. Null
    // entries and settings the cloud holds no table for are left out after a
    // debug warning; false when the list object cannot take the rows (then the
    // upload must not go ahead). projectId is not used.
    bool SendCreatedOrEditedSystemTypeList(web::json::value& list, const std::wstring& projectId,
                                           std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes,
                                           bool wrapEdited, bool isCreated) const;
    bool SendCreatedOrEditedMEPMaterialSerieList(web::json::value& list, const std::wstring& projectId,
                                                 std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series,
                                                 bool wrapEdited, bool isCreated) const;
    // Configuration-tree builders: append one node per setting to the list's
    // "ConfigTree" array at index, advancing it; the upload keeps one index per
    // list and passes it to size modules, materials and serie groups in that order.
    bool SendCreatedOrEditedSizeModelList(web::json::value& list, int& index, const std::wstring& projectId,
                                          std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules,
                                          bool wrapEdited, bool isCreated) const;
    bool SendCreatedOrEditedMateriaList(web::json::value& list, int& index, const std::wstring& projectId,
                                        std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool wrapEdited,
                                        bool isCreated) const;
    bool SendCreatedOrEditedMaterieSerieGroupList(
        web::json::value& list, int& index, const std::wstring& projectId,
        std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups, bool wrapEdited,
        bool isCreated) const;
    // Removed ids into the patch's "removeList": appended to list[tableName] at
    // index (advancing it), or replacing list[tableName] as a whole. False, and
    // nothing written, for empty ids, project id or table name, or a list object
    // that cannot take them.
    bool SendRemovedDataList(web::json::value& list, int& index, const std::wstring& projectId,
                             const std::vector<std::wstring>& ids, const std::wstring& tableName) const;
    bool SendRemovedDataList(web::json::value& list, const std::wstring& projectId,
                             const std::vector<std::wstring>& ids, const std::wstring& tableName) const;
    // Per-table forms: one created-list (isCreated) or edited-list request per
    // cloud table or configuration-tree group that receives settings, in the
    // kind's send order; edited rows go wrapped when wrapEdited is set. False at
    // the first refused request (the tables after it are not sent) and, before
    // any request, for a null entry. A list with nothing the cloud holds sends
    // nothing and answers true.
    bool SendCreatedOrEditedSystemTypeList(const std::wstring& projectId,
                                           std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes,
                                           bool wrapEdited, bool isCreated) const;
    bool SendCreatedOrEditedMEPMaterialSerieList(const std::wstring& projectId,
                                                 std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series,
                                                 bool wrapEdited, bool isCreated) const;
    bool SendCreatedOrEditedSizeModelList(const std::wstring& projectId,
                                          std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules,
                                          bool wrapEdited, bool isCreated) const;
    bool SendCreatedOrEditedMateriaList(const std::wstring& projectId,
                                        std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool wrapEdited,
                                        bool isCreated) const;
    bool SendCreatedOrEditedMaterieSerieGroupList(
        const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups,
        bool wrapEdited, bool isCreated) const;
    // Uploads the patch. True when the service took it; newVersion then holds the
    // cloud version it answered, or is left as it was when it answered none.
    // Every failure tells the user why through a notification.
    bool SendPatchDataEvent(const std::wstring& projectId, const web::json::value& patch, int& newVersion) const;
    // The same; refused tells a refusal the service answered (the patch was not
    // taken) from a failure that leaves it unknown whether the service took it.
    bool SendPatchDataEvent(const std::wstring& projectId, const web::json::value& patch, int& newVersion,
                            bool& refused) const;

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
