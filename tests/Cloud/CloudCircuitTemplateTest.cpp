// Circuit-template rows and their sends, on templates of the add-in.
#include "CloudTestFixture.h"
#include "DuvoProjectSettingCircuitTemplate.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo::test {
namespace {

// Checks the JSON rows built from circuit templates, first straight from the encoders and then as
// request bodies posted by the client. Each test owns its templates through the pointers returned
// here and passes raw ones into the lists. The fixture's recording collects warnings, and its
// scripted server supplies replies and keeps the requests for inspection.
tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> Template(const std::wstring& id) {
    auto t = DuvoProjectSettingCircuitTemplate::Create();
    std::wstring text = id;
    t->SetId(text);
    return t;
}

TEST_F(CloudClientTest, CircuitTemplateRowsFollowTheCloudForm) {
    auto t = Template(L"crt-1");
    // Index 0 maps to the keys ending in 1. The id set here must not reach the row, so
    // SwitchComponentId1 is expected empty.
    t->SetSwitchComponentTypeId(0, L"type-id-never-sent");
    t->SetSwitchComponentTypeName(0, L"断路器");
    std::wstring name = L"照明回路";
    t->SetSystemTypeName(name);
    std::wstring wireName = L"wire-name-never-sent";
    t->SetWireTypeName(wireName);
    std::int16_t dn = -20;
    t->SetConduitSizeDn(dn);

    // A null entry becomes a JSON null in its own place, so the rows keep the positions of the
    // list.
    const web::json::value created = GetCreatedCircuitTemplateListJasonValue({t.get(), nullptr});
    const web::json::value expectedRow = ParseJson(R"({
        "ID":"crt-1","SystemClassification":41,"SystemTypeId":"",
        "SwitchComponentId1":"","SwitchComponentId2":"","SwitchComponentId3":"",
        "SwitchComponentType1":"断路器","SwitchComponentType2":"","SwitchComponentType3":"",
        "Phase":0,"ProtectionMaterial":"ZR","WireType":"","WireSize":2.5,"WireSpec":"2.5",
        "WireCountStr":"","ConduitType":"","ConduitSizeDN":-20,"IsApply":0,"LayingMode":"SR",
        "DescriptionCHN":"照明回路"})");
    EXPECT_EQ(created, ParseJson("{\"rows\":[" + expectedRow.serialize() + ",null]}"));

    // An edited row wraps the same object in "data" and repeats its id beside it. Null comes first
    // here, which shows that a later template is still encoded.
    const web::json::value edited = GetEditedCircuitTemplateListJasonValue({nullptr, t.get()});
    EXPECT_EQ(edited, ParseJson("{\"rows\":[null,{\"data\":" + expectedRow.serialize() + ",\"id\":\"crt-1\"}]}"));
    // Two warnings, one for the null in each list.
    EXPECT_EQ(m_recording.WarningMessages(), std::vector<std::wstring>(2, L"pTemplate为空"));
    for (const auto& warning : m_recording.Warnings()) EXPECT_EQ(warning.file, L"MepProjectSettingHttpUtility.cpp");
    // Both withheld values share this ending, so one search covers them.
    EXPECT_FALSE(m_recording.AnyContains(L"never-sent"));
}

TEST_F(CloudClientTest, CircuitTemplateSendsPostToTheirTable) {
    const auto a = Template(L"a");
    const auto b = Template(L"b");
    // One reply per send, queued before either is made.
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    m_server.Enqueue(ScriptedResponse::Json(Envelope("10000", "null")));
    EXPECT_TRUE(Client().SendCreatedCircuitTemplateList(L"proj-1", {a.get(), b.get()}));
    EXPECT_TRUE(Client().SendEditedCircuitTemplateList(L"proj-1", {b.get()}));

    const auto requests = m_server.Requests();
    // Stops the test here if a request is missing, before the indexing below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/CreateList/proj-1/CircuitTemplate");
    const web::json::value createdRows = ParseJson(requests[0].body).at("rows");
    ASSERT_EQ(createdRows.size(), 2u);
    EXPECT_EQ(createdRows.at(0).at("ID").as_string(), "a");
    EXPECT_EQ(createdRows.at(1).at("ID").as_string(), "b");
    EXPECT_EQ(requests[1].target, "/api/EditList/proj-1/CircuitTemplate");
    const web::json::value editedRows = ParseJson(requests[1].body).at("rows");
    ASSERT_EQ(editedRows.size(), 1u);
    EXPECT_EQ(editedRows.at(0).at("id").as_string(), "b");
    EXPECT_EQ(editedRows.at(0).at("data").at("ID").as_string(), "b");

    // Nothing to send, or nowhere to send it: no request.
    EXPECT_FALSE(Client().SendCreatedCircuitTemplateList(L"proj-1", {}));
    // The list is filled but the project id is empty, the reverse of the call above. The count of
    // 2 still comes from the first two sends.
    EXPECT_FALSE(Client().SendEditedCircuitTemplateList(L"", {a.get()}));
    EXPECT_EQ(m_server.RequestCount(), 2u);
}

}  // namespace
}  // namespace duvo::test
