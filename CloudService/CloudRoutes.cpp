// Request handling of the local cloud service: credentials, routing, bodies and answers.
#include "CloudRoutes.h"

#include <cpprest/uri.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "ChangeData.h"

namespace duvo::cloud {
namespace {

using web::http::http_request;
using web::http::status_code;
using web::http::status_codes;
using web::json::value;

constexpr char kSuccess[] = "10000";
constexpr char kMalformed[] = "10001";
constexpr char kNotInitialised[] = "10002";
constexpr char kDuplicateName[] = "10003";
constexpr char kConflict[] = "10004";
constexpr char kPatchInProgress[] = "200100";
// 64 times 2 to the 20th, or 67,108,864 bytes. ReadBody tests it against both the announced and
// the received size.
constexpr std::size_t kMaxBodyBytes = 64u << 20;
constexpr std::array<const char*, 2> kTemplateIds = {"159254153455992832", "182943227345633280"};

// Sending runs on after this returns. The continuation calls get() to take up a failed send; an
// exception left unobserved in a pplx task would end the process.
void Reply(const http_request& request, status_code status, const std::string& code, value data) {
    value envelope = value::object();
    envelope["code"] = value::string(code);
    envelope["data"] = std::move(data);
    request.reply(status, envelope).then([](pplx::task<void> sent) {
        try {
            sent.get();
        } catch (...) {
            // The sender went away; nothing to tell.
        }
    });
}

void ReplyOk(const http_request& request, value data) {
    Reply(request, status_codes::OK, kSuccess, std::move(data));
}

void Refuse(const http_request& request, const std::string& code, const std::string& reason) {
    Reply(request, status_codes::OK, code, value::string(reason));
}

value VersionData(int version) {
    value data = value::object();
    data["version"] = version;
    return data;
}

// The body as JSON, or nullopt when it is missing, too large or not JSON.
std::optional<value> ReadBody(http_request request) {
    // The announced length turns large bodies away before they are read. It is 0 when the header
    // is missing, as with chunked sending, so the text is measured again once it has arrived.
    if (request.headers().content_length() > kMaxBodyBytes) return std::nullopt;
    try {
        // Passing true reads the text whatever content type the sender declared. The get() blocks
        // this thread until the body is complete, so callers read it before taking the store
        // mutex.
        const std::string text = request.extract_string(true).get();
        if (text.size() > kMaxBodyBytes) return std::nullopt;
        return value::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Digits only, so "-1" and "+3" are refused. At most nine of them give 999999999, which fits an
// int, so stoi cannot overflow.
std::optional<int> ParseVersion(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(text);
}

// The path is split before decoding, so an encoded slash (%2F) inside an id stays in its part
// instead of making a new one.
std::vector<std::string> PathParts(const http_request& request) {
    std::vector<std::string> parts;
    for (const std::string& part : web::uri::split_path(request.relative_uri().path())) {
        parts.push_back(web::uri::decode(part));
    }
    return parts;
}

// Names are matched without regard to case. A missing header and an empty one give the same
// result, and IsSignedIn rejects both.
std::string Header(const http_request& request, const char* name) {
    const auto& headers = request.headers();
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

}  // namespace

// Marks a project as being written for the lifetime of the mark.
class CloudRoutes::BusyMark {
public:
    // insert reports false when the project is already marked, so the second of two overlapping
    // writers gets a mark that is not held. It does not wait; callers must ask Held() before they
    // write.
    BusyMark(CloudRoutes& routes, std::string project) : m_routes(routes), m_project(std::move(project)) {
        std::lock_guard lock(m_routes.m_busyMutex);
        m_held = m_routes.m_busyProjects.insert(m_project).second;
    }
    // Only the holder erases the entry. Otherwise a writer that was turned away would free the
    // project while the first is still at work.
    ~BusyMark() {
        if (!m_held) return;
        std::lock_guard lock(m_routes.m_busyMutex);
        m_routes.m_busyProjects.erase(m_project);
    }
    // A copy would erase the same entry a second time, perhaps after another request had marked
    // the project.
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
    bool Held() const { return m_held; }

private:
    CloudRoutes& m_routes;
    std::string m_project;
    bool m_held = false;
};

// The store is kept by reference and must outlive this object; options and template rows are owned
// here.
CloudRoutes::CloudRoutes(CloudStore& store, ServiceOptions options, ChangeSet templateRows)
    : m_store(store), m_options(std::move(options)), m_templateRows(std::move(templateRows)) {}

// The path is decoded inside the try as well, so a malformed percent sequence is answered with
// status 500 instead of escaping to the listener.
void CloudRoutes::Handle(const http_request& request) {
    try {
        Route(request, PathParts(request));
    } catch (const std::exception& error) {
        Reply(request, status_codes::InternalError, "500", value::string(error.what()));
    }
}

// Both headers must be filled even when no users are configured. The Authorization value is
// compared whole, so a configured token has to include any scheme word the client sends.
bool CloudRoutes::IsSignedIn(const http_request& request) const {
    const std::string user = Header(request, "x-zal-userid");
    const std::string token = Header(request, "Authorization");
    if (user.empty() || token.empty()) return false;
    if (m_options.users.empty()) return true;
    for (const auto& [knownUser, knownToken] : m_options.users) {
        if (knownUser == user && knownToken == token) return true;
    }
    return false;
}

// The checks run in a fixed order: unknown path 404, wrong method 405, missing credentials 401,
// then empty path parts. Only after them is a handler chosen.
void CloudRoutes::Route(const http_request& request, const std::vector<std::string>& parts) {
    const auto is = [&](const char* name, std::size_t partCount) {
        return parts.size() == partCount && parts[0] == "api" && parts[1] == name;
    };
    const bool post = request.method() == web::http::methods::POST;
    const bool get = request.method() == web::http::methods::GET;

    // The client sends this read without any header.
    if (post && is("ReadProjectToTemplate", 3)) return ReadTemplate(request, parts[2]);

    // Each alternative also fixes the number of parts, so once known is true the indexes used
    // below exist.
    const bool known = is("GetVersion", 3) || is("DownloadVersion", 4) || is("useTemplateForDesktop", 4) ||
                       is("CreateList", 4) || is("EditList", 4) || is("RemoveList", 4) || is("CreateCombinations", 4) ||
                       is("EditCombinations", 4) || is("RemoveCombinations", 4) || is("UpLoad", 3) ||
                       (parts.size() == 4 && parts[1] == "workunit" && parts[2] == "downloadData") ||
                       (parts.size() == 3 && parts[1] == "workunit" && parts[2] == "uploadData");
    // The two workunit alternatives above do not look at the first part, so it is tested here. The
    // test of known comes first because parts may be empty.
    if (!known || parts[0] != "api") return Reply(request, status_codes::NotFound, "404", value::null());
    const bool workUnitDownload = parts[1] == "workunit" && parts[2] == "downloadData";
    if (workUnitDownload ? !get : !post) {
        return Reply(request, status_codes::MethodNotAllowed, "405", value::null());
    }
    if (!IsSignedIn(request)) return Reply(request, status_codes::Unauthorized, "401", value::null());
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i].empty()) return Refuse(request, kMalformed, "an empty path part");
    }

    if (parts[1] == "workunit") return workUnitDownload ? DownloadWorkUnit(request, parts[3]) : UploadWorkUnit(request);
    if (is("GetVersion", 3)) return GetVersion(request, parts[2]);
    if (is("UpLoad", 3)) return UpLoad(request, parts[2]);
    if (is("DownloadVersion", 4)) return DownloadVersion(request, parts[2], parts[3]);
    if (is("useTemplateForDesktop", 4)) return UseTemplate(request, parts[2], parts[3]);

    // Six names are left here: Create, Edit or Remove, each with List or Combinations. Combination
    // codes have a lookup of their own, while a list table must also pass IsListTable. A null
    // table is passed on, and ListChange refuses it as malformed.
    const std::string& name = parts[1];
    const bool combination = name.find("Combinations") != std::string::npos;
    const TableRule* table = combination ? FindCombinationTable(parts[3]) : FindTable(parts[3]);
    if (table != nullptr && !combination && !IsListTable(*table)) table = nullptr;
    // rfind with position 0 tests for a prefix. Remove can be the fallback because known has let
    // no other name through.
    const ChangeKind kind = name.rfind("Create", 0) == 0 ? ChangeKind::Create
                            : name.rfind("Edit", 0) == 0 ? ChangeKind::Edit
                                                         : ChangeKind::Remove;
    ListChange(request, parts[2], table, kind);
}

void CloudRoutes::GetVersion(const http_request& request, const std::string& project) {
    std::lock_guard lock(m_storeMutex);
    ReplyOk(request, value::number(m_store.ProjectVersion(project).value_or(-1)));
}

// Version 0 lies below the first version, 1, so live rows then all count as added. A version above
// the current one is refused as a conflict, since the project has no such state to compare with.
void CloudRoutes::DownloadVersion(const http_request& request, const std::string& project,
                                  const std::string& versionText) {
    const std::optional<value> body = ReadBody(request);
    if (!body || !body->is_object() || !body->has_string_field("duvo_version")) {
        return Refuse(request, kMalformed, "the body is not {\"duvo_version\"}");
    }
    const std::optional<int> since = ParseVersion(versionText);
    if (!since) return Refuse(request, kMalformed, "the version is not a count");
    std::lock_guard lock(m_storeMutex);
    const std::optional<int> current = m_store.ProjectVersion(project);
    if (!current) return Refuse(request, kNotInitialised, "the project holds no settings yet");
    if (*since > *current) return Refuse(request, kConflict, "the version is ahead of the project's");
    ReplyOk(request, BuildChangeData(m_store, project, *since));
}

void CloudRoutes::DownloadWorkUnit(const http_request& request, const std::string& dataset) {
    std::lock_guard lock(m_storeMutex);
    value rows = value::array();
    for (const WorkUnitMark& mark : m_store.WorkUnitMarks(dataset)) {
        value row = value::object();
        row["dataId"] = value::string(mark.dataId);
        row["dataStatus"] = mark.status;
        rows[rows.size()] = std::move(row);
    }
    ReplyOk(request, std::move(rows));
}

void CloudRoutes::UploadWorkUnit(const http_request& request) {
    const std::optional<value> body = ReadBody(request);
    // The lambda reads body without testing it, so the condition below must keep its order: first
    // that there is a body, then that it is an object, then its fields.
    const auto nonEmptyText = [&](const char* key) {
        return body->has_string_field(key) && !body->at(key).as_string().empty();
    };
    if (!body || !body->is_object() || !nonEmptyText("projectId") || !nonEmptyText("workunitId") ||
        !body->has_array_field("dataIds") || body->at("dataIds").size() == 0 || !body->has_number_field("dataStatus") ||
        !body->at("dataStatus").is_integer()) {
        return Refuse(request, kMalformed, "the body is not a work-unit upload");
    }
    // All ids are checked before the first write, so one bad id refuses the whole upload.
    for (const value& id : body->at("dataIds").as_array()) {
        if (!id.is_string() || id.as_string().empty()) return Refuse(request, kMalformed, "a data id is not a text");
    }
    // The lock is declared before the transaction and therefore released after it, so the
    // transaction also ends under the lock.
    std::lock_guard lock(m_storeMutex);
    CloudStore::Transaction transaction(m_store);
    for (const value& id : body->at("dataIds").as_array()) {
        m_store.SetWorkUnitMark(body->at("workunitId").as_string(), body->at("projectId").as_string(), id.as_string(),
                                body->at("dataStatus").as_integer());
    }
    transaction.Commit();
    ReplyOk(request, value::object());
}

// The template id is recorded with the project, and ReadTemplate gives it back later; the rows
// written are the same for each accepted id.
void CloudRoutes::UseTemplate(const http_request& request, const std::string& templateId, const std::string& project) {
    if (std::find(kTemplateIds.begin(), kTemplateIds.end(), templateId) == kTemplateIds.end()) {
        return Refuse(request, kMalformed, "no such template");
    }
    int version = 0;
    {
        // This block ends before the answer is sent, which frees the project for the client's next
        // request. For a project that already has settings, the version answered is its current
        // one, not 1.
        BusyMark busy(*this, project);
        if (!busy.Held()) return Refuse(request, kPatchInProgress, "the project is being written");
        std::lock_guard lock(m_storeMutex);
        version = InitialiseProject(m_store, project, templateId, m_templateRows).version;
    }
    ReplyOk(request, VersionData(version));
}

void CloudRoutes::ReadTemplate(const http_request& request, const std::string& project) {
    std::lock_guard lock(m_storeMutex);
    const std::optional<std::string> templateId = m_store.ProjectTemplate(project);
    if (!templateId) return Refuse(request, kNotInitialised, "the project holds no settings yet");
    value row = value::object();
    row["rowKey"] = value::string(*templateId);
    value data = value::object();
    data["rows"] = value::array({row});
    ReplyOk(request, std::move(data));
}

// Reads the body into a change set without a base version, so version conflicts are not checked
// for these requests.
void CloudRoutes::ListChange(const http_request& request, const std::string& project, const TableRule* table,
                             ChangeKind kind) {
    if (table == nullptr) return Refuse(request, kMalformed, "no such table");
    const std::optional<value> body = ReadBody(request);
    if (!body || !body->is_object()) return Refuse(request, kMalformed, "the body is not an object");
    ChangeSet set;
    std::optional<std::string> error;
    if (kind == ChangeKind::Remove) {
        error = body->has_field("ids") ? ReadIdList(*table, body->at("ids"), set) : "the body has no \"ids\"";
    } else if (!body->has_string_field("duvo_version") || !body->has_field("rows")) {
        error = "the body is not {\"duvo_version\", \"rows\"}";
    } else {
        error = ReadRowList(*table, body->at("rows"), kind, set);
    }
    // An empty list is refused here, whereas a patch whose lists are all empty goes through and
    // answers the current version.
    if (!error && set.changes.empty()) error = "nothing to change";
    if (error) return Refuse(request, kMalformed, *error);
    Apply(request, project, set);
}

void CloudRoutes::UpLoad(const http_request& request, const std::string& project) {
    const std::optional<value> body = ReadBody(request);
    if (!body) return Refuse(request, kMalformed, "the body is not JSON");
    ChangeSet set;
    // The sender is taken from the header that IsSignedIn has already checked, so a patch cannot
    // name another user in its body.
    if (auto error = ReadPatch(*body, Header(request, "x-zal-userid"), set)) {
        return Refuse(request, kMalformed, *error);
    }
    Apply(request, project, set);
}

// The busy mark covers one project and turns a second writer away at once; the store mutex covers
// all projects and makes requests wait. The mark is taken first, so a writer of a busy project is
// answered without queueing for the store.
void CloudRoutes::Apply(const http_request& request, const std::string& project, const ChangeSet& set) {
    ApplyResult result;
    {
        BusyMark busy(*this, project);
        if (!busy.Held()) return Refuse(request, kPatchInProgress, "another patch of the project is being applied");
        // Only patches have a base version, so only they wait. The wait comes before the store
        // mutex is taken, which lets reads and writes of other projects go on meanwhile.
        if (set.baseVersion) WaitAtPatchGate();
        std::lock_guard lock(m_storeMutex);
        result = ApplyChangeSet(m_store, project, set);
    }
    // The mark is gone before the answer leaves, so the sender's next request
    // never finds its own write still in progress.
    switch (result.outcome) {
        case ApplyOutcome::Applied:
            return ReplyOk(request, VersionData(result.version));
        case ApplyOutcome::NotInitialised:
            return Refuse(request, kNotInitialised, result.reason);
        case ApplyOutcome::DuplicateName:
            return Refuse(request, kDuplicateName, result.reason);
        case ApplyOutcome::Conflict:
            return Refuse(request, kConflict, result.reason);
    }
}

void CloudRoutes::WaitAtPatchGate() const {
    namespace fs = std::filesystem;
    if (m_options.patchGate.empty() || !fs::exists(m_options.patchGate)) return;
    const std::string held = m_options.patchGate + ".held";
    // The temporary stream closes at the end of this statement, so the file is there before the
    // wait begins and shows that a patch has arrived.
    std::ofstream(held).put('1');
    // After two minutes the patch goes on even if the gate file still exists, so a forgotten file
    // delays it but does not block it for good. The steady clock keeps the limit free of changes
    // to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (fs::exists(m_options.patchGate) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // With an error code, a failed removal is ignored; the throwing form would end the request
    // with status 500 before the patch is applied.
    std::error_code ignored;
    fs::remove(held, ignored);
}

}  // namespace duvo::cloud
