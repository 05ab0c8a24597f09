// The cloud reads: version, change data, work-unit changes, templates, path parts.
#include "CloudTestFixture.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// The version is checked for failing answers too, because its value tells the caller which kind of
// failure it was.
struct VersionCase {
    const char* name;
    ScriptedResponse response;
    bool succeeds;
    int version;
};

TEST_F(CloudClientTest, GetVersionTellsVersionUninitialisedAndFailureApart) {
    // An uninitialised project answers -1 with a success code: the result is false, but -1 is
    // handed over. The other failures give 0, even when the body holds a usable 7 beside a refusal
    // or status 500.
    const VersionCase cases[] = {
        {"version 7", ScriptedResponse::Json(Envelope("10000", "7")), true, 7},
        {"not initialised", ScriptedResponse::Json(Envelope("10000", "-1")), false, -1},
        {"version as text", ScriptedResponse::Json(Envelope("10000", "\"7\"")), false, 0},
        {"data null", ScriptedResponse::Json(Envelope("10000", "null")), false, 0},
        {"data missing", ScriptedResponse::Json(R"({"code":"10000"})"), false, 0},
        {"refused", ScriptedResponse::Json(Envelope("10003", "7")), false, 0},
        {"status 500", ScriptedResponse::Json(Envelope("10000", "7"), 500), false, 0},
        {"dropped", ScriptedResponse::Dropped(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Enqueue(c.response);
        // 99 is in none of the answers, so a 0 afterwards shows that the failure wrote it.
        int version = 99;
        EXPECT_EQ(Client().GetVersion(L"proj-1", version), c.succeeds);
        EXPECT_EQ(version, c.version);
    }
}

TEST_F(CloudClientTest, EmptyPathPartsMakeNoRequest) {
    int version = 42;
    EXPECT_FALSE(Client().GetVersion(L"", version));
    // Without a request the version is left alone, in contrast to a failed answer, which sets it
    // to 0.
    EXPECT_EQ(version, 42);

    // A recognisable value, so that any write to the output would show.
    web::json::value data = web::json::value::string("kept");
    EXPECT_FALSE(Client().GetCloudData(L"", 0, data));
    EXPECT_FALSE(Client().GetCloudSystemChangeData(L"", data));
    EXPECT_EQ(data.as_string(), "kept");
    EXPECT_FALSE(Client().ApplyDefaultProjectSettingTemplate(L""));

    std::wstring rowKey = L"old";
    EXPECT_FALSE(Client().GetProjectTemplateRowKey(L"", rowKey));
    // The row key is cleared even when no request is made, unlike the version and data outputs
    // above.
    EXPECT_EQ(rowKey, L"");

    // An empty part is refused in either position; joined into the path it would leave an empty
    // segment.
    EXPECT_FALSE(Client().RunRequest(SendRequest(L"/api/EditList", {L"proj-1", L""})));
    EXPECT_FALSE(Client().RunRequest(SendRequest(L"/api/EditList", {L"", L"PipeType"})));
    // Dot segments would point the request at another endpoint.
    EXPECT_FALSE(Client().GetVersion(L"..", version));
    EXPECT_FALSE(Client().RunRequest(SendRequest(L"/api/EditList", {L"proj-1", L"."})));

    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_recording.Warnings().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
}

TEST_F(CloudClientTest, PathPartsAreEncodedAsOneSegmentEach) {
    // The percent sign itself must be encoded, so "50%" becomes "50%25" and cannot be taken for
    // the start of an escape. Letters, digits and "-._~" pass through unchanged.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"a/b", "a%2Fb"}, {L"a?b=1", "a%3Fb%3D1"},         {L"50%", "50%25"},         {L"x y", "x%20y"},
        {L"a#b", "a%23b"}, {L"项目", "%E9%A1%B9%E7%9B%AE"}, {L"Az09-._~", "Az09-._~"},
    };
    for (const auto& [part, encoded] : cases) {
        SCOPED_TRACE(encoded);
        m_server.ClearRequests();
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "{}")));
        web::json::value data;
        // A negative version is sent as it is and forms the last segment, "-3".
        EXPECT_TRUE(Client().GetCloudData(part, -3, data));
        EXPECT_EQ(OnlyRequest().target, "/api/DownloadVersion/" + encoded + "/-3");
    }
}

// The steps share one variable and depend on their order: the two failures come first and must
// leave the text in place, then a success replaces it.
TEST_F(CloudClientTest, GetCloudDataHandsOverDataOrLeavesOutAlone) {
    web::json::value data = web::json::value::string("untouched");

    m_server.Enqueue(ScriptedResponse::Json(Envelope("10003", "{}")));
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 5, data));
    EXPECT_EQ(data.as_string(), "untouched");

    // A success code without data counts as a failure and does not touch the output.
    m_server.Enqueue(ScriptedResponse::Json(R"({"code":"10000"})"));
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 5, data));
    EXPECT_EQ(data.as_string(), "untouched");

    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", R"({"add":{"PipeType":[]},"del":{}})")));
    EXPECT_TRUE(Client().GetCloudData(L"proj-1", 5, data));
    EXPECT_EQ(data, ParseJson(R"({"add":{"PipeType":[]},"del":{}})"));

    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    // Null data also answers false, but here the output is overwritten with null. A caller cannot
    // rely on the old value after a false result.
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 5, data));
    EXPECT_TRUE(data.is_null());
}

// Here data is an array and not an object; it is handed over as it came.
TEST_F(CloudClientTest, GetCloudSystemChangeDataReturnsTheRows) {
    const std::string rows = R"([{"dataId":"s1","dataStatus":1},{"dataId":"s2","dataStatus":0}])";
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", rows)));
    web::json::value data;
    EXPECT_TRUE(Client().GetCloudSystemChangeData(L"ds-1", data));
    EXPECT_EQ(data, ParseJson(rows));

    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    EXPECT_FALSE(Client().GetCloudSystemChangeData(L"ds-1", data));
}

TEST_F(CloudClientTest, DefaultTemplateFollowsTheEnvironment) {
    // The name must match exactly, case included. "Production" and "productionstg2" therefore get
    // the same template as the test and empty environments.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"production", "182943227345633280"}, {L"productionstg", "182943227345633280"},
        {L"Production", "159254153455992832"}, {L"productionstg2", "159254153455992832"},
        {L"test", "159254153455992832"},       {L"", "159254153455992832"},
    };
    for (const auto& [env, templateId] : cases) {
        SCOPED_TRACE(tesk::StringUtil::ToUtf8(env));
        m_server.ClearRequests();
        // The environment must be set before the call, because the template id in the path depends
        // on it.
        DuvoZalConfigUtil::SetCurrentEnv(env);
        m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "{}")));
        EXPECT_TRUE(Client().ApplyDefaultProjectSettingTemplate(L"proj-1"));
        EXPECT_EQ(OnlyRequest().target, "/api/useTemplateForDesktop/" + templateId + "/proj-1");
    }
}

TEST_F(CloudClientTest, ApplyDefaultTemplateNeedsData) {
    // A success code is not enough: null data means failure, while a plain true is accepted.
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    EXPECT_FALSE(Client().ApplyDefaultProjectSettingTemplate(L"proj-1"));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "true")));
    EXPECT_TRUE(Client().ApplyDefaultProjectSettingTemplate(L"proj-1"));
}

struct RowKeyCase {
    const char* name;
    ScriptedResponse response;
    bool succeeds;
    // An empty key is expected for each failing case.
    std::wstring rowKey;
};

TEST_F(CloudClientTest, TemplateRowKeyLooksAtTheCodeOnly) {
    // The status is ignored here: a 404 with code "10000" still yields the key, whereas GetVersion
    // fails on status 500 with the same code. An empty key or rows of the wrong type count as not
    // found.
    const RowKeyCase cases[] = {
        {"status 404 with success", ScriptedResponse::Json(Envelope("10000", R"({"rows":[{"rowKey":"rk1"}]})"), 404),
         true, L"rk1"},
        {"first row wins", ScriptedResponse::Json(Envelope("10000", R"({"rows":[{"rowKey":"a"},{"rowKey":"b"}]})")),
         true, L"a"},
        {"no rows", ScriptedResponse::Json(Envelope("10000", R"({"rows":[]})")), false, L""},
        {"empty key", ScriptedResponse::Json(Envelope("10000", R"({"rows":[{"rowKey":""}]})")), false, L""},
        {"rows not an array", ScriptedResponse::Json(Envelope("10000", R"({"rows":{}})")), false, L""},
        {"refused", ScriptedResponse::Json(Envelope("10003", R"({"rows":[{"rowKey":"x"}]})")), false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Enqueue(c.response);
        // A stale key must not survive a failed lookup, so the old text has to be replaced by an
        // empty one.
        std::wstring rowKey = L"old";
        EXPECT_EQ(Client().GetProjectTemplateRowKey(L"proj-1", rowKey), c.succeeds);
        EXPECT_EQ(rowKey, c.rowKey);
    }
}

TEST_F(CloudClientTest, NonAsciiTextRoundTrips) {
    // The product version travels in the request body, which makes it the way to send non-ASCII
    // text.
    DuvoVersionUtils::SetProductVersion(L"版本 2.4");
    // The answer is written as UTF-8 byte escapes, so the test does not depend on how the compiler
    // reads the source file. The twelve bytes are the four characters expected below.
    m_server.Enqueue(ScriptedResponse::Json(
        Envelope("10000",
                 "{\"add\":{\"PipeSystemType\":[{\"systemType\":\"\xE7\xBB\x99\xE6\xB0\xB4\xE7\xB3\xBB\xE7\xBB"
                 "\x9F\"}]}}")));
    web::json::value data;
    // Stops the test on failure, because the lookups on the next line would throw on missing
    // members.
    ASSERT_TRUE(Client().GetCloudData(L"项目", 1, data));
    EXPECT_EQ(JsonToWide(data.at("add").at("PipeSystemType").at(0).at("systemType")), L"给水系统");

    // Taken before the second call below, while there is still exactly one request.
    const RecordedRequest sent = OnlyRequest();
    EXPECT_EQ(JsonToWide(ParseJson(sent.body).at("duvo_version")), L"版本 2.4");
    EXPECT_EQ(sent.body, "{\"duvo_version\":\"\xE7\x89\x88\xE6\x9C\xAC 2.4\"}");

    // Repeats the check for the row key, which is returned as wide text and not as JSON.
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "{\"rows\":[{\"rowKey\":\"\xE6\xA8\xA1\"}]}")));
    std::wstring rowKey;
    EXPECT_TRUE(Client().GetProjectTemplateRowKey(L"p", rowKey));
    EXPECT_EQ(rowKey, L"模");
}

}  // namespace
}  // namespace duvo::test
