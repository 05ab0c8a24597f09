#pragma once
// The HTTP endpoints of the local cloud project-settings service. Every answer
// is {"code", "data"}; "10000" is success. Endpoints (path parts percent-decoded):
//   POST /api/GetVersion/{projectId}                      data: version, -1 never initialised
//   POST /api/DownloadVersion/{projectId}/{version}       data: {"add", "del"} since that version
//   GET  /api/workunit/downloadData/{datasetId}           data: [{"dataId", "dataStatus"}]
//   POST /api/workunit/uploadData                         body {"projectId","workunitId","dataIds","dataStatus"}
//   POST /api/useTemplateForDesktop/{templateId}/{projectId}  initialises the project
//   POST /api/ReadProjectToTemplate/{projectId}           data: {"rows": [{"rowKey"}]}; no credentials asked
//   POST /api/CreateList/{projectId}/{table}              body {"duvo_version", "rows"}
//   POST /api/EditList/{projectId}/{table}                body {"duvo_version", "rows": [{"id","data"}]}
//   POST /api/RemoveList/{projectId}/{table}              body {"ids"}
//   POST /api/CreateCombinations/{projectId}/{code}       as CreateList, table "Combination_" + code
//   POST /api/EditCombinations/{projectId}/{code}         as EditList
//   POST /api/RemoveCombinations/{projectId}/{code}       as RemoveList
//   POST /api/UpLoad/{projectId}                          body: the patch; data {"version"}
// Writes answer {"version"}. Refusals come with status 200 and a code of their own:
// "10001" malformed request, "10002" project never initialised, "10003" duplicate
// name within a table, "10004" conflicts with what the service holds, "200100"
// another patch of the project is being applied. Missing credentials: status 401.
#include <cpprest/http_msg.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ChangeSet.h"
#include "CloudStore.h"

namespace duvo::cloud {

struct ServiceOptions {
    // Accepted user id and token pairs; empty: any non-empty pair is accepted.
    std::vector<std::pair<std::string, std::string>> users;
    // While a file exists at this path, a patch waits before it is applied
    // (it makes PATH.held meanwhile); lets tests hold one patch in flight.
    std::string patchGate;
};

class CloudRoutes {
public:
    CloudRoutes(CloudStore& store, ServiceOptions options, ChangeSet templateRows);

    // Answers the request; never throws.
    void Handle(const web::http::http_request& request);

private:
    class BusyMark;

    void Route(const web::http::http_request& request, const std::vector<std::string>& parts);
    bool IsSignedIn(const web::http::http_request& request) const;
    void GetVersion(const web::http::http_request& request, const std::string& project);
    void DownloadVersion(const web::http::http_request& request, const std::string& project,
                         const std::string& version);
    void DownloadWorkUnit(const web::http::http_request& request, const std::string& dataset);
    void UploadWorkUnit(const web::http::http_request& request);
    void UseTemplate(const web::http::http_request& request, const std::string& templateId, const std::string& project);
    void ReadTemplate(const web::http::http_request& request, const std::string& project);
    void ListChange(const web::http::http_request& request, const std::string& project, const TableRule* table,
                    ChangeKind kind);
    void UpLoad(const web::http::http_request& request, const std::string& project);
    void Apply(const web::http::http_request& request, const std::string& project, const ChangeSet& set);
    void WaitAtPatchGate() const;

    CloudStore& m_store;
    ServiceOptions m_options;
    ChangeSet m_templateRows;
    std::mutex m_storeMutex;
    std::mutex m_busyMutex;
    std::set<std::string> m_busyProjects;
};

}  // namespace duvo::cloud
