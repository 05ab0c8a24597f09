// Circuit template records: stored, read back with the names they refer to,
// deleted, and every local write and deletion sent to a loopback cloud service.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../Entities/FactorySwitch.h"
#include "CollaborationProjectSettingForPS.h"
#include "DuvoProject.h"
#include "DuvoProjectSettingCircuitTemplate.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "ICircuitTemplateData.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

using Templates = std::vector<const IDuvoProjectSettingCircuitTemplate*>;

// The reply that counts as a successful send. The same envelope with code 10003 is treated as a
// refusal in the failure test.
constexpr char kOk[] = R"({"code":"10000","data":null})";
constexpr wchar_t kWriteSent[] = L"修改回路模板成功！";
constexpr wchar_t kWriteNotSent[] = L"修改回路模板失败！";
constexpr wchar_t kDeleteSent[] = L"删除回路模板成功！";
constexpr wchar_t kDeleteNotSent[] = L"删除回路模板失败！";

// A long text of Chinese and other characters, different for each tag.
std::wstring LongText(const std::wstring& tag, std::size_t length = 2000) {
    // The tag comes first, so texts with different tags differ from the start. Whole fillers are
    // appended, so the result may run somewhat past length.
    std::wstring text = tag;
    const std::wstring filler = L"回路模板·电缆桥架—ÄÖ😀";
    while (text.size() < length) text += filler;
    return text;
}

// Sets the fields to values that are hard to store: long mixed-script texts and both ends of the
// signed 16-bit range. The three reference ids must match those written by SeedReferredRecords.
tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> FullTemplate(const std::wstring& id) {
    auto t = DuvoProjectSettingCircuitTemplate::Create();
    std::wstring text = id;
    t->SetId(text);
    t->SetIsApply(1);
    text = L"sys-照明";
    t->SetSystemTypeId(text);
    text = L"名称由记录给出";
    // Differs on purpose from the name in the seeded record, so a read that returned this text
    // instead of the record's name would be noticed.
    t->SetSystemTypeName(text);
    t->SetSystemClassification(static_cast<MEPSystemClassification>(32767));
    for (int i = 0; i < 3; ++i) {
        // Set although it is not stored, so that ExpectReadBack can show it comes back empty.
        t->SetSwitchComponentTypeId(i, L"type-id-" + std::to_wstring(i));
        t->SetSwitchComponentId(i, LongText(L"开关" + std::to_wstring(i)));
        t->SetSwitchComponentTypeName(i, LongText(L"断路器" + std::to_wstring(i)));
    }
    t->SetPhase(Phase_Three);
    text = LongText(L"阻燃");
    t->SetFireProtectionnMaterial(text);
    text = L"wire-铜芯";
    t->SetWireTypeId(text);
    text = LongText(L"4×2.5+1×1.5");
    t->SetWireSpec(text);
    t->SetWireCount(LongText(L"五根"));
    text = L"conduit-焊接";
    t->SetConduitTypeId(text);
    std::int16_t dn = -32768;
    t->SetConduitSizeDn(dn);
    text = LongText(L"沿墙暗敷");
    t->SetLayingMode(text);
    return t;
}

// Sets only the id and the wire spec; the rest keeps its constructed values. The spec tells
// templates apart, and an empty id is allowed.
tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> NamedTemplate(const std::wstring& id, const std::wstring& spec) {
    auto t = DuvoProjectSettingCircuitTemplate::Create();
    std::wstring text = id;
    t->SetId(text);
    text = spec;
    t->SetWireSpec(text);
    return t;
}

std::string Utf8(const std::wstring& text) {
    return tesk::StringUtil::ToUtf8(text);
}

// Every stored value of the template is back; the names come from the records
// referred to, and the switch component type ids are not stored.
void ExpectReadBack(const IDuvoProjectSettingCircuitTemplate& read, const IDuvoProjectSettingCircuitTemplate& written) {
    EXPECT_EQ(read.GetId(), written.GetId());
    EXPECT_EQ(read.GetIsApply(), written.GetIsApply());
    EXPECT_EQ(read.GetSystemTypeId(), written.GetSystemTypeId());
    EXPECT_EQ(read.GetSystemClassification(), written.GetSystemClassification());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetSwitchComponentId(i), written.GetSwitchComponentId(i));
        EXPECT_EQ(read.GetSwitchComponentTypeName(i), written.GetSwitchComponentTypeName(i));
        EXPECT_EQ(read.GetSwitchComponentTypeId(i), L"");
    }
    EXPECT_EQ(read.GetPhase(), written.GetPhase());
    EXPECT_EQ(read.GetFireProtectionMaterial(), written.GetFireProtectionMaterial());
    EXPECT_EQ(read.GetWireTypeId(), written.GetWireTypeId());
    EXPECT_EQ(read.GetWireSpec(), written.GetWireSpec());
    EXPECT_EQ(read.GetWireCount(), written.GetWireCount());
    EXPECT_EQ(read.GetConduitTypeId(), written.GetConduitTypeId());
    EXPECT_EQ(read.GetConduitSizeDn(), written.GetConduitSizeDn());
    EXPECT_EQ(read.GetLayingMode(), written.GetLayingMode());
    // These three names are the ones SeedReferredRecords stores, so this helper fits only
    // templates with the ids of FullTemplate, read after seeding.
    EXPECT_EQ(read.GetSystemTypeName(), L"照明系统");
    EXPECT_EQ(read.GetWireTypeName(), L"BV-铜芯线");
    EXPECT_EQ(read.GetConduitTypeName(), L"焊接钢管");
}

// The cloud's row of one template, key by key.
void ExpectRow(const web::json::value& row, const IDuvoProjectSettingCircuitTemplate& t, const std::wstring& id) {
    // A fatal failure leaves only this helper; the calling test carries on.
    ASSERT_TRUE(row.is_object());
    // The checks below cover all 20 keys, so an extra key fails here and a missing one makes at()
    // throw.
    EXPECT_EQ(row.size(), 20u);
    // The id is passed separately because a template without one is sent under a generated id that
    // it does not carry itself.
    EXPECT_EQ(row.at("ID").as_string(), Utf8(id));
    EXPECT_EQ(row.at("SystemClassification").as_integer(), static_cast<int>(t.GetSystemClassification()));
    EXPECT_EQ(row.at("SystemTypeId").as_string(), Utf8(t.GetSystemTypeId()));
    for (int i = 0; i < 3; ++i) {
        // Switch indexes 0 to 2 become the key suffixes 1 to 3.
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(row.at("SwitchComponentId" + n).as_string(), Utf8(t.GetSwitchComponentId(i)));
        EXPECT_EQ(row.at("SwitchComponentType" + n).as_string(), Utf8(t.GetSwitchComponentTypeName(i)));
    }
    EXPECT_EQ(row.at("Phase").as_integer(), static_cast<int>(t.GetPhase()));
    EXPECT_EQ(row.at("ProtectionMaterial").as_string(), Utf8(t.GetFireProtectionMaterial()));
    EXPECT_EQ(row.at("WireType").as_string(), Utf8(t.GetWireTypeId()));
    // Expected to be 2.5 in each row, whatever the wire spec says; crt-2 has spec "6" and is
    // checked against the same number.
    EXPECT_EQ(row.at("WireSize").as_double(), 2.5);
    EXPECT_EQ(row.at("WireSpec").as_string(), Utf8(t.GetWireSpec()));
    EXPECT_EQ(row.at("WireCountStr").as_string(), Utf8(t.GetWireCount()));
    EXPECT_EQ(row.at("ConduitType").as_string(), Utf8(t.GetConduitTypeId()));
    EXPECT_EQ(row.at("ConduitSizeDN").as_integer(), t.GetConduitSizeDn());
    EXPECT_EQ(row.at("IsApply").as_integer(), t.GetIsApply());
    EXPECT_EQ(row.at("LayingMode").as_string(), Utf8(t.GetLayingMode()));
    // Taken from the template being written, not from the system type record it refers to.
    EXPECT_EQ(row.at("DescriptionCHN").as_string(), Utf8(t.GetSystemTypeName()));
}

// Fixture that joins a local record file to a loopback server standing in for the cloud. Tests
// write or delete through the helpers, then compare three outcomes: the ids left in the file, the
// requests the server received, and the notifications shown to the user.
class CircuitTemplateRecordsTest : public RecordTest {
protected:
    void SetUp() override {
        // The user, token and version set here reappear in the request headers and in duvo_version
        // of the body.
        DuvoUserSessionUtils::SetSignedInUser(L"user-7", L"token-7");
        DuvoVersionUtils::SetProductVersion(L"3.1.0");
        Configure(L"proj-1");
    }
    // The configuration is static and holds the address of this test's server, which goes away
    // with the fixture.
    void TearDown() override { CollaborationProjectSettingForPS::Unconfigure(); }

    // The project id becomes part of the request path. An empty one keeps collaboration configured
    // but stops the sends.
    void Configure(const std::wstring& projectId) {
        CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 5, projectId, L"ds-1"});
    }

    // The records a template refers to, each with its name only.
    void SeedReferredRecords() {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        // Class code, record id and name. The ids are the references that FullTemplate sets.
        const std::pair<const char*, std::pair<const wchar_t*, const wchar_t*>> records[] = {
            {"SYS", {L"sys-照明", L"照明系统"}},
            {"PSI", {L"wire-铜芯", L"BV-铜芯线"}},
            {"SMS", {L"conduit-焊接", L"焊接钢管"}},
        };
        for (const auto& [classCode, record] : records) {
            // Values go to the record created last, so each one is saved before the next is
            // created.
            ASSERT_TRUE(tb.createRec(classCode, record.first));
            ASSERT_TRUE(tb.setWsz(1601, record.second));
            ASSERT_TRUE(tb.saveRec());
        }
        ASSERT_TRUE(tb.closeDatabase());
    }

    // Reads the file record by record instead of through ReadCircuitTemplateList, so it gives an
    // independent view of what was stored. A file that cannot be opened gives an empty list, just
    // like a file without templates.
    std::vector<std::wstring> StoredIds() const {
        std::vector<std::wstring> ids;
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return ids;
        for (bool more = tb.fetchFirstMember("CRT"); more; more = tb.fetchNextMember()) {
            std::wstring id;
            tb.getObjId(id);
            ids.push_back(id);
        }
        tb.closeDatabase();
        return ids;
    }

    // Returns the list even when the read answers false; pass answer to tell the two apart.
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> ReadAll(bool* answer = nullptr) const {
        std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> list;
        const bool ok = MepTabulaUtil::ReadCircuitTemplateList(DataPath(), DdtPath(), list);
        if (answer) *answer = ok;
        return list;
    }

    bool Write(const Templates& templates) {
        return MepTabulaUtil::WriteCircuitTemplateList(DataPath(), DdtPath(), templates);
    }
    bool Delete(const Templates& templates) {
        return MepTabulaUtil::DeleteCircuitTemplateList(DataPath(), DdtPath(), templates);
    }

    // Covers the create, edit and remove paths of proj-1 only. A test can call AnswerPath
    // afterwards to give one path a different reply.
    void AnswerSendsWith(const ScriptedResponse& response) {
        for (const char* path : {"/api/CreateList/proj-1/CircuitTemplate", "/api/EditList/proj-1/CircuitTemplate",
                                 "/api/RemoveList/proj-1/CircuitTemplate"})
            m_server.AnswerPath(path, response);
    }

    // Besides collecting type and text, this checks that no notification carries details.
    std::vector<std::pair<int, std::wstring>> Notifications() const {
        std::vector<std::pair<int, std::wstring>> result;
        for (const auto& n : m_recorders.Notifications()) {
            EXPECT_TRUE(n.details.empty());
            result.emplace_back(n.type, n.text);
        }
        return result;
    }

    // Built with the fixture, before SetUp runs, so its address is ready for Configure. Each test
    // gets its own server and request log.
    LoopbackHttpServer m_server;
};

TEST_F(CircuitTemplateRecordsTest, EveryFieldComesBackWithTheReferredNamesInAnotherDataset) {
    SeedReferredRecords();
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto written = FullTemplate(L"crt-全字段");
    // Only raw pointers are passed; the template stays owned here and is compared with what is
    // read back.
    ASSERT_TRUE(Write({written.get()}));

    // Starts as the opposite of the expected answer, so the check passes only if the read set it.
    bool answer = false;
    const auto list = ReadAll(&answer);
    EXPECT_TRUE(answer);
    ASSERT_EQ(list.size(), 1u);
    ExpectReadBack(*list[0], *written);

    // The container of a second dataset on the same file collects it too.
    auto dataset =
        DuvoDataset::Create(DataPath(), m_dir.WFile("component.db"), m_dir.WFile("combined.db"), m_dir.WFile("binary"));
    dataset->CollectData(false, {TableId_CircuitTemplate});
    const auto collected = dataset->GetCircuitTemplateData()->GetCircuitTemplateList();
    ASSERT_EQ(collected.size(), 1u);
    ExpectReadBack(*collected[0], *written);
    // Neither the direct read nor the dataset's collection may have warned about anything.
    EXPECT_TRUE(m_recorders.Warnings().empty());
}

TEST_F(CircuitTemplateRecordsTest, ReadingAppendsAndLeavesUnknownReferencesAsConstructed) {
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        // One record refers to ids that do not exist, and crt-bare has no values at all, so both
        // missing targets and missing fields are covered.
        ASSERT_TRUE(tb.createRec("CRT", L"crt-dangling"));
        ASSERT_TRUE(tb.setWsz(1509, L"no-such-sys"));
        ASSERT_TRUE(tb.setWsz(1512, L"no-such-wire"));
        ASSERT_TRUE(tb.setWsz(1511, L"no-such-conduit"));
        ASSERT_TRUE(tb.setShort(1113, -5));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.createRec("CRT", L"crt-bare"));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> list;
    // One entry is present beforehand, so appending shows as 1 + 2 = 3 with the first entry
    // unchanged.
    list.push_back(DuvoProjectSettingCircuitTemplate::Create());
    const std::wstring heldId = list[0]->GetId();
    ASSERT_TRUE(MepTabulaUtil::ReadCircuitTemplateList(DataPath(), DdtPath(), list));

    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetId(), heldId);
    // Compared with a fresh object instead of literals, so the test follows changes to the
    // constructed values.
    const DuvoProjectSettingCircuitTemplate defaults;
    for (std::size_t i = 1; i < 3; ++i) {
        const auto& t = *list[i];
        SCOPED_TRACE(tesk::StringUtil::ToUtf8(t.GetId()));
        EXPECT_EQ(t.GetSystemTypeName(), L"");
        EXPECT_EQ(t.GetWireTypeName(), L"BV");
        EXPECT_EQ(t.GetConduitTypeName(), L"SC");
        EXPECT_EQ(t.GetWireSpec(), defaults.GetWireSpec());
        EXPECT_EQ(t.GetLayingMode(), defaults.GetLayingMode());
        EXPECT_EQ(t.GetSystemClassification(), defaults.GetSystemClassification());
    }
    // The two records are told apart by id, so the order in which the scan finds them does not
    // matter.
    const auto& dangling = list[1]->GetId() == L"crt-dangling" ? *list[1] : *list[2];
    EXPECT_EQ(dangling.GetSystemTypeId(), L"no-such-sys");
    EXPECT_EQ(dangling.GetConduitSizeDn(), -5);

    // Nothing stored: false, the list as it was.
    std::filesystem::remove(DataPath());
    EXPECT_FALSE(MepTabulaUtil::ReadCircuitTemplateList(DataPath(), DdtPath(), list));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
}

TEST_F(CircuitTemplateRecordsTest, ScanGoesOnPastTemplatesThatCannotBeMade) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto a = NamedTemplate(L"a", L"1");
    const auto b = NamedTemplate(L"b", L"2");
    ASSERT_TRUE(Write({a.get(), b.get()}));
    m_recorders.Clear();
    {
        // While this is in scope, template creation yields nothing. The read after the block shows
        // that leaving it restores creation.
        FactorySwitch factory({FactorySlot::CircuitTemplate});
        bool answer = true;
        EXPECT_TRUE(ReadAll(&answer).empty());
        EXPECT_FALSE(answer);
    }
    // One warning for each of the two stored records: the scan did not stop at the first failure.
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>(2, L"pTempTemplate为空"));
    EXPECT_EQ(ReadAll().size(), 2u);
}

TEST_F(CircuitTemplateRecordsTest, CreatedAndEditedTemplatesReachTheCloudAsTheirRows) {
    SeedReferredRecords();
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto first = FullTemplate(L"crt-1");
    const auto second = NamedTemplate(L"crt-2", L"6");
    // Both ids are new, so they travel together in a single create request, in the order given.
    ASSERT_TRUE(Write({first.get(), second.get()}));

    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/CreateList/proj-1/CircuitTemplate");
    EXPECT_EQ(requests[0].Header("x-zal-userid"), "user-7");
    EXPECT_EQ(requests[0].Header("Authorization"), "token-7");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    web::json::value body = web::json::value::parse(requests[0].body);
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body.at("duvo_version").as_string(), "3.1.0");
    ASSERT_EQ(body.at("rows").size(), 2u);
    ExpectRow(body.at("rows").at(0), *first, L"crt-1");
    ExpectRow(body.at("rows").at(1), *second, L"crt-2");
    // The user is told once per write, not once per row.
    EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{0, kWriteSent}}));

    // Written again beside a new one: one created send, then one edited send.
    m_server.ClearRequests();
    m_recorders.Clear();
    std::wstring changed = L"YJV";
    second->SetWireSpec(changed);
    const auto third = NamedTemplate(L"crt-3", L"10");
    // The edited template is listed first, yet the create request is still the first to be sent.
    ASSERT_TRUE(Write({second.get(), third.get()}));
    requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/CreateList/proj-1/CircuitTemplate");
    body = web::json::value::parse(requests[0].body);
    ASSERT_EQ(body.at("rows").size(), 1u);
    ExpectRow(body.at("rows").at(0), *third, L"crt-3");

    EXPECT_EQ(requests[1].target, "/api/EditList/proj-1/CircuitTemplate");
    body = web::json::value::parse(requests[1].body);
    EXPECT_EQ(body.at("duvo_version").as_string(), "3.1.0");
    ASSERT_EQ(body.at("rows").size(), 1u);
    const web::json::value& wrapped = body.at("rows").at(0);
    // An edited row is wrapped as id and data, whereas a created row is sent bare.
    EXPECT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped.at("id").as_string(), "crt-2");
    ExpectRow(wrapped.at("data"), *second, L"crt-2");
    // Two requests went out, but they belong to one write and give one notification.
    EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{0, kWriteSent}}));
}

TEST_F(CircuitTemplateRecordsTest, TemplateWithoutIdIsStoredAndSentUnderOneFreshId) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto unnamed = NamedTemplate(L"", L"16");
    ASSERT_TRUE(Write({unnamed.get()}));

    // The generated id is not put back into the caller's template.
    EXPECT_EQ(unnamed->GetId(), L"");
    const auto ids = StoredIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].size(), 36u);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const web::json::value body = web::json::value::parse(requests[0].body);
    // The row must carry the id found in the file, which shows that one id was generated and used
    // for both.
    ExpectRow(body.at("rows").at(0), *unnamed, ids[0]);
    EXPECT_EQ(ReadAll()[0]->GetWireSpec(), L"16");
}

TEST_F(CircuitTemplateRecordsTest, ContainerWritesAndDeletesThroughTheRecordStore) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    auto dataset =
        DuvoDataset::Create(DataPath(), m_dir.WFile("component.db"), m_dir.WFile("combined.db"), m_dir.WFile("binary"));
    dataset->CollectData(false, {TableId_CircuitTemplate});
    ICircuitTemplateData* container = dataset->GetCircuitTemplateData();
    // The container takes ownership of this template, stores it and keeps it in its list.
    // AddCircuitTemplateListToDB below only stores, and the caller keeps its object.
    container->AddCircuitTemplate(NamedTemplate(L"crt-c", L"4"));
    const auto more = NamedTemplate(L"crt-d", L"6");
    container->AddCircuitTemplateListToDB({more.get()});
    EXPECT_EQ(StoredIds(), (std::vector<std::wstring>{L"crt-c", L"crt-d"}));

    // Only the added template joined the container's list.
    container->DeleteCircuitTemplateList(container->GetCircuitTemplateList());
    EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-d"});
    EXPECT_TRUE(container->GetCircuitTemplateList().empty());
    const auto requests = m_server.Requests();
    // Two creates, one for each add, followed by one removal.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/api/RemoveList/proj-1/CircuitTemplate");
    // Parsed before comparing, so spacing in the body does not matter.
    EXPECT_EQ(web::json::value::parse(requests[2].body), web::json::value::parse(R"({"ids":["crt-c"]})"));
}

TEST_F(CircuitTemplateRecordsTest, DeletionRemovesTheRecordsAndSendsTheirIds) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto a = NamedTemplate(L"crt-a", L"1");
    const auto b = NamedTemplate(L"crt-b", L"2");
    const auto c = NamedTemplate(L"crt-c", L"3");
    const auto neverStored = NamedTemplate(L"crt-x", L"4");
    ASSERT_TRUE(Write({a.get(), b.get(), c.get()}));
    m_server.ClearRequests();
    m_recorders.Clear();

    // A null entry is passed over; what was deleted is still sent.
    EXPECT_TRUE(Delete({a.get(), nullptr, neverStored.get(), c.get()}));
    EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-b"});
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"circuitTemplateList[i]为空"});
    // Throws if nothing was sent, which ends the test as a failure.
    const RecordedRequest sent = m_server.Requests().at(0);
    EXPECT_EQ(m_server.RequestCount(), 1u);
    EXPECT_EQ(sent.target, "/api/RemoveList/proj-1/CircuitTemplate");
    EXPECT_EQ(sent.Header("Authorization"), "token-7");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    EXPECT_EQ(web::json::value::parse(sent.body), web::json::value::parse(R"({"ids":["crt-a","crt-c"]})"));
    EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{0, kDeleteSent}}));

    // Templates without records: nothing to send, nothing to tell.
    m_server.ClearRequests();
    m_recorders.Clear();
    // crt-a was deleted above, so neither entry has a record now. That counts as success, not as
    // an error.
    EXPECT_TRUE(Delete({a.get(), neverStored.get()}));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(Notifications().empty());

    // A deletion never makes a settings file.
    std::filesystem::remove(DataPath());
    EXPECT_FALSE(Delete({b.get()}));
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CircuitTemplateRecordsTest, FailedSendsAnswerFalseAndTellTheUser) {
    // Three ways to fail: a refusal code in a good response, an error status around a body that
    // reports success, and no response at all.
    const std::pair<const char*, ScriptedResponse> failures[] = {
        {"refused", ScriptedResponse::Json(R"({"code":"10003","data":null})")},
        {"status 500", ScriptedResponse::Json(kOk, 500)},
        {"dropped connection", ScriptedResponse::Dropped()},
    };
    for (const auto& [name, response] : failures) {
        SCOPED_TRACE(name);
        // Each round starts without a file, so crt-new is a create again and not an edit.
        std::filesystem::remove(DataPath());
        AnswerSendsWith(response);
        const auto created = NamedTemplate(L"crt-new", L"1");
        m_recorders.Clear();
        EXPECT_FALSE(Write({created.get()}));
        EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{2, kWriteNotSent}}));
        // The local record stays although the send failed; a failed send does not undo the write.
        EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-new"});

        // An edit that fails beside a create that succeeds still fails the write.
        AnswerSendsWith(response);
        m_server.AnswerPath("/api/CreateList/proj-1/CircuitTemplate", ScriptedResponse::Json(kOk));
        const auto another = NamedTemplate(L"crt-other", L"2");
        m_recorders.Clear();
        // crt-new is stored by now and goes out as the failing edit, while crt-other is the create
        // that succeeds.
        EXPECT_FALSE(Write({created.get(), another.get()}));
        EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{2, kWriteNotSent}}));

        m_recorders.Clear();
        EXPECT_FALSE(Delete({created.get()}));
        EXPECT_EQ(Notifications(), (std::vector<std::pair<int, std::wstring>>{{2, kDeleteNotSent}}));
        // The deletion also stands locally after its failed send, so only crt-other is left.
        EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-other"});
    }
}

TEST_F(CircuitTemplateRecordsTest, WriteThatFailsLocallySendsNothing) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto t = NamedTemplate(L"crt-1", L"1");
    {
        // The inner scope closes the stream, so the text is on disk before the next call opens the
        // file.
        std::ofstream notRecords(m_dir.File("settings.zset"));
        notRecords << "not a record file";
    }
    EXPECT_FALSE(Write({t.get()}));
    EXPECT_FALSE(Delete({t.get()}));
    // The directory does not exist, so the file cannot be created there.
    EXPECT_FALSE(MepTabulaUtil::WriteCircuitTemplateList(m_dir.WFile("missing/settings.zset"), DdtPath(), {t.get()}));
    EXPECT_EQ(m_server.RequestCount(), 0u);
    // A failure before the send is reported through the return value alone, with no message to the
    // user.
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(CircuitTemplateRecordsTest, WithoutCollaborationOrProjectNothingIsSent) {
    AnswerSendsWith(ScriptedResponse::Json(kOk));
    const auto t = NamedTemplate(L"crt-1", L"1");

    // Null entries are passed over; an empty list still makes the file.
    EXPECT_TRUE(Write({}));
    EXPECT_TRUE(std::filesystem::exists(DataPath()));
    // Collaboration is still configured at this point, yet the write succeeds without a request
    // because no template is left to send.
    EXPECT_TRUE(Write({nullptr}));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"circuitTemplate为空"});

    // Without a project id the local change is the whole job, so write and delete answer true.
    Configure(L"");
    EXPECT_TRUE(Write({t.get()}));
    EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-1"});
    EXPECT_TRUE(Delete({t.get()}));
    EXPECT_TRUE(StoredIds().empty());

    CollaborationProjectSettingForPS::Unconfigure();
    m_recorders.Clear();
    // Without any configuration the answer is false, but the record has already been stored. The
    // deletion below likewise removes it and answers false.
    EXPECT_FALSE(Write({t.get()}));
    EXPECT_EQ(StoredIds(), std::vector<std::wstring>{L"crt-1"});
    EXPECT_FALSE(Delete({t.get()}));
    EXPECT_TRUE(StoredIds().empty());
    // One warning from the write and one from the deletion.
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>(2, L"pProjectSetting为空"));

    // The request log was never cleared, so this covers the whole test, including the writes made
    // while proj-1 was configured.
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(CircuitTemplateRecordsTest, ReaderRefusesNullArguments) {
    auto t = IDuvoProjectSettingCircuitTemplate::Create();
    // Each call has one null argument and one valid object, so each warning can be tied to its own
    // check.
    EXPECT_FALSE(MepTabulaUtil::read_circuit_template_att(nullptr, t));
    CTabula tb;
    tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> none;
    EXPECT_FALSE(MepTabulaUtil::read_circuit_template_att(&tb, none));
    EXPECT_EQ(m_recorders.WarningMessages(), (std::vector<std::wstring>{L"tb为空", L"retTemplate为空"}));
}

}  // namespace
}  // namespace duvo::test
