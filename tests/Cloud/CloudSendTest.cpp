// The table change sends and the work-unit report against the loopback service.
#include <functional>
#include <string>
#include <vector>

#include "CloudTestFixture.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo::test {
namespace {

using Send = std::function<bool(DuvoProjectSettingHttpUtility&)>;

// Drives the sends that change cloud tables, and the work-unit report, against a scripted server.
// One table of sends serves two tests: the first checks the request each one posts, the second
// runs each against a list of failures and checks its reports. The remaining tests cover arguments
// refused before any request, the encoding of path parts, missing settings and the wrapper put
// around edited rows. Sends are held as functions that take the client, so a loop can treat them
// alike despite their different parameters.
web::json::value RowsOf(const std::string& rowsJson) {
    return ParseJson("{\"rows\":" + rowsJson + "}");
}

// One send with the request it must post and the reports it must leave on failure.
struct SendCase {
    const char* name;
    Send send;
    const char* target;
    const char* body;
    const wchar_t* failedPath;  // the text of the warning after an error
    bool logs;                  // a failure writes "发送失败!"
};

// The table is built on the first call and then shared by the tests. Its entries ask the client
// for the address when they run; an address stored in the table would be that of whichever test
// built it. The rows also show that a null among created rows is sent as it is, and that an edited
// value without rows goes out with "rows" set to null.
const std::vector<SendCase>& SendCases() {
    static const std::vector<SendCase> cases = {
        {"created rows",
         [](auto& c) {
             return c.SendCreatedEvent(c.GetProjectSettingAPIHost(), L"proj-1", L"PipeType",
                                       RowsOf(R"([{"ID":"a","name":"钢管"},null])"));
         },
         "/api/CreateList/proj-1/PipeType", R"({"duvo_version":"2.4.0","rows":[{"ID":"a","name":"钢管"},null]})",
         L"/api/CreateList/proj-1/PipeType 失败", true},
        {"edited rows",
         [](auto& c) {
             return c.SendEditedEvent(c.GetProjectSettingAPIHost(), L"proj-1", L"CircuitTemplate",
                                      RowsOf(R"([{"data":{"ID":"t1"},"id":"t1"}])"));
         },
         "/api/EditList/proj-1/CircuitTemplate", R"({"duvo_version":"2.4.0","rows":[{"data":{"ID":"t1"},"id":"t1"}]})",
         L"/api/EditList/proj-1/CircuitTemplate 失败", true},
        {"edited value without rows",
         [](auto& c) {
             return c.SendEditedEvent(c.GetProjectSettingAPIHost(), L"proj-1", L"DuctType", ParseJson("{}"));
         },
         "/api/EditList/proj-1/DuctType", R"({"duvo_version":"2.4.0","rows":null})",
         L"/api/EditList/proj-1/DuctType 失败", true},
        {"removed ids", [](auto& c) { return c.SendRemovedDataList(L"proj-1", {L"回路-1"}, L"CircuitTemplate"); },
         "/api/RemoveList/proj-1/CircuitTemplate", R"({"ids":["回路-1"]})",
         L"/api/RemoveList/proj-1/CircuitTemplate 失败", true},
        {"work-unit report",
         [](auto& c) {
             return c.SendUpdateSettingDataInfo(L"proj-1", L"ds-1", {L"s1", L"s2"}, 1);
         },
         "/api/workunit/uploadData",
         R"({"dataIds":["s1","s2"],"dataStatus":1,"projectId":"proj-1","workunitId":"ds-1"})",
         L"/api/workunit/uploadData 失败", false},
    };
    return cases;
}

TEST_F(CloudClientTest, EachSendPostsItsPathHeadersAndBody) {
    for (const auto& c : SendCases()) {
        SCOPED_TRACE(c.name);
        // Requests and reports of the previous send must go, as the checks below expect a single
        // request and no reports.
        m_server.ClearRequests();
        m_recording.Clear();
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
        EXPECT_TRUE(c.send(Client()));

        const RecordedRequest sent = OnlyRequest();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.target);
        EXPECT_EQ(sent.Header("x-zal-userid"), "user-5d1c");
        EXPECT_EQ(sent.Header("Authorization"), "tok-Qx81-secret");
        EXPECT_EQ(sent.Header("Content-Type"), "application/json");
        // Compares parsed values, so member order and spacing in the sent text are free.
        EXPECT_EQ(ParseJson(sent.body), ParseJson(c.body));
        EXPECT_TRUE(m_recording.Warnings().empty());
        EXPECT_TRUE(m_recording.LogLines().empty());
    }
}

// Crosses five sends with five failures. A refusal is an envelope that can be read but doesn't
// mean success; an error is a lost connection or an answer that is no valid envelope. The return
// value is false for both, and only the reports differ.
TEST_F(CloudClientTest, EverySendFailureAnswersFalseAndReportsAsItsKindDoes) {
    struct Failure {
        const char* name;
        ScriptedResponse response;
        bool error;  // taken as an error on the way, not as a refusal
    };
    const Failure failures[] = {
        {"refused code", ScriptedResponse::Json(Envelope("10003", "{}")), false},
        {"status 500 json", ScriptedResponse::Json(Envelope("10000", "{}"), 500), false},
        {"status 500 html", ScriptedResponse::Text("text/html", "<html></html>", 500), true},
        {"code is a number", ScriptedResponse::Json(R"({"code":10000})"), true},
        {"dropped connection", ScriptedResponse::Dropped(), true},
    };
    for (const auto& c : SendCases()) {
        for (const auto& f : failures) {
            // Both names are needed to tell which of the 25 combinations failed.
            SCOPED_TRACE(std::string(c.name) + " / " + f.name);
            m_recording.Clear();
            m_server.Enqueue(f.response);
            EXPECT_FALSE(c.send(Client()));

            // The create, edit and remove sends warn only after an error; the
            // work-unit report, which writes no log line, warns after a refusal too.
            const bool warns = f.error || !c.logs;
            // For "refused code", a created-rows send has error false and logs true, so no warning
            // is expected; the work-unit report has logs false, so its path warning is. After a
            // dropped connection both warn.
            EXPECT_EQ(m_recording.WarningMessages(),
                      warns ? std::vector<std::wstring>{c.failedPath} : std::vector<std::wstring>{});
            EXPECT_EQ(m_recording.LogLines(),
                      c.logs ? std::vector<std::wstring>{L"发送失败!"} : std::vector<std::wstring>{});
            EXPECT_TRUE(m_recording.Notifications().empty());
            EXPECT_FALSE(m_recording.AnyContains(kToken));
        }
    }
}

// Bad arguments are turned down before a request is made and, unlike a failed send, without any
// warning or log line. Creating needs an object with a "rows" array, while editing is listed here
// only with a null value, since it accepts an object without rows.
TEST_F(CloudClientTest, RefusedArgumentsSendNothing) {
    const std::wstring host = m_server.WideBaseUrl();
    // Well-formed though empty, so in the cases without a project or table only the missing name
    // can be the cause.
    const web::json::value rows = RowsOf("[]");
    // The lambdas refer to host and rows instead of copying them, so both must be declared before
    // this array and outlive it.
    const std::pair<const char*, Send> cases[] = {
        {"created: null rows", [&](auto& c) { return c.SendCreatedEvent(host, L"p", L"T", web::json::value::null()); }},
        {"created: no rows member", [&](auto& c) { return c.SendCreatedEvent(host, L"p", L"T", ParseJson("{}")); }},
        {"created: rows not an array",
         [&](auto& c) { return c.SendCreatedEvent(host, L"p", L"T", ParseJson(R"({"rows":null})")); }},
        {"created: rows object is an array",
         [&](auto& c) { return c.SendCreatedEvent(host, L"p", L"T", ParseJson("[]")); }},
        {"created: no project", [&](auto& c) { return c.SendCreatedEvent(host, L"", L"T", rows); }},
        {"created: no table", [&](auto& c) { return c.SendCreatedEvent(host, L"p", L"", rows); }},
        {"edited: null rows", [&](auto& c) { return c.SendEditedEvent(host, L"p", L"T", web::json::value::null()); }},
        {"edited: no project", [&](auto& c) { return c.SendEditedEvent(host, L"", L"T", rows); }},
        {"edited: no table", [&](auto& c) { return c.SendEditedEvent(host, L"p", L"", rows); }},
        {"removed: no ids", [](auto& c) { return c.SendRemovedDataList(L"p", {}, L"T"); }},
        {"removed: no project", [](auto& c) { return c.SendRemovedDataList(L"", {L"a"}, L"T"); }},
        {"removed: no table", [](auto& c) { return c.SendRemovedDataList(L"p", {L"a"}, L""); }},
        {"work unit: none", [](auto& c) { return c.SendUpdateSettingDataInfo(L"p", L"", {L"a"}, 0); }},
        {"work unit: no project", [](auto& c) { return c.SendUpdateSettingDataInfo(L"", L"w", {L"a"}, 0); }},
        {"work unit: no ids", [](auto& c) { return c.SendUpdateSettingDataInfo(L"p", L"w", {}, 0); }},
    };
    for (const auto& [name, send] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(send(Client()));
    }
    // Counted once after the loop, so a request from any of the cases would show.
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recording.Warnings().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
}

// A slash or question mark inside a name must not change the shape of the path. Left as they are,
// "a/b" would become two segments and "T?1" would start a query.
TEST_F(CloudClientTest, PathPartsStayOneSegmentEach) {
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    // The table comes last in the argument list, after the ids, yet in the path it follows the
    // project directly.
    EXPECT_TRUE(Client().SendRemovedDataList(L"a/b", {L"x"}, L"T?1"));
    EXPECT_TRUE(Client().SendEditedEvent(m_server.WideBaseUrl(), L"项目", L"..x", RowsOf("[]")));
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/RemoveList/a%2Fb/T%3F1");
    // Chinese text becomes its UTF-8 bytes in percent form, three per character. A name that
    // merely begins with two dots is an ordinary segment and stays as it is.
    EXPECT_EQ(requests[1].target, "/api/EditList/%E9%A1%B9%E7%9B%AE/..x");
}

// These two sends take no address as an argument and depend on the settings for it, so without
// settings they must return false before contacting anything.
TEST_F(CloudClientTest, SendsWithoutCollaborationSettingsMakeNoRequest) {
    CollaborationProjectSettingForPS::Unconfigure();
    EXPECT_FALSE(Client().SendRemovedDataList(L"proj-1", {L"a"}, L"CircuitTemplate"));
    EXPECT_FALSE(Client().SendUpdateSettingDataInfo(L"proj-1", L"ds-1", {L"a"}, 1));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recording.Notifications().empty());
}

// The row goes in whole under "data", with its own ID member still in place, and the id is
// repeated beside it.
TEST(CloudIdDataWrapper, WrapsTheRowUnchangedUnderItsId) {
    const web::json::value row = ParseJson(R"({"ID":"t-1","Phase":1,"nested":{"a":[1,2]}})");
    const web::json::value wrapped = IdDataWrapper(L"t-1", row);
    ASSERT_TRUE(wrapped.is_object());
    // Exactly two members, so nothing else may be added next to the id and the row.
    EXPECT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped.at("id").as_string(), "t-1");
    EXPECT_EQ(wrapped.at("data"), row);
    // Pins the text as well as the value. Members come out sorted by name, with "data" before "id"
    // and capitals before small letters, which is why the row above is written in that order.
    EXPECT_EQ(wrapped.serialize(), R"({"data":{"ID":"t-1","Phase":1,"nested":{"a":[1,2]}},"id":"t-1"})");
}

}  // namespace
}  // namespace duvo::test
