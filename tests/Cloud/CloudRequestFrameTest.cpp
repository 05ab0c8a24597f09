// The shared request procedure: success rule, headers, credentials, failures.
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>

#include "CloudTestFixture.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using namespace std::chrono_literals;

// Runs the cloud client against a scripted server and checks which answers count as success, what
// goes out on the wire and what a failure leaves behind. A test queues answers on m_server, calls
// through Client(), then reads the requests back from m_server and the warnings and log lines from
// m_recording. Both keep collecting during a test, so loops that look at one case at a time clear
// them first. Configure and SetSignedInUser change what later Client() calls use, so their place
// among the calls matters. The last tests call free helper functions directly and need no server.
struct EnvelopeCase {
    const char* name;
    ScriptedResponse response;
    bool succeeds;
    bool errorPath;  // the send warns "<path> 失败" besides logging
};

// Success needs status 200, a JSON content type and the text code "10000" all at once; the data
// member may be anything or absent. Failures fall into two kinds. A readable envelope that says
// no, such as "status 500 json", only writes the log line. An answer that can't be read as an
// envelope, such as "status 500 html" or a numeric code, also warns with the request path.
TEST_F(CloudClientTest, EnvelopeSuccessRuleAndSendReports) {
    // This good envelope is reused with a wrong status or a wrong content type, so in those rows
    // nothing else can be the cause of the failure.
    const std::string ok = Envelope("10000", "{}");
    const EnvelopeCase cases[] = {
        {"200 json success", ScriptedResponse::Json(ok), true, false},
        {"json with charset", ScriptedResponse::Text("application/json; charset=utf-8", ok), true, false},
        {"data is an array", ScriptedResponse::Json(Envelope("10000", "[1,2]")), true, false},
        {"data is null", ScriptedResponse::Json(Envelope("10000", "null")), true, false},
        {"no data at all", ScriptedResponse::Json(R"({"code":"10000"})"), true, false},
        {"code 10003", ScriptedResponse::Json(Envelope("10003", "{}")), false, false},
        {"code 100000", ScriptedResponse::Json(Envelope("100000", "{}")), false, false},
        {"status 201", ScriptedResponse::Json(ok, 201), false, false},
        {"status 500 json", ScriptedResponse::Json(ok, 500), false, false},
        {"status 500 html", ScriptedResponse::Text("text/html", "<html>oops</html>", 500), false, true},
        {"status 200 html", ScriptedResponse::Text("text/html", "<html></html>"), false, true},
        {"envelope labelled text/plain", ScriptedResponse::Text("text/plain", ok), false, true},
        {"envelope without content type", ScriptedResponse::Text("", ok), false, true},
        {"json content type, broken body", ScriptedResponse::Json("{\"code\":"), false, true},
        {"empty body", ScriptedResponse::Json(""), false, true},
        {"body is an array", ScriptedResponse::Json("[]"), false, true},
        {"code is a number", ScriptedResponse::Json(R"({"code":10000,"data":{}})"), false, true},
        {"code missing", ScriptedResponse::Json(R"({"data":{}})"), false, true},
        {"code is null", ScriptedResponse::Json(R"({"code":null})"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the log line of one failing case would still be there for the next and
        // break the exact counts below.
        m_recording.Clear();
        m_server.Enqueue(c.response);
        // The listed parts are appended to the path in order, which gives the
        // "/api/EditList/proj-1/PipeType" expected in the warning.
        CloudRequest request = SendRequest(L"/api/EditList", {L"proj-1", L"PipeType"});
        EXPECT_EQ(Client().RunRequest(request), c.succeeds);
        const auto logs = m_recording.LogLines();
        if (c.succeeds) {
            EXPECT_TRUE(logs.empty());
            EXPECT_TRUE(m_recording.Warnings().empty());
            continue;
        }
        // ASSERT rather than EXPECT, because logs[0] must not be read from an empty list. A
        // mismatch here ends the whole test, not just this case.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0], L"发送失败!");
        const auto warnings = m_recording.Warnings();
        if (c.errorPath) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].message, L"/api/EditList/proj-1/PipeType 失败");
            // The expected name lies in the test namespace, not in the client class: the warning
            // is to name the sender rather than the shared request procedure.
            EXPECT_EQ(warnings[0].function, L"duvo::test::Send");
            EXPECT_EQ(warnings[0].date, L"2020-12-24");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// Covers one failure of each kind, an unreadable answer and a refused code. The same answers to a
// send would write a log line, so this pins the difference between reads and sends.
TEST_F(CloudClientTest, ReadsStaySilentOnFailure) {
    // Answers are handed out in the order they were queued, one per request, so the first call
    // below gets the HTML page and the second the refusal.
    m_server.Enqueue(ScriptedResponse::Text("text/html", "<html></html>", 500));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10003", "{}")));
    web::json::value data;
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 3, data));
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 3, data));
    EXPECT_TRUE(m_recording.Warnings().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
    EXPECT_TRUE(m_recording.Notifications().empty());
}

// One read together with the request it must produce. The answer plays no part in the verdict, so
// the calls drop their results.
struct HeaderCase {
    const char* name;
    std::function<void(DuvoProjectSettingHttpUtility&)> call;
    const char* method;
    const char* target;
    // Stands for the user id and the Authorization header together: either both are expected or
    // both must be missing.
    bool identity;
    bool contentType;
    const char* body;  // nullptr: not checked as JSON, must be empty
};

// Pins the differences between the reads: one uses GET, GetVersion sends no content type, and
// GetProjectTemplateRowKey sends no credentials at all. Only GetCloudData has a body.
TEST_F(CloudClientTest, EachReadSendsItsMethodPathHeadersAndBody) {
    // This read needs rows in its answer, so it gets one bound to its path. Path answers go before
    // the queue, which means the answer queued for that case in the loop stays unused; as the last
    // row, it disturbs no other.
    m_server.AnswerPath("/api/ReadProjectToTemplate/proj-1",
                        ScriptedResponse::Json(Envelope("10000", R"({"rows":[{"rowKey":"k"}]})")));
    const HeaderCase cases[] = {
        {"GetVersion",
         [](auto& c) {
             int v = 0;
             c.GetVersion(L"proj-1", v);
         },
         "POST", "/api/GetVersion/proj-1", true, false, nullptr},
        {"GetCloudData",
         [](auto& c) {
             web::json::value d;
             c.GetCloudData(L"proj-1", 0, d);
         },
         "POST", "/api/DownloadVersion/proj-1/0", true, true, R"({"duvo_version":"2.4.0"})"},
        {"GetCloudSystemChangeData",
         [](auto& c) {
             web::json::value d;
             c.GetCloudSystemChangeData(L"ds-1", d);
         },
         "GET", "/api/workunit/downloadData/ds-1", true, true, nullptr},
        {"ApplyDefaultProjectSettingTemplate", [](auto& c) { c.ApplyDefaultProjectSettingTemplate(L"proj-1"); }, "POST",
         "/api/useTemplateForDesktop/159254153455992832/proj-1", true, true, nullptr},
        {"GetProjectTemplateRowKey",
         [](auto& c) {
             std::wstring k;
             c.GetProjectTemplateRowKey(L"proj-1", k);
         },
         "POST", "/api/ReadProjectToTemplate/proj-1", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only the request of this case for OnlyRequest to find.
        m_server.ClearRequests();
        // The number 1 serves as a version for GetVersion; for the other reads it merely lets the
        // request finish.
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "1")));
        c.call(Client());
        const RecordedRequest request = OnlyRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        if (c.identity) {
            EXPECT_EQ(request.Header("x-zal-userid"), "user-5d1c");
            EXPECT_EQ(request.Header("Authorization"), "tok-Qx81-secret");
        } else {
            // Header gives a false result for a missing header, so this checks real absence, not
            // an empty value.
            EXPECT_FALSE(request.Header("x-zal-userid"));
            EXPECT_FALSE(request.Header("Authorization"));
        }
        if (c.contentType)
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
        else
            EXPECT_FALSE(request.Header("Content-Type"));
        // Both sides are parsed first, so spacing and member order don't matter. A null
        // expectation means that no body bytes may be sent.
        if (c.body)
            EXPECT_EQ(ParseJson(request.body), ParseJson(c.body));
        else
            EXPECT_EQ(request.body, "");
    }
}

// Unlike the header table, this compares the exact bytes of the body, since parsing both sides
// would hide how the text was encoded.
TEST_F(CloudClientTest, SendCarriesJsonBodyAsUtf8WithJsonContentType) {
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    CloudRequest request = SendRequest(L"/api/RemoveList", {L"proj-1", L"CircuitTemplate"});
    web::json::value body = web::json::value::object();
    body["ids"] = JsonTextArray({L"回路-1", L"b"});
    request.body = body;
    EXPECT_TRUE(Client().RunRequest(request));

    const RecordedRequest sent = OnlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, "{\"ids\":[\"\xE5\x9B\x9E\xE8\xB7\xAF-1\",\"b\"]}");
}

// Covers three situations: a null request gives one warning and no crash, a normal one gets two or
// three headers, and credentials with line breaks get none.
TEST_F(CloudClientTest, AddRequestHeaderSetsIdentityAndOptionallyTheJsonType) {
    Client().AddRequestHeader(nullptr, true);
    ASSERT_EQ(m_recording.Warnings().size(), 1u);
    EXPECT_EQ(m_recording.Warnings()[0].message, L"req为空");
    EXPECT_EQ(m_recording.Warnings()[0].function, L"duvo::DuvoProjectSettingHttpUtility::AddRequestHeader");

    for (const bool withContentType : {true, false}) {
        SCOPED_TRACE(withContentType);
        // A new request for each pass, so that the header count below holds nothing from the pass
        // before.
        auto request = std::make_shared<web::http::http_request>(web::http::methods::POST);
        Client().AddRequestHeader(request, withContentType);
        const web::http::http_headers& headers = request->headers();
        // The exact count shows that nothing is added beyond the two identity headers and, if
        // asked for, the content type.
        EXPECT_EQ(headers.size(), withContentType ? 3u : 2u);
        ASSERT_TRUE(headers.has("x-zal-userid"));
        EXPECT_EQ(headers.find("x-zal-userid")->second, "user-5d1c");
        ASSERT_TRUE(headers.has("Authorization"));
        EXPECT_EQ(headers.find("Authorization")->second, "tok-Qx81-secret");
        EXPECT_EQ(headers.has("Content-Type"), withContentType);
        if (withContentType) {
            EXPECT_EQ(headers.find("Content-Type")->second, "application/json");
        }
    }

    // Credentials that would break the header block add nothing.
    DuvoUserSessionUtils::SetSignedInUser(kUserId, L"tok\r\nX-Injected: 1");
    auto request = std::make_shared<web::http::http_request>(web::http::methods::POST);
    Client().AddRequestHeader(request, true);
    // Zero although the JSON type was asked for too: the headers are added all together or not at
    // all.
    EXPECT_EQ(request->headers().size(), 0u);
    EXPECT_FALSE(m_recording.AnyContains(L"X-Injected"));
}

// An empty token is not treated like a missing user. The request still goes out, with an
// Authorization header whose value is empty.
TEST_F(CloudClientTest, EmptyTokenStillSendsAnAuthorizationHeader) {
    DuvoUserSessionUtils::SetSignedInUser(L"u1", L"");
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "4")));
    int version = 0;
    EXPECT_TRUE(Client().GetVersion(L"proj-1", version));
    EXPECT_EQ(OnlyRequest().Header("Authorization"), "");
}

// The three requests go out as first user, second user and first user again. The last one comes
// from a copy taken before the switch, which must not pick up the new sign-in.
TEST_F(CloudClientTest, CredentialsFollowTheSignedInUser) {
    // An answer bound to a path is not used up, so this one serves all three requests.
    m_server.AnswerPath("/api/GetVersion/proj-1", ScriptedResponse::Json(Envelope("10000", "4")));
    int version = 0;
    ASSERT_TRUE(Client().GetVersion(L"proj-1", version));
    // Must be taken before SetSignedInUser below; a later copy would carry the new user and the
    // final check would fail.
    const DuvoProjectSettingHttpUtility copy = Client();

    DuvoUserSessionUtils::SetSignedInUser(L"other-user", L"other-token");
    ASSERT_TRUE(Client().GetVersion(L"proj-1", version));
    EXPECT_EQ(Client().GetUserId(), L"other-user");
    // A copy keeps what it was given.
    ASSERT_TRUE(copy.GetVersion(L"proj-1", version));

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Header("Authorization"), "tok-Qx81-secret");
    EXPECT_EQ(requests[1].Header("x-zal-userid"), "other-user");
    EXPECT_EQ(requests[1].Header("Authorization"), "other-token");
    EXPECT_EQ(requests[2].Header("x-zal-userid"), "user-5d1c");
}

// A carriage return, a line feed or the pair, in the token or in the user id, stops both a read
// and a send before anything reaches the server.
TEST_F(CloudClientTest, LineBreaksInCredentialsRefuseTheRequest) {
    const std::pair<std::wstring, std::wstring> users[] = {
        {kUserId, L"tok-Qx81-secret\r\nX-Injected: 1"},
        {kUserId, L"tok-Qx81-secret\nX-Injected: 1"},
        {L"user-5d1c\r", kToken},
    };
    for (const auto& [id, token] : users) {
        m_recording.Clear();
        DuvoUserSessionUtils::SetSignedInUser(id, token);
        // Starts at a value other than 0, so the check below proves that a failed GetVersion
        // resets its output.
        int version = 5;
        EXPECT_FALSE(Client().GetVersion(L"proj-1", version));
        EXPECT_EQ(version, 0);
        EXPECT_FALSE(Client().RunRequest(SendRequest(L"/api/EditList", {L"proj-1", L"PipeType"})));
        EXPECT_FALSE(m_recording.Warnings().empty());
        // Looks only for the part before the line break, so a report that cut the token at the
        // break would still be caught.
        EXPECT_FALSE(m_recording.AnyContains(L"tok-Qx81"));
        EXPECT_FALSE(m_recording.AnyContains(L"user-5d1c"));
    }
    // The server is not cleared between users, so this covers all six calls.
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// The reads that carry the host's time-out (one second here) give up on a
// server that answers only after a minute, long before the library's own 30 s.
TEST_F(CloudClientTest, ReadsWithTheHostTimeOutGiveUpInItsTime) {
    Configure(m_server.WideBaseUrl(), 1);
    // Shared by the reads and null from the start; a read that gives up must not store anything in
    // it.
    web::json::value data;
    struct Read {
        const char* name;
        std::function<bool()> call;
    };
    const Read reads[] = {
        {"change data", [&] { return Client().GetCloudData(L"proj-1", 0, data); }},
        {"work units", [&] { return Client().GetCloudSystemChangeData(L"ds-1", data); }},
        {"template", [&] { return Client().ApplyDefaultProjectSettingTemplate(L"proj-1"); }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        // The answer itself would be a success, so the delay is the only thing that can make the
        // call fail.
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "{}")).Delayed(60s));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(read.call());
        // The limit lies between the configured 1 s and the 30 s default. It leaves 19 s of slack
        // for a slow machine, yet a read that fell back to the default would miss it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_TRUE(data.is_null());
    }
}

TEST_F(CloudClientTest, DroppedConnectionFailsAndTheNextRequestWorks) {
    m_server.Enqueue(ScriptedResponse::Dropped());
    web::json::value data;
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 0, data));

    m_server.Enqueue(ScriptedResponse::Dropped());
    EXPECT_FALSE(Client().RunRequest(SendRequest(L"/api/EditList", {L"proj-1", L"DuctType"})));
    // The recording was not cleared after the failed read above, so these exact lists also prove
    // that the read reported nothing.
    EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>{L"/api/EditList/proj-1/DuctType 失败"});
    EXPECT_EQ(m_recording.LogLines(), std::vector<std::wstring>{L"发送失败!"});

    // A dropped connection must not leave the client unusable: the next request has to succeed
    // without any reset.
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "{\"add\":{}}")));
    EXPECT_TRUE(Client().GetCloudData(L"proj-1", 0, data));
}

// An address no request can use: every read fails with one debug warning of
// its own, a send reports it like an error on the way (its one warning and the
// log line), and nothing reaches the server.
TEST_F(CloudClientTest, UnusableAddressFailsWithoutARequestAndWarnsOncePerCall) {
    // The list holds an empty address, text that is no URL, a wrong scheme, a scheme without a
    // host, an address without a scheme, and line breaks inside and at the end.
    const wchar_t* hosts[] = {L"",
                              L"not a url",
                              L"ftp://127.0.0.1/",
                              L"http://",
                              L"127.0.0.1:1",
                              L"http://127.0.0.1:1/\r\nX-Injected: 1",
                              L"http://127.0.0.1:1\n"};
    struct Read {
        const wchar_t* function;
        std::function<bool()> call;
    };
    // The outputs differ on failure: data keeps this text, while version is set from 5 to 0.
    web::json::value data = web::json::value::string("kept");
    int version = 5;
    std::wstring rowKey;
    const Read reads[] = {
        {L"duvo::DuvoProjectSettingHttpUtility::GetVersion", [&] { return Client().GetVersion(L"proj-1", version); }},
        {L"duvo::DuvoProjectSettingHttpUtility::GetCloudData",
         [&] { return Client().GetCloudData(L"proj-1", 0, data); }},
        {L"duvo::DuvoProjectSettingHttpUtility::GetCloudSystemChangeData",
         [&] { return Client().GetCloudSystemChangeData(L"ds-1", data); }},
        {L"duvo::DuvoProjectSettingHttpUtility::ApplyDefaultProjectSettingTemplate",
         [&] { return Client().ApplyDefaultProjectSettingTemplate(L"proj-1"); }},
        {L"duvo::DuvoProjectSettingHttpUtility::GetProjectTemplateRowKey",
         [&] { return Client().GetProjectTemplateRowKey(L"proj-1", rowKey); }},
    };
    for (const wchar_t* host : hosts) {
        SCOPED_TRACE(tesk::StringUtil::ToUtf8(host));
        // The time-out is a usable one, so only the address can be the reason for the failure.
        Configure(host, 5);
        for (const Read& read : reads) {
            SCOPED_TRACE(tesk::StringUtil::ToUtf8(read.function));
            m_recording.Clear();
            EXPECT_FALSE(read.call());
            const auto warnings = m_recording.Warnings();
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].function, read.function);
            // An empty address has a message of its own; the other hosts share the one for an
            // invalid address.
            EXPECT_EQ(warnings[0].message, host[0] ? L"服务器地址无效" : L"服务器地址为空");
            EXPECT_TRUE(m_recording.LogLines().empty());
        }
        EXPECT_EQ(version, 0);
        EXPECT_EQ(data.as_string(), "kept");

        m_recording.Clear();
        CloudRequest send = SendRequest(L"/api/EditList", {L"proj-1", L"PipeType"});
        // A send carries its address in the request itself, so the bad host is set there too and
        // not only in the settings.
        send.host = host;
        EXPECT_FALSE(Client().RunRequest(send));
        EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>{L"/api/EditList/proj-1/PipeType 失败"});
        EXPECT_EQ(m_recording.LogLines(), std::vector<std::wstring>{L"发送失败!"});
    }
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// With no settings the getters fall back to an empty address and 0 seconds, and the reads stop at
// the empty address.
TEST_F(CloudClientTest, WithoutCollaborationSettingsNothingIsSent) {
    CollaborationProjectSettingForPS::Unconfigure();
    EXPECT_EQ(Client().GetProjectSettingAPIHost(), L"");
    EXPECT_EQ(Client().GetRequestTimeOut(), 0);
    int version = 3;
    EXPECT_FALSE(Client().GetVersion(L"proj-1", version));
    EXPECT_EQ(version, 0);
    // The address is read first, so the missing time-out is never asked for.
    web::json::value data;
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 0, data));
    // One warning for each of the four calls above: two getters and two reads. Had GetCloudData
    // gone on to ask for the time-out, there would be a fifth.
    EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>(4, L"CollaborationProjectSettingForPS为空"));
    EXPECT_TRUE(m_recording.LogLines().empty());
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

// The address comes back unchanged, with its port and base path, and the time-out in the same unit
// as configured.
TEST_F(CloudClientTest, SettingsGettersReadTheHost) {
    Configure(L"http://cloud.example:8080/base", 12);
    EXPECT_EQ(Client().GetProjectSettingAPIHost(), L"http://cloud.example:8080/base");
    EXPECT_EQ(Client().GetRequestTimeOut(), 12);
    DuvoVersionUtils::SetProductVersion(L"9.1");
    EXPECT_EQ(DuvoProjectSettingHttpUtility::GetClientProductVersion(), L"9.1");
    EXPECT_TRUE(m_recording.Warnings().empty());
}

// Goes through four failures: a dropped connection, an HTML error page, a refused code and an
// unusable address. Neither the token nor the user id may turn up in a warning, a log line or the
// text given to onError.
TEST_F(CloudClientTest, NoSecretInAnyReport) {
    m_server.Enqueue(ScriptedResponse::Dropped());
    m_server.Enqueue(ScriptedResponse::Text("text/html", "<b>no</b>", 500));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10003", "{}")));
    CloudRequest request = SendRequest(L"/api/EditList", {L"proj-1", L"PipeType"});
    std::wstring errors;
    // The callback writes into errors by reference, so that string has to live as long as the
    // request is being run.
    request.report.onError = [&errors](const std::wstring& error) { errors += error + L"\n"; };
    // The same request object is run again each time and takes the next queued answer.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Client().RunRequest(request));
    Configure(L"nonsense", 5);
    request.host = L"nonsense";
    EXPECT_FALSE(Client().RunRequest(request));

    // These two checks give the ones below their meaning: in an empty recording no secret could
    // ever be found.
    EXPECT_FALSE(m_recording.LogLines().empty());
    EXPECT_FALSE(m_recording.Warnings().empty());
    EXPECT_FALSE(m_recording.AnyContains(kToken));
    EXPECT_FALSE(m_recording.AnyContains(kUserId));
    EXPECT_EQ(errors.find(kToken), std::wstring::npos);
    EXPECT_EQ(errors.find(kUserId), std::wstring::npos);
}

// Checks the test server, whose rules the other tests rely on. Path b gets 9 without taking from
// the queue, so the two calls for a still receive 1 and then 2.
TEST_F(CloudClientTest, ServerAnswersByPathBeforeTheQueue) {
    m_server.AnswerPath("/api/GetVersion/b", ScriptedResponse::Json(Envelope("10000", "9")));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "1")));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "2")));
    int version = 0;
    EXPECT_TRUE(Client().GetVersion(L"a", version));
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(Client().GetVersion(L"b", version));
    EXPECT_EQ(version, 9);
    EXPECT_TRUE(Client().GetVersion(L"a", version));
    EXPECT_EQ(version, 2);
    EXPECT_FALSE(Client().GetVersion(L"a", version));  // nothing scripted: 404
    // The request answered with 404 is counted as well.
    EXPECT_EQ(m_server.RequestCount(), 4u);
}

// Only a positive host setting is used, as whole seconds. Both 0 and -5 leave the 30 s default, so
// neither can turn into an instant or endless time-out.
TEST(CloudClientConfig, HostTimeOutIsSecondsAndNonPositiveKeepsTheDefault) {
    const std::pair<int, std::chrono::seconds> cases[] = {{1, 1s}, {45, 45s}, {0, 30s}, {-5, 30s}};
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(MakeCloudClientConfig(CloudTimeOut::HostSetting, seconds).timeout(), expected) << seconds;
    }
    // In this mode the 7 passed along has no effect.
    EXPECT_EQ(MakeCloudClientConfig(CloudTimeOut::LibraryDefault, 7).timeout(), 30s);
}

// A number format that puts a comma after every three digits, so 1234567 would come out as
// "1,234,567". The grouping string holds the character with value 3, not the digit '3'.
struct Grouping : std::numpunct<wchar_t> {
    std::string do_grouping() const override { return "\3"; }
    wchar_t do_thousands_sep() const override { return L','; }
};

// Runs under a global locale that groups digits, which would show up in text made by a stream
// using it. The limits are included because the smallest value has no positive counterpart in 64
// bits, so negating it first would overflow.
TEST(CloudInt64ToWString, DecimalTextWithoutGrouping) {
    const std::pair<std::int64_t, std::wstring> cases[] = {
        {0, L"0"},
        {-42, L"-42"},
        {1234567, L"1234567"},
        {std::numeric_limits<std::int64_t>::max(), L"9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), L"-9223372036854775808"},
    };
    // The new locale takes ownership of the facet, so it is not deleted here. The call returns the
    // former global locale, which is needed to restore it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    // EXPECT matters here: a failing ASSERT would leave the test before the next line and keep the
    // grouping locale active for later tests.
    for (const auto& [value, text] : cases) EXPECT_EQ(Int64ToWString(value), text);
    std::locale::global(previous);
}

}  // namespace
}  // namespace duvo::test
