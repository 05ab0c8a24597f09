/*
 * Runs a service process for each test, points the client at it and sends it requests. SetUp fixes
 * the process-wide state of user, environment and version before StartService launches the process
 * and hands its address to the client; TearDown undoes the configuration and then stops the
 * process. Requests take two roads to the same service: the list helpers build a body and go
 * through Call() as plain HTTP, while the version and change data helpers use the client's single
 * instance. The free functions build the rows and patches that both kinds of test send.
 */
#include "CloudServiceFixture.h"

#include <cpprest/http_client.h>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "MepProjectSettingHttpUtility.h"

namespace duvo::test {
namespace {

// Widens char by char, which is right for ASCII texts such as the fixture's constants. A character
// of several UTF-8 bytes would become several wide characters.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// Gives an empty text when the answer is no object or has no text under code, so a comparison with
// an expected code fails with a readable message instead of an exception.
std::string ServiceAnswer::Code() const {
    return envelope.is_object() && envelope.has_string_field("code") ? envelope.at("code").as_string() : "";
}

// StartService comes last because it makes the client usable. If it fails fatally, gtest skips the
// test body but still calls TearDown.
void CloudServiceTest::SetUp() {
    DuvoUserSessionUtils::SetSignedInUser(Wide(kServiceUser), Wide(kServiceToken));
    DuvoZalConfigUtil::SetCurrentEnv(L"");
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
    StartService();
}

// The client is unconfigured first, so it never points at a stopped process. The check on
// m_service covers a SetUp that ended before the process object existed.
void CloudServiceTest::TearDown() {
    CollaborationProjectSettingForPS::Unconfigure();
    if (m_service) {
        // Compares with an optional holding 0, so a missing exit code fails just as a non-zero one
        // does.
        EXPECT_EQ(m_service->Stop(), std::optional<int>(0));
    }
}

// On a restart the running process has to end with exit code 0 before emplace() replaces its
// object; otherwise the assertion leaves here and no new one is started.
void CloudServiceTest::StartService(std::vector<std::string> arguments) {
    if (m_service) {
        ASSERT_EQ(m_service->Stop(), std::optional<int>(0));
    }
    m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::move(arguments));
    ASSERT_TRUE(m_service->Start());
    // Comes after Start() and is repeated on every restart, since the new process may answer at
    // another address than the one the client knew.
    CollaborationProjectSettingForPS::Configure({m_service->WideBaseUrl(), 30, Wide(kProject), Wide(kDataset)});
}

// Sends one request with its own HTTP client and blocks until the answer has been read. Refusals
// such as 401 come back in status and do not throw.
ServiceAnswer CloudServiceTest::Call(const std::string& method, const std::string& path,
                                     const std::optional<web::json::value>& body, Credentials credentials) const {
    web::http::client::http_client client(m_service->BaseUrl());
    web::http::http_request request(method);
    request.set_request_uri(path);
    // NoUser still sends the user header, but with an empty value; None leaves out both headers.
    // The service has to refuse either form.
    const std::string user = credentials == Credentials::NoUser ? "" : kServiceUser;
    const std::string token = credentials == Credentials::EmptyToken   ? ""
                              : credentials == Credentials::WrongToken ? "other"
                                                                       : kServiceToken;
    if (credentials != Credentials::None) {
        request.headers().add("x-zal-userid", user);
        request.headers().add("Authorization", token);
    }
    if (body) request.set_body(body->serialize(), "application/json");
    const web::http::http_response response = client.request(request).get();
    ServiceAnswer answer;
    answer.status = response.status_code();
    // The argument true reads the body as JSON whatever content type the answer names. A body that
    // is not JSON makes get() throw.
    answer.envelope = response.extract_json(true).get();
    return answer;
}

namespace {

web::json::value ListBody(const std::vector<web::json::value>& rows) {
    web::json::value body = web::json::value::object();
    body["duvo_version"] = web::json::value::string("2.4.0");
    body["rows"] = web::json::value::array(rows);
    return body;
}

}  // namespace

ServiceAnswer CloudServiceTest::CreateList(const std::string& table, const std::vector<web::json::value>& rows) const {
    return Post(std::string("/api/CreateList/") + kProject + "/" + table, ListBody(rows));
}

ServiceAnswer CloudServiceTest::EditList(const std::string& table, const std::vector<web::json::value>& rows) const {
    std::vector<web::json::value> wrapped;
    // Callers pass bare rows, as for CreateList, and the id and data wrapper that an edit needs is
    // added here.
    for (const auto& row : rows) wrapped.push_back(Wrapped(row));
    return Post(std::string("/api/EditList/") + kProject + "/" + table, ListBody(wrapped));
}

ServiceAnswer CloudServiceTest::RemoveList(const std::string& table, const std::vector<std::string>& ids) const {
    web::json::value body = web::json::value::object();
    body["ids"] = web::json::value::array();
    // Writing at the index equal to the current size appends. The array is created beforehand, so
    // an empty list of ids is still sent as an array.
    for (const auto& id : ids) body["ids"][body["ids"].size()] = web::json::value::string(id);
    return Post(std::string("/api/RemoveList/") + kProject + "/" + table, body);
}

DuvoProjectSettingHttpUtility& CloudServiceTest::Client() {
    return *DuvoProjectSettingHttpUtility::GetInstance();
}

void CloudServiceTest::InitialiseProject() const {
    ASSERT_TRUE(Client().ApplyDefaultProjectSettingTemplate(Wide(kProject)));
}

// The result of GetVersion is ignored on purpose, because a project without a version makes it
// return false while still setting -1.
int CloudServiceTest::CloudVersion() const {
    int version = 0;
    Client().GetVersion(Wide(kProject), version);
    return version;
}

web::json::value CloudServiceTest::ChangeDataSince(int version) const {
    web::json::value data;
    EXPECT_TRUE(Client().GetCloudData(Wide(kProject), version, data));
    return data;
}

// The code is derived from the name, Water giving C-Water, so rows of different names differ in
// both. Equal arguments give equal rows.
web::json::value SystemTypeRow(const std::string& id, const std::string& name) {
    web::json::value row = web::json::value::object();
    row["ID"] = web::json::value::string(id);
    row["systemType"] = web::json::value::string(name);
    row["code"] = web::json::value::string("C-" + name);
    row["description"] = web::json::value::string("");
    row["systemCategory"] = 3;
    row["CreateTime"] = 1700000000;
    row["fittingIds"] = web::json::value::array();
    return row;
}

// Nothing here varies from call to call, so the same arguments give the same row, which a test can
// send again as an unchanged one.
web::json::value SerieRow(const std::string& id, const std::string& name) {
    web::json::value row = web::json::value::object();
    row["ID"] = web::json::value::string(id);
    row["name"] = web::json::value::string(name);
    row["CreateTime"] = 1700000000;
    row["minSize"] = 15.0;
    row["maxSize"] = 300.0;
    row["connective"] = -1;
    return row;
}

web::json::value MaterialNode(const std::string& id, const std::string& group, const std::string& name) {
    web::json::value row = web::json::value::object();
    row["ID"] = web::json::value::string(id);
    row["groupName"] = web::json::value::string(group);
    row["text"] = web::json::value::string(name);
    row["parentID"] = web::json::value::string("");
    row["CreateTime"] = 1700000000;
    row["content"] = web::json::value::object();
    return row;
}

// Takes the wrapper's id from the row's ID; a row without one, such as a file row, makes at()
// throw.
web::json::value Wrapped(const web::json::value& row) {
    web::json::value wrapper = web::json::value::object();
    wrapper["id"] = row.at("ID");
    wrapper["data"] = row;
    return wrapper;
}

web::json::value Patch(int version) {
    web::json::value patch = web::json::value::object();
    patch["duvo_version"] = web::json::value::string("2.4.0");
    patch["version"] = version;
    patch["force"] = 1;
    patch["userID"] = web::json::value::string(kServiceUser);
    // Each list starts as an empty object, not as an array, and is present even if the caller
    // fills only one of them.
    for (const char* list : {"createList", "recoveryList", "editList", "removeList"}) {
        patch[list] = web::json::value::object();
    }
    return patch;
}

// A table that is absent gives no ids, but a missing side throws. File rows have no ID and are
// listed by their fileName instead.
std::vector<std::string> IdsOf(const web::json::value& changeData, const char* side, const char* table) {
    std::vector<std::string> ids;
    const web::json::value& tables = changeData.at(side);
    if (!tables.has_field(table)) return ids;
    for (const auto& row : tables.at(table).as_array()) {
        ids.push_back(row.has_string_field("ID") ? row.at("ID").as_string() : row.at("fileName").as_string());
    }
    return ids;
}

}  // namespace duvo::test
