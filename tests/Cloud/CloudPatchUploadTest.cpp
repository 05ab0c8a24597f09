// The upload of one change patch against the loopback service: the body of a
// mixed change set, and what each answer of the service tells the user.
#include <optional>
#include <string>
#include <vector>

#include "CloudTestFixture.h"
// After the fixture: the REST library's macros must not reach the test framework's headers.
#include "CloudSettingSeeds.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo::test {
namespace {

// A patch as the upload of the change log assembles it.
web::json::value MixedChangePatch(const DuvoProjectSettingHttpUtility& client) {
    // Each of the three lists starts as null and becomes an object only when a row is written into
    // it.
    web::json::value createList;
    // Shared by the two config tree calls below: the size module takes slot 0 and the material
    // slot 1.
    int index = 0;
    EXPECT_TRUE(client.SendCreatedOrEditedSystemTypeList(
        createList, L"proj-1",
        ListOf(SystemType(L"st-p", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1700000000000),
               SystemType(L"st-e", L"照明", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical)),
        false, true));
    EXPECT_TRUE(client.SendCreatedOrEditedMEPMaterialSerieList(
        createList, L"proj-1", ListOf(Serie(L"ms-d", L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC)), false, true));
    EXPECT_TRUE(client.SendCreatedOrEditedSizeModelList(
        createList, index, L"proj-1", ListOf(SizeModule(L"sm-1", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, true));
    EXPECT_TRUE(client.SendCreatedOrEditedMateriaList(
        createList, index, L"proj-1", ListOf(Material(L"m-1", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, true));

    web::json::value editList;
    // The edit list has a tree of its own, so counting starts again. Without the reset g-1 would
    // land in slot 2 behind two nulls.
    index = 0;
    EXPECT_TRUE(client.SendCreatedOrEditedSystemTypeList(
        editList, L"proj-1", ListOf(SystemType(L"st-h", L"冷冻水", MEPObjectType_Pipe, MEPDiscipline_HVAC)), false,
        false));
    EXPECT_TRUE(client.SendCreatedOrEditedMaterieSerieGroupList(
        editList, index, L"proj-1", ListOf(SerieGroup(L"g-1", L"组", MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
        false, false));

    web::json::value removeList;
    // Reset for the same reason; the two removed ids then take slots 0 and 1.
    index = 0;
    EXPECT_TRUE(client.SendRemovedDataList(removeList, L"proj-1", {L"st-old"}, L"PipeSystemType"));
    EXPECT_TRUE(client.SendRemovedDataList(removeList, index, L"proj-1", {L"sm-old", L"m-old"}, L"ConfigTree"));

    web::json::value patch = web::json::value::object();
    patch["duvo_version"] = JsonText(DuvoProjectSettingHttpUtility::GetClientProductVersion());
    patch["version"] = web::json::value::number(6);
    patch["force"] = web::json::value::number(1);
    patch["userID"] = JsonText(client.GetUserId());
    // A list without rows is still null, and the body must hold an empty object in its place.
    const auto orEmpty = [](const web::json::value& list) {
        return list.is_null() ? web::json::value::object() : list;
    };
    patch["createList"] = orEmpty(createList);
    // No builder fills this list, so it goes up empty; the member itself is still part of the
    // expected body.
    patch["recoveryList"] = orEmpty(web::json::value());
    patch["editList"] = orEmpty(editList);
    patch["removeList"] = orEmpty(removeList);
    return patch;
}

TEST_F(CloudClientTest, AMixedChangePatchGoesUpInOnePieceAndGivesTheNewVersion) {
    const web::json::value patch = MixedChangePatch(Client());
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", R"({"version":9})")));
    // Preset to the version the patch is based on, so a 9 afterwards can only come from the
    // answer.
    int newVersion = 6;
    EXPECT_TRUE(Client().SendPatchDataEvent(L"proj-1", patch, newVersion));
    EXPECT_EQ(newVersion, 9);

    const RecordedRequest sent = OnlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/UpLoad/proj-1");
    EXPECT_EQ(sent.Header("x-zal-userid"), "user-5d1c");
    // The header holds the bare token, with no scheme word in front of it.
    EXPECT_EQ(sent.Header("Authorization"), "tok-Qx81-secret");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    const web::json::value body = ParseJson(sent.body);
    // The patch must go up as the caller built it, with nothing added by the send.
    EXPECT_EQ(body, Wire(patch));

    // The shape of the body, table by table; the rows themselves have tests of their own.
    const std::string shape = R"({"duvo_version":"2.4.0","version":6,"force":1,"userID":"user-5d1c",
        "createList":{"PipeSystemType":["st-p"],"ElectricalSystemType":["st-e"],"DuctType":["ms-d"],
                      "ConfigTree":["sm-1","m-1"]},
        "recoveryList":{},
        "editList":{"HVACPipeSystemType":["st-h"],"ConfigTree":["g-1"]},
        "removeList":{"PipeSystemType":["st-old"],"ConfigTree":["sm-old","m-old"]}})";
    // A copy in which each row is cut down to its id, so one literal can show which row went to
    // which table. The remove list holds plain ids already and is left out of the loop.
    web::json::value idsOnly = body;
    for (const char* list : {"createList", "editList"}) {
        for (auto& [table, rows] : idsOnly[list].as_object()) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_FALSE(rows.at(i).has_field("data")) << "patch rows are never wrapped";
                // The id is copied before the assignment because it lives inside the row being
                // overwritten.
                rows[i] = web::json::value(rows.at(i).at("ID"));
            }
        }
    }
    EXPECT_EQ(idsOnly, Json(shape));
    // Slot 1 is the material node, which followed the size module on the shared index.
    EXPECT_EQ(body.at("createList").at("ConfigTree").at(1).at("groupName").as_string(), "MaterialSeries");
    EXPECT_TRUE(m_recording.Notifications().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
}

// One scripted answer with everything the caller and the user should see of it.
struct AnswerCase {
    const char* name;
    ScriptedResponse response;
    bool accepted;
    int newVersion;                        // the caller preset 6
    // Left empty when the user must not be notified, which is the case for each accepted answer.
    std::optional<std::wstring> notified;  // a failure notification's text
    bool error;                            // logged as an error on the way
};

// Expected for an error status whose body is a readable answer, whatever code that body carries.
constexpr wchar_t kNetwork[] = L"修改专业配置增量上传时，网络出现问题！";
// Expected for code "10003".
constexpr wchar_t kDuplicate[] = L"提交失败，项目配置中有重名项，需保证命名唯一后再次提交！";
// Expected for code "200100".
constexpr wchar_t kInProgress[] = L"提交失败，当前项目有数据正在提交中，请稍后再次提交！";
// Expected for a code that is text but not one of the known ones. "100030" ends up here, so codes
// are compared whole and not by prefix.
constexpr wchar_t kUnparsed[] = L"修改专业配置增量上传失败，服务器解析出现问题！";
// Expected when no usable answer exists: a lost connection, a body that is not a JSON object, or a
// code that is missing or not text.
constexpr wchar_t kException[] = L"修改专业配置增量上传时，出现异常！";

TEST_F(CloudClientTest, EachUploadAnswerGivesItsResultAndNotification) {
    // The cases also fix the order of the checks. An HTML page with status 502 counts as an
    // exception and not as a network problem, so the body is read before the status; a 404 with
    // "10003" is a network problem, so the status comes before the code.
    const AnswerCase cases[] = {
        {"accepted with a version",
         ScriptedResponse::Json(Envelope("10000", R"({"version":12})")),
         true,
         12,
         {},
         false},
        {"accepted without data", ScriptedResponse::Json(R"({"code":"10000"})"), true, 6, {}, false},
        {"accepted with null data", ScriptedResponse::Json(Envelope("10000", "null")), true, 6, {}, false},
        {"accepted with a text version",
         ScriptedResponse::Json(Envelope("10000", R"({"version":"12"})")),
         true,
         6,
         {},
         false},
        {"duplicate names", ScriptedResponse::Json(Envelope("10003", "null")), false, 6, kDuplicate, false},
        {"upload in progress", ScriptedResponse::Json(Envelope("200100", "null")), false, 6, kInProgress, false},
        {"a code that only starts alike", ScriptedResponse::Json(Envelope("100030", "null")), false, 6, kUnparsed,
         false},
        {"status 500 with a success body", ScriptedResponse::Json(Envelope("10000", R"({"version":12})"), 500), false,
         6, kNetwork, false},
        {"status 404 with a refusal", ScriptedResponse::Json(Envelope("10003", "null"), 404), false, 6, kNetwork,
         false},
        {"code is a number", ScriptedResponse::Json(R"({"code":10000,"data":{"version":12}})"), false, 6, kException,
         true},
        {"no code", ScriptedResponse::Json(R"({"data":{"version":12}})"), false, 6, kException, true},
        {"html page", ScriptedResponse::Text("text/html", "<html>busy</html>", 502), false, 6, kException, true},
        {"body is an array", ScriptedResponse::Json("[]"), false, 6, kException, true},
        {"dropped connection", ScriptedResponse::Dropped(), false, 6, kException, true},
    };
    // The lists may be empty, but the patch itself must not be null, or it would be refused before
    // any answer is read.
    const web::json::value patch = Json(R"({"createList":{},"recoveryList":{},"editList":{},"removeList":{}})");
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_recording.Clear();
        m_server.Enqueue(c.response);
        // Set again for each case, because an accepted answer may change it. The version "12" sent
        // as text is not converted, so that case succeeds and keeps 6.
        int newVersion = 6;
        EXPECT_EQ(Client().SendPatchDataEvent(L"proj-1", patch, newVersion), c.accepted);
        EXPECT_EQ(newVersion, c.newVersion);

        const auto notifications = m_recording.Notifications();
        if (c.notified) {
            // Stops this test before the element is read, in case no notification was recorded.
            ASSERT_EQ(notifications.size(), 1u);
            EXPECT_EQ(notifications[0].type, 2);
            EXPECT_EQ(notifications[0].text, *c.notified);
            EXPECT_TRUE(notifications[0].details.empty());
        } else {
            EXPECT_TRUE(notifications.empty());
        }
        const auto logLines = m_recording.LogLines();
        // Only the exception cases are logged. A refusal or an error status reaches the user as a
        // notification and leaves the log empty.
        if (c.error) {
            // The error's own text first, then the failed send.
            ASSERT_EQ(logLines.size(), 2u);
            // The wording depends on the error that was raised, so the check asks only that there
            // is some.
            EXPECT_FALSE(logLines[0].empty());
            EXPECT_EQ(logLines[1], L"发送失败!");
        } else {
            EXPECT_TRUE(logLines.empty());
        }
        // A dropped connection gives a notification here, where the combination sends give a
        // warning.
        EXPECT_TRUE(m_recording.Warnings().empty());
        // Error texts are built while a request with the token is at hand; none of them may carry
        // it into what is recorded.
        EXPECT_FALSE(m_recording.AnyContains(kToken));
    }
}

TEST_F(CloudClientTest, AnUploadWithoutPatchOrProjectSendsNothing) {
    int newVersion = 6;
    // The project id is valid here and the patch is valid in the next call, so each refusal has a
    // single cause.
    EXPECT_FALSE(Client().SendPatchDataEvent(L"proj-1", web::json::value::null(), newVersion));
    EXPECT_FALSE(Client().SendPatchDataEvent(L"", Json("{}"), newVersion));
    EXPECT_EQ(newVersion, 6);
    EXPECT_EQ(m_server.RequestCount(), 0u);
    // The user is not notified either; the caller has to act on the false result.
    EXPECT_TRUE(m_recording.Notifications().empty());
    EXPECT_TRUE(m_recording.LogLines().empty());
    EXPECT_TRUE(m_recording.Warnings().empty());
}

}  // namespace
}  // namespace duvo::test
