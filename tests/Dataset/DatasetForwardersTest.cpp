// The dataset operations that hand their work to the record store, the component
// library or the cloud: each must reach the file of its own path and hand back
// what it is told.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CollaborationProjectSettingForPS.h"
#include "ComponentDbFixture.h"
#include "DuvoComponentSqlUtil.h"
#include "DuvoProject.h"
#include "DuvoProjectSettingComponent.h"
#include "DuvoUserSessionUtils.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace duvo::test {
namespace {

// A leaf category of the given code.
class LeafCategory final : public IDuvoCategoryInfo {
public:
    explicit LeafCategory(std::wstring code) : m_code(std::move(code)) {}
    MEPDisciplineId GetDisciplineId() const override { return MEPDiscipline_Plumbing; }
    std::wstring GetParentStandardCode() const override { return L""; }
    // With no children to offer, a read for this category has just its own code to go by.
    std::map<std::wstring, const IDuvoCategoryInfo*> GetChildCategories() const override { return {}; }
    std::wstring GetStandardCode() const override { return m_code; }
    std::wstring GetEnglishName() const override { return L""; }
    std::wstring GetName() const override { return L""; }

private:
    std::wstring m_code;
};

// Covers the calls that pass through the dataset to a component database, the settings file or the
// HTTP server. Results are read back past the dataset, through the component library, the tabula
// session or the recorded requests, so a wrong path cannot hide behind a matching wrong read.
class DatasetForwardersTest : public RecordTest {
protected:
    // Only paths are handed over here. A test meets missing files until it writes them itself.
    void SetUp() override {
        m_dataset = DuvoDataset::Create(DataPath(), m_dir.WFile("component.db"), m_dir.WFile("combined.db"),
                                        m_dir.WFile("binary"));
        ASSERT_TRUE(m_dataset);
    }
    // The cloud settings are held statically, so a configuration left behind would reach the next
    // test, and the one that expects a warning about missing settings would fail.
    void TearDown() override { CollaborationProjectSettingForPS::Unconfigure(); }

    // Ids of the components of the category stored in a component database.
    static std::vector<std::wstring> StoredIds(const std::wstring& databasePath, const std::wstring& code) {
        const LeafCategory category(code);
        std::vector<DuvoComponentSqlUtil::ComponentHandle> components;
        // The empty condition list leaves the rows of this category unfiltered, and they come back
        // in stored order, which the callers compare as well.
        DuvoComponentSqlUtil::ReadComponentListWithCondition(databasePath, &category, {}, components, false);
        std::vector<std::wstring> ids;
        for (const auto& component : components) ids.push_back(component->GetId());
        return ids;
    }

    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

TEST_F(DatasetForwardersTest, ComponentIdsAreRenamedInTheComponentDatabaseOnly) {
    // E1 is stored in both databases, so a rename that also reached the combined one would show.
    // E2 is in no map and must keep its id and its place: E1, E2 becomes E9, E2.
    ASSERT_TRUE(WriteComponentDb(m_dir.File("component.db"), {{L"E1", L"ELB", 1, 2001, L"弯头", L"T1", {}},
                                                              {L"E2", L"ELB", 1, 2002, L"弯头", L"T1", {}}}));
    ASSERT_TRUE(WriteComponentDb(m_dir.File("combined.db"), {{L"E1", L"ELB", 1, 2001, L"弯头", L"T1", {}}}));

    std::map<std::wstring, std::wstring> componentIds{{L"E1", L"E9"}};
    std::map<std::wstring, std::wstring> typeIds;
    EXPECT_TRUE(m_dataset->UpdateAllComponentId(componentIds, typeIds));
    EXPECT_EQ(StoredIds(m_dir.WFile("component.db"), L"ELB"), (std::vector<std::wstring>{L"E9", L"E2"}));
    EXPECT_EQ(StoredIds(m_dir.WFile("combined.db"), L"ELB"), std::vector<std::wstring>{L"E1"});
    // The maps are handed over as they are.
    EXPECT_EQ(componentIds, (std::map<std::wstring, std::wstring>{{L"E1", L"E9"}}));
}

TEST_F(DatasetForwardersTest, FittingComponentIdsAreReplacedInTheDatasetFile) {
    EXPECT_FALSE(m_dataset->ReplaceFittingComponentId({{L"A", L"B"}}));  // no settings file yet

    auto serie = IDuvoDataSetFactory::Get()->CreateMEPMaterialSerie();
    auto fittings = IDuvoDataSetFactory::Get()->CreateConnectionSerie();
    fittings->SetConnectionType(MEPConnector_Pipe1);
    tesk::OwnerPtr<IDuvoProjectSettingComponent> component = DuvoProjectSettingComponent(L"A", L"2001010").Clone();
    fittings->AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 1.0, 2.0);
    serie->SetConnectionSerie(fittings);
    // Writing the serie creates the settings file whose absence made the first call fail.
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), serie.get()));
    // The stamp must still be empty here, otherwise the check after the replacement could not tell
    // who wrote it.
    ASSERT_TRUE(m_dataset->GetLastUpdateTimePointString().empty());

    EXPECT_TRUE(m_dataset->ReplaceFittingComponentId({{L"A", L"B"}}));
    // The replacement stamps the header of the file it changed.
    EXPECT_FALSE(m_dataset->GetLastUpdateTimePointString().empty());
    // The map goes over old to new: the fitting now names "B".
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false));
    // One connection serie was stored, so the first COS record is the one that holds the elbow.
    ASSERT_TRUE(tb.fetchFirstMember("COS"));
    CByteBuffer items;
    ASSERT_TRUE(tb.getBinaryArray(1611, items));
    // The exact length guards the fixed offset below: if the stored layout changes, the test stops
    // here instead of reading the id from the wrong place. Offset 58 lies within the 106 bytes.
    ASSERT_EQ(items.dataLen(), 106);
    constexpr int kComponentIdOffset = 58;
    EXPECT_STREQ(reinterpret_cast<const char*>(items.data() + kComponentIdOffset), "B");
    EXPECT_TRUE(tb.closeDatabase());
}

TEST_F(DatasetForwardersTest, VersionComparisonHandsBackBothVersions) {
    LoopbackHttpServer server;
    DuvoUserSessionUtils::SetSignedInUser(L"user-1", L"token-1");
    // The server has to exist first, as its base URL is part of the settings. The project id given
    // here returns in the request path answered below.
    CollaborationProjectSettingForPS::Configure({server.WideBaseUrl(), 5, L"proj-1", L"ds-1"});
    {
        // Creates an empty settings file and closes it again before the dataset opens it by path.
        auto tb = MepTabulaUtil::NewTabula();
        ASSERT_TRUE(tb && MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), tb.get(), true, true));
        tb->closeDatabase();
    }

    // One row is one round trip. A cloud answer of 7 with nothing stored gives 7 and -1; an answer
    // of 6 with 5 stored gives 6 and 5. An answer of -1 is passed on as it is, while 0 comes back
    // as -2.
    struct Case {
        const char* cloudData;
        int storedLocal;  // 0: none stored
        int cloud;
        int local;
    };
    // In this order: the file has no header until the second case stores a version.
    const Case cases[] = {
        {"7", 0, 7, -1},
        {"6", 5, 6, 5},
        {"-1", 3, -1, 3},
        {"0", 3, -2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloudData);
        if (c.storedLocal > 0) {
            ASSERT_TRUE(m_dataset->SetLocalVersion(c.storedLocal));
        }
        // The number is spliced in unquoted, so the first body reads {"code":"10000","data":7}.
        server.AnswerPath("/api/GetVersion/proj-1",
                          ScriptedResponse::Json(std::string("{\"code\":\"10000\",\"data\":") + c.cloudData + "}"));
        std::wstring projectId, timeText;
        // No row expects 99, so an output the call leaves untouched fails the comparison.
        int cloud = 99, local = 99;
        m_dataset->CompareCloudVersion(projectId, cloud, local, timeText);
        EXPECT_EQ(cloud, c.cloud);
        EXPECT_EQ(local, c.local);
    }
}

TEST_F(DatasetForwardersTest, WorkUnitReportGoesOutForTheWorkingDataset) {
    LoopbackHttpServer server;
    DuvoUserSessionUtils::SetSignedInUser(L"user-1", L"token-1");
    // The user is already signed in, so what stops this call is the missing project settings.
    EXPECT_FALSE(m_dataset->SendUpdateSettingDataInfo({L"sys-1"}, 1));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"pSettings为空"});

    CollaborationProjectSettingForPS::Configure({server.WideBaseUrl(), 5, L"proj-1", L"ds-1"});
    // Two answers are queued for three calls. Code 10000 makes the first succeed and 10001 makes
    // the second fail, though both arrive as valid JSON.
    server.Enqueue(ScriptedResponse::Json(R"({"code":"10000","data":null})"));
    server.Enqueue(ScriptedResponse::Json(R"({"code":"10001","data":null})"));
    EXPECT_TRUE(m_dataset->SendUpdateSettingDataInfo({L"sys-1", L"系统-2"}, 0));
    EXPECT_FALSE(m_dataset->SendUpdateSettingDataInfo({L"sys-1"}, 1));
    // An empty id list fails without a request, which is why the server has seen two and not
    // three.
    EXPECT_FALSE(m_dataset->SendUpdateSettingDataInfo({}, 1));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/workunit/uploadData");
    // Both sides are parsed, so spacing and member order do not matter, while the order of the ids
    // does. The dataset id ds-1 travels as workunitId.
    EXPECT_EQ(web::json::value::parse(requests[0].body),
              web::json::value::parse(
                  R"({"projectId":"proj-1","workunitId":"ds-1","dataIds":["sys-1","系统-2"],"dataStatus":0})"));
    EXPECT_TRUE(m_recorders.LogLines().empty());
}

}  // namespace
}  // namespace duvo::test
