/*
 * Checks the container of material series and serie groups, and the connector container that lists
 * the fittings of those series. The fixture first prepares category and component files, then
 * creates one dataset that the tests share through Series(). Additions and deletions are followed
 * into the data file and the status log, where series are kept under class "SMS" and groups under
 * "MSG". Other tests write series straight to the file, or through the container, and check what a
 * later collection brings back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoProjectSettingComponent.h"
#include "IConnectorData.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IMEPMaterialSerieData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using Names = std::vector<std::wstring>;
using SerieHandle = tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>;
using GroupHandle = tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>;

// Holds one dataset per test along with builders for series, groups and fittings. Lookups in the
// data file and the log take the class code as an argument, so the same helpers serve both series
// and groups.
class SerieDataTest : public test::RecordTest {
protected:
    // The category codes in the text file and in the component rows must agree with those the
    // tests pass to Fittings(): 2001010 for the pipe elbow and 1001010 for the duct elbow.
    void SetUp() override {
        {
            // The surrounding block closes the stream, and so flushes the text to disk, before
            // Load reads the file.
            std::ofstream out(m_dir.File("categories.txt"), std::ios::binary);
            out << "discipline|1|HVAC|HVAC\ndiscipline|2|Plumbing|Plumbing\n"
                   "category|2001010|2||Pipe Elbow|Pipe Elbow\ncategory|1001010|1||Duct Elbow|Duct Elbow\n";
        }
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("categories.txt")));
        std::vector<test::ComponentRow> rows(2);
        rows[0].id = L"pipe-elbow";
        rows[0].categoryCode = L"2001010";
        rows[1].id = L"duct-elbow";
        rows[1].categoryCode = L"1001010";
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("Component.db"), rows));
        m_dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_dir.WFile("Component.db"),
                                                              m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
        ASSERT_TRUE(m_dataset);
    }
    // Load works through a static call, so the categories would outlive the test object. Resetting
    // them keeps one test's table from reaching the next.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    // Collects the given table on every call, so the list then reflects the table last asked for.
    // The pointer belongs to m_dataset and must not be kept beyond it.
    IMEPMaterialSerieData* Series(DuvoProjectSettingTableId table = TableId_PlumbingPipeMEPMaterialSerie) {
        return m_dataset->GetMEPMaterialSerieData(table);
    }

    // The serie starts without fittings or group; tests that need them attach them before storing
    // it.
    static SerieHandle Serie(const std::wstring& name, DuvoProjectSettingMEPObjectType type = MEPObjectType_Pipe,
                             MEPDisciplineId discipline = MEPDiscipline_Plumbing) {
        SerieHandle serie = IDuvoDataSetFactory::Get()->CreateMEPMaterialSerie();
        std::wstring text = name;
        serie->SetName(text);
        serie->SetMEPType(type);
        serie->SetDisciplineId(discipline);
        return serie;
    }
    static SerieHandle WithId(SerieHandle serie, const std::wstring& id) {
        std::wstring text = id;
        serie->SetId(text);
        return serie;
    }
    static GroupHandle Group(const std::wstring& name, DuvoProjectSettingMEPObjectType type = MEPObjectType_Pipe,
                             MEPDisciplineId discipline = MEPDiscipline_Plumbing) {
        GroupHandle group = IDuvoDataSetFactory::Get()->CreateMEPMaterialSerieGroup();
        std::wstring text = name;
        group->SetName(text);
        group->SetMEPType(type);
        group->SetDisciplineId(discipline);
        return group;
    }
    // Builds a connection serie with a single elbow fitting. Its name carries the component id,
    // for example "fittings duct-elbow", which lets a test tell from the name which serie came
    // back.
    static tesk::OwnerPtr<IProjectSettingConnectionSerie> Fittings(MEPConnectorType connector,
                                                                   const std::wstring& componentId,
                                                                   const std::wstring& category) {
        auto serie = IDuvoDataSetFactory::Get()->CreateConnectionSerie();
        std::wstring name = L"fittings " + componentId;
        serie->SetName(name);
        serie->SetConnectionType(connector);
        // Clone turns the temporary component into an owned handle, which is the form AddFitting
        // is given.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component =
            DuvoProjectSettingComponent(componentId, category).Clone();
        serie->AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 1.0, 10.0);
        return serie;
    }

    static Names SerieNames(const IMEPMaterialSerieData& data) {
        Names names;
        for (const auto* s : data.GetSerieList()) names.push_back(s->GetName());
        return names;
    }
    static Names GroupNames(const IMEPMaterialSerieData& data) {
        Names names;
        for (const auto* g : data.GetSerieGroupList()) names.push_back(g->GetName());
        return names;
    }
    // False means either that the record is absent or that the file could not be opened. A check
    // for absence is therefore stronger next to one that finds another record in the same file.
    bool Stored(const char* classCode, const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return false;
        // The answer is saved first so that the session can be closed on both outcomes.
        const bool found = tb.fetchEqualRec(classCode, id);
        tb.closeDatabase();
        return found;
    }
    // Gives nullopt for a missing log, a missing record and a missing status field alike. Tests
    // use this to assert that the log holds no note for an id.
    std::optional<short> NoteStatus(const char* classCode, const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<short> status;
        short value = 0;
        if (tb.fetchEqualRec(classCode, id) && tb.getShort(1109, value)) status = value;
        tb.closeDatabase();
        return status;
    }

    // Owns the containers that the tests reach through raw pointers, so it has to live as long as
    // the test body.
    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

TEST_F(SerieDataTest, SerieAdditionsAndDeletionsWriteThroughWithLogNotes) {
    IMEPMaterialSerieData* data = Series();
    ASSERT_NE(data, nullptr);
    data->AddSerie(WithId(Serie(L"a"), L"id-a"));
    data->AddSerie(WithId(Serie(L"b"), L"id-b"));
    EXPECT_TRUE(Stored("SMS", L"id-a"));
    EXPECT_EQ(NoteStatus("SMS", L"id-a"), 1);

    // Same id: replaced in place, still noted as created until an upload.
    data->AddSerie(WithId(Serie(L"a2"), L"id-a"));
    EXPECT_EQ(SerieNames(*data), (Names{L"a2", L"b"}));
    EXPECT_EQ(NoteStatus("SMS", L"id-a"), 1);
    // Deleting the log stands in for an upload. Without a "created" note to preserve, the next
    // write to the same id is noted as an edit, status 2.
    ASSERT_TRUE(std::filesystem::remove(StatusPath()));
    data->AddSerie(WithId(Serie(L"a3"), L"id-a"));
    EXPECT_EQ(NoteStatus("SMS", L"id-a"), 2);

    // Write only.
    auto outside = WithId(Serie(L"outside"), L"id-out");
    data->AddSerieToDB(outside.get());
    EXPECT_TRUE(Stored("SMS", L"id-out"));
    EXPECT_EQ(SerieNames(*data), (Names{L"a3", L"b"}));

    m_recorders.Clear();
    // Three cases in one call: an object from the list, a null, and an object that was only ever
    // written to the file. The last has no list entry to remove, but its record must still go.
    data->DeleteSerieList({data->GetSerieList()[0], nullptr, outside.get()});
    EXPECT_EQ(SerieNames(*data), Names{L"b"});
    EXPECT_FALSE(Stored("SMS", L"id-a"));
    EXPECT_FALSE(Stored("SMS", L"id-out"));
    EXPECT_TRUE(Stored("SMS", L"id-b"));
    // "id-a" was noted as edited after the log was renewed, so its removal has to be recorded.
    // "id-out" was first written after that point, so its note was "created" and the removal
    // cancels it.
    EXPECT_EQ(NoteStatus("SMS", L"id-a"), 3);
    // Created and removed before any upload: no trace in the log.
    EXPECT_EQ(NoteStatus("SMS", L"id-out"), std::nullopt);
    // The single null is reported twice, first by the record store and then by the container, and
    // the order is part of the check.
    EXPECT_EQ(m_recorders.WarningMessages(), (Names{L"serie为空", L"serieList[i]为空"}));

    // An empty handle is refused with a warning, and the list stays as it was.
    data->AddSerie(SerieHandle());
    EXPECT_TRUE(m_recorders.AnyContains(L"pSerie为空"));
    EXPECT_EQ(SerieNames(*data), Names{L"b"});
}

TEST_F(SerieDataTest, GroupAdditionsAndDeletionsLeaveTheSeriesAlone) {
    IMEPMaterialSerieData* data = Series();
    data->AddSerie(Serie(L"serie"));
    GroupHandle group = Group(L"g1");
    // Read before the move below, which leaves the handle empty.
    const std::wstring id = group->GetId();
    data->AddSerieGroup(std::move(group));
    data->AddSerieGroup(Group(L"g2"));
    EXPECT_TRUE(Stored("MSG", id));
    EXPECT_EQ(NoteStatus("MSG", id), 1);
    EXPECT_EQ(GroupNames(*data), (Names{L"g1", L"g2"}));

    // With the log still in place the group would be noted as created, and deleting it would then
    // leave no note at all. Renewing the log is what makes status 3 appear below.
    ASSERT_TRUE(std::filesystem::remove(StatusPath()));
    m_recorders.Clear();
    // The null comes first to show that it does not stop the entries after it from being handled.
    data->DeleteSerieGroupList({nullptr, data->GetSerieGroupList()[0]});
    EXPECT_EQ(GroupNames(*data), Names{L"g2"});
    EXPECT_EQ(SerieNames(*data), Names{L"serie"});
    EXPECT_FALSE(Stored("MSG", id));
    EXPECT_EQ(NoteStatus("MSG", id), 3);
    // Here both layers use the same text, so one null entry produces two identical warnings.
    EXPECT_EQ(m_recorders.WarningMessages(), (Names{L"groupList[i]为空", L"groupList[i]为空"}));
}

TEST_F(SerieDataTest, CollectionReadsSeriesGroupsAndRefreshesById) {
    SerieHandle pipe = Serie(L"pipe");
    pipe->SetSerieGroup(Group(L"pipe group"));
    auto fittings = Fittings(MEPConnector_Pipe1, L"pipe-elbow", L"2001010");
    pipe->SetConnectionSerie(fittings);
    const std::wstring pipeId = pipe->GetId();
    // Written directly to the file, past the container, so whatever Series() lists afterwards must
    // have been collected from disk. The group and the fittings travel with the serie in this one
    // call.
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), pipe.get()));
    SerieHandle tray = Serie(L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical);
    tray->SetSerieGroup(Group(L"tray group"));
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), tray.get()));

    IMEPMaterialSerieData* data = Series(TableId_PlumbingPipeMEPMaterialSerie);
    EXPECT_EQ(SerieNames(*data), Names{L"pipe"});
    EXPECT_EQ(GroupNames(*data), Names{L"pipe group"});
    ASSERT_NE(data->GetSerieList()[0]->GetConnectionSerie(), nullptr);
    EXPECT_EQ(data->GetSerieList()[0]->GetConnectionSerie()->GetProducts().size(), 1u);

    // Cable-tray series come without their groups.
    data = Series(TableId_CableTrayMEPMaterialSerie);
    EXPECT_EQ(SerieNames(*data), Names{L"tray"});
    EXPECT_TRUE(GroupNames(*data).empty());

    // Returning to the pipe table drops the tray serie from the list, which gives the id lookups
    // below a known start of one entry.
    data = Series(TableId_PlumbingPipeMEPMaterialSerie);
    // An id without a record adds nothing and leaves the list alone.
    data->GetAndAddSerieById(L"unknown");
    EXPECT_EQ(SerieNames(*data), Names{L"pipe"});
    // Used only for its address. The refresh puts a newly read object in place of this one, so it
    // must not be dereferenced afterwards.
    const IProjectSettingMEPMaterialSerie* before = data->GetSerieList()[0];
    data->GetAndAddSerieById(pipeId);
    ASSERT_EQ(data->GetSerieList().size(), 1u);
    EXPECT_NE(data->GetSerieList()[0], before);
    // Lookup by id is not limited to the collected table: the cable tray serie is appended to a
    // list that held only a pipe serie.
    data->GetAndAddSerieById(tray->GetId());
    EXPECT_EQ(SerieNames(*data), (Names{L"pipe", L"tray"}));

    // Starts with text in it so that the check below can show the output is cleared when nothing
    // refers to the serie.
    std::wstring referrer = L"stale";
    EXPECT_FALSE(data->IsTheMEPMaterialSeireReferred(data->GetSerieList()[0], referrer));
    EXPECT_TRUE(referrer.empty());
}

TEST_F(SerieDataTest, ConnectorDataListsTheSeriesOfItsConnectorType) {
    // The pipe serie is there to be filtered out. Both series are stored, but the duct connector
    // table may list only the fittings whose connector type is duct.
    SerieHandle pipe = Serie(L"pipe");
    auto pipeFittings = Fittings(MEPConnector_Pipe1, L"pipe-elbow", L"2001010");
    pipe->SetConnectionSerie(pipeFittings);
    SerieHandle duct = Serie(L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC);
    auto ductFittings = Fittings(MEPConnector_Duct, L"duct-elbow", L"1001010");
    duct->SetConnectionSerie(ductFittings);
    IMEPMaterialSerieData* data = Series();
    data->AddSerie(std::move(pipe));
    data->AddSerie(std::move(duct));

    IConnectorData* connectors = m_dataset->GetConnectionSerieData(TableId_DuctConnectionSerie);
    ASSERT_NE(connectors, nullptr);
    const auto list = connectors->GetConnectionSerieList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetName(), L"fittings duct-elbow");
    EXPECT_EQ(list[0]->GetConnectionType(), MEPConnector_Duct);
    const auto products = list[0]->GetProducts();
    ASSERT_EQ(products.size(), 1u);
    // The component id shows that the fitting kept its link to the right component through storage
    // and collection.
    EXPECT_EQ(products[0].m_pComponent->GetId(), L"duct-elbow");
    // A connector type without any series yields an empty list, not a null container.
    EXPECT_TRUE(m_dataset->GetConnectionSerieData(TableId_ConduitConnectionSerie)->GetConnectionSerieList().empty());
}

}  // namespace
