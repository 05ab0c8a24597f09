/*
 * Exercises the storage of MEP material series and their groups by writing them through
 * MepTabulaUtil and checking the result from two sides: the raw records in the data file and the
 * objects the readers rebuild. The fixture first lays down a category file and a component
 * database, then its builders make series, size modules, fittings and groups in memory. Raw
 * lookups open their own session and close it again, so a check sees what has reached the file. A
 * separate status file notes what a write or delete did; tests drop it beforehand to isolate the
 * notes of one call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoProjectSettingComponent.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingSizeModule.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

using SerieHandle = tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>;
using GroupHandle = tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>;

// One entry of the status file, read back as raw codes. In these tests status is 1 for a first
// write, 2 for a rewrite and 3 for a removal. A pipe serie in plumbing gives type 1 and discipline
// 2, a duct group in HVAC gives 2 and 1.
struct LogNote {
    short status = 0;
    short mepType = 0;
    short discipline = 0;
    // Compares all three fields, which lets EXPECT_EQ match a whole note, also through
    // std::optional.
    bool operator==(const LogNote&) const = default;
};

// The two category codes must stay equal to those in the component rows of SetUp and in Fittings,
// and both rows name discipline 2 as their parent.
constexpr char kCategories[] =
    "discipline|1|HVAC|HVAC\n"
    "discipline|2|Plumbing|Plumbing\n"
    "category|2001010|2||Pipe Elbow|Pipe Elbow\n"
    "category|2001020|2||Pipe Tee|Pipe Tee\n";

class MEPMaterialSerieRecordsTest : public test::RecordTest {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on both
    // files being in place.
    void SetUp() override {
        {
            // The inner block destroys the stream, which flushes and closes the file before Load
            // opens it by name.
            std::ofstream out(m_dir.File("categories.txt"), std::ios::binary);
            out << kCategories;
        }
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("categories.txt")));
        std::vector<test::ComponentRow> rows(2);
        rows[0].id = L"elbow-1";
        rows[0].categoryCode = L"2001010";
        rows[1].id = L"tee-1";
        rows[1].categoryCode = L"2001020";
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("components.db"), rows));
    }
    // Load and Reset are static calls, so the categories are not tied to the lifetime of one
    // fixture object and have to be undone by hand after each test.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    std::wstring ComponentDb() const { return m_dir.WFile("components.db"); }
    static IDuvoDataSetFactory* Factory() { return IDuvoDataSetFactory::Get(); }

    // The name is copied into a local so that the setter gets a modifiable lvalue; the same is
    // done in the other builders. createTime stays 0 unless a test wants to see what becomes of
    // it.
    static GroupHandle Group(const std::wstring& name, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                             std::int64_t createTime = 0) {
        GroupHandle group = Factory()->CreateMEPMaterialSerieGroup();
        std::wstring text = name;
        group->SetName(text);
        group->SetMEPType(type);
        group->SetDisciplineId(discipline);
        group->SetCreateTime(createTime);
        return group;
    }

    // A stored pipe size module, so the serie's reference can be followed.
    tesk::OwnerPtr<IProjectSettingSizeModule> StoredSizeModule(const std::wstring& name) const {
        // Unlike the other builders this one writes to the data file. The check is EXPECT_TRUE
        // because ASSERT macros need a function returning void; on failure the test is marked as
        // failed and the module is still returned.
        auto module = Factory()->CreateSizeModule();
        std::wstring text = name;
        module->SetName(text);
        module->SetMEPType(MEPObjectType_Pipe);
        module->SetDisciplineId(MEPDiscipline_Plumbing);
        EXPECT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), module.get()));
        return module;
    }

    // Builds a pipe connection serie with two products, elbow-1 followed by tee-1. Tests compare
    // the ids read back in this order.
    static tesk::OwnerPtr<IProjectSettingConnectionSerie> Fittings(const std::wstring& name) {
        auto serie = Factory()->CreateConnectionSerie();
        std::wstring text = name;
        serie->SetName(text);
        serie->SetObjectType(MEPObjectType_Pipe);
        serie->SetConnectionType(MEPConnector_Pipe1);
        // Class template argument deduction turns the literals into const wchar_t pointers, so
        // both pairs have the same type although the strings differ in length, as the braced list
        // requires.
        for (const auto& [id, code] : {std::pair{L"elbow-1", L"2001010"}, std::pair{L"tee-1", L"2001020"}}) {
            tesk::OwnerPtr<IDuvoProjectSettingComponent> component = DuvoProjectSettingComponent(id, code).Clone();
            serie->AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 1.0, 100.0);
        }
        return serie;
    }

    // The defaults are what the status notes show as type 1 and discipline 2. Nothing is stored
    // until a test calls Write.
    static SerieHandle Serie(const std::wstring& name, DuvoProjectSettingMEPObjectType type = MEPObjectType_Pipe,
                             MEPDisciplineId discipline = MEPDiscipline_Plumbing) {
        SerieHandle serie = Factory()->CreateMEPMaterialSerie();
        std::wstring text = name;
        serie->SetName(text);
        serie->SetMEPType(type);
        serie->SetDisciplineId(discipline);
        return serie;
    }

    // A serie holding a stored size module, a connection serie and a group.
    SerieHandle FullSerie(const std::wstring& name) const {
        SerieHandle serie = Serie(name);
        // 0.1 has no exact binary form, so this value reveals the precision in which sizes are
        // stored.
        serie->SetMinSize(0.1);
        serie->SetMaxSize(5000.0);
        // Larger than 32 bits can hold, so a create time cut to 32 bits would fail the round trip.
        serie->SetCreateTime(1700000000123);
        serie->SetJunctionType(PreferredJunction_Tap);
        // The module is already in the file when the serie refers to it, whereas the fittings and
        // the group below exist in memory and are stored by the serie write itself.
        auto module = StoredSizeModule(name + L" sizes");
        serie->SetSizeModule(module);
        auto fittings = Fittings(name + L" fittings");
        serie->SetConnectionSerie(fittings);
        // The group is built as duct and HVAC on purpose, differing from the pipe and plumbing
        // serie, so a test can tell whose values end up in the group record.
        serie->SetSerieGroup(Group(name + L" group", MEPObjectType_Duct, MEPDiscipline_HVAC));
        return serie;
    }

    bool Write(const IProjectSettingMEPMaterialSerie* serie) const {
        return MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), serie);
    }

    // The reader's return value is dropped. The handle starts out null and callers assert it
    // before use; tests that care about the result itself call the reader directly.
    SerieHandle Read(const std::wstring& id) const {
        SerieHandle serie;
        MepTabulaUtil::ReadMEPMaterialSerie(DataPath(), DdtPath(), ComponentDb(), id, serie);
        return serie;
    }

    // Runs fn on the record of the class and id, when it exists.
    template <class Fn>
    bool OnRecord(const std::wstring& path, const char* classCode, const std::wstring& id, Fn fn) const {
        // Returns false both when the session cannot be opened and when the record is missing. fn
        // runs while the record is current and the session open, so it has to copy out what it
        // needs.
        CTabula tb;
        // The first flag is false for lookups here and true in the tests that create or delete
        // records themselves.
        if (!MepTabulaUtil::OpenTabulaSession(path, DdtPath(), &tb, false, false)) return false;
        const bool found = tb.fetchEqualRec(classCode, id);
        if (found) fn(tb);
        tb.closeDatabase();
        return found;
    }
    bool Exists(const char* classCode, const std::wstring& id) const {
        return OnRecord(DataPath(), classCode, id, [](CTabula&) {});
    }
    // Gives nullopt for a missing record as well as for a field that cannot be read, so comparing
    // with a value checks both at once.
    std::optional<std::wstring> Text(const char* classCode, const std::wstring& id, short field) const {
        std::optional<std::wstring> result;
        OnRecord(DataPath(), classCode, id, [&](CTabula& tb) {
            std::wstring text;
            if (tb.getWsz(field, text)) result = text;
        });
        return result;
    }
    std::optional<short> Short(const char* classCode, const std::wstring& id, short field) const {
        std::optional<short> result;
        OnRecord(DataPath(), classCode, id, [&](CTabula& tb) {
            short value = 0;
            if (tb.getShort(field, value)) result = value;
        });
        return result;
    }
    // A missing record also gives false. An expected false therefore says something about the
    // field only when the test shows elsewhere that the record exists.
    bool HasField(const char* classCode, const std::wstring& id, short field) const {
        bool has = false;
        OnRecord(DataPath(), classCode, id, [&](CTabula& tb) { has = tb.hasField(field); });
        return has;
    }
    // Collects the ids in the order the session walks the class. The list is also empty when the
    // session cannot be opened, for instance if nothing was written.
    std::vector<std::wstring> Ids(const char* classCode) const {
        std::vector<std::wstring> ids;
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return ids;
        for (bool more = tb.fetchFirstMember(classCode); more; more = tb.fetchNextMember()) {
            std::wstring id;
            tb.getObjId(id);
            ids.push_back(id);
        }
        tb.closeDatabase();
        return ids;
    }
    // The status file uses the same class code and id as the data file. No file and no record both
    // give nullopt; a field missing from an existing record leaves the zero from LogNote.
    std::optional<LogNote> Note(const char* classCode, const std::wstring& id) const {
        std::optional<LogNote> note;
        if (!std::filesystem::exists(StatusPath())) return note;
        OnRecord(StatusPath(), classCode, id, [&](CTabula& tb) {
            LogNote n;
            tb.getShort(1109, n.status);
            tb.getShort(1104, n.mepType);
            tb.getShort(1181, n.discipline);
            note = n;
        });
        return note;
    }
    // std::filesystem::remove just returns false when the file is absent, so this may be called
    // before anything was written.
    void ForgetLog() const { std::filesystem::remove(StatusPath()); }
};

// Covers the stored references first, then the notes, then the objects rebuilt by the reader, all
// from one serie.
TEST_F(MEPMaterialSerieRecordsTest, SerieWithAllPartsRoundTrips) {
    SerieHandle serie = FullSerie(L"PPR");
    const std::wstring id = serie->GetId();
    // Storing the size module in FullSerie was a write of its own; dropping the log leaves just
    // the notes of the serie write.
    ForgetLog();
    ASSERT_TRUE(Write(serie.get()));

    EXPECT_EQ(Text("SMS", id, 1506), serie->GetSizeModule()->GetId());
    EXPECT_EQ(Text("SMS", id, 1609), serie->GetConnectionSerie()->GetId());
    EXPECT_EQ(Text("SMS", id, 1520), serie->GetSerieGroup()->GetId());
    EXPECT_TRUE(Exists("COS", serie->GetConnectionSerie()->GetId()));
    // The group record takes the serie's type and discipline, and no create time.
    const std::wstring groupId = serie->GetSerieGroup()->GetId();
    EXPECT_EQ(Text("MSG", groupId, 1601), L"PPR group");
    // A duct and HVAC group written on its own is noted with 2 and 1, so 1 and 2 here must come
    // from the pipe serie.
    EXPECT_EQ(Short("MSG", groupId, 1104), short{1});
    EXPECT_EQ(Short("MSG", groupId, 1181), short{2});
    EXPECT_FALSE(HasField("MSG", groupId, 1401));
    EXPECT_EQ(Note("SMS", id), (LogNote{1, 1, 2}));
    // The parts were stored by the same call, yet the one note belongs to the serie; parts written
    // through a serie are not noted separately.
    EXPECT_FALSE(Note("COS", serie->GetConnectionSerie()->GetId()));
    EXPECT_FALSE(Note("MSG", groupId));
    ForgetLog();
    ASSERT_TRUE(Write(serie.get()));
    // The log was deleted in between, so status 2 cannot come from an earlier note. It reflects
    // that the serie is already in the data file.
    EXPECT_EQ(Note("SMS", id), (LogNote{2, 1, 2}));

    SerieHandle read = Read(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), L"PPR");
    // The size passes through a float: 0.1 comes back as the float nearest to it, widened to
    // double, and would not equal the double 0.1. 5000.0 fits a float exactly and returns
    // unchanged.
    EXPECT_EQ(read->GetMinSize(), static_cast<double>(0.1f));
    EXPECT_EQ(read->GetMaxSize(), 5000.0);
    EXPECT_EQ(read->GetCreateTime(), 1700000000123);
    EXPECT_EQ(read->GetJunctionType(), PreferredJunction_Tap);
    EXPECT_EQ(read->GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(read->GetDisciplineId(), MEPDiscipline_Plumbing);
    ASSERT_NE(read->GetSizeModule(), nullptr);
    EXPECT_EQ(read->GetSizeModule()->GetId(), serie->GetSizeModule()->GetId());
    EXPECT_EQ(read->GetSizeModule()->GetName(), L"PPR sizes");
    ASSERT_NE(read->GetSerieGroup(), nullptr);
    EXPECT_EQ(read->GetSerieGroup()->GetId(), groupId);
    EXPECT_EQ(read->GetSerieGroup()->GetName(), L"PPR group");
    EXPECT_EQ(read->GetSerieGroup()->GetMEPType(), MEPObjectType_Pipe);
    ASSERT_NE(read->GetConnectionSerie(), nullptr);
    EXPECT_EQ(read->GetConnectionSerie()->GetId(), serie->GetConnectionSerie()->GetId());
    EXPECT_EQ(read->GetConnectionSerie()->GetName(), L"PPR fittings");
    // The products are matched by component id and in the order Fittings added them.
    std::vector<std::wstring> components;
    for (const auto& product : read->GetConnectionSerie()->GetProducts()) {
        components.push_back(product.m_pComponent->GetId());
    }
    EXPECT_EQ(components, (std::vector<std::wstring>{L"elbow-1", L"tee-1"}));
}

// Saving objects without ids must still give records that can be found and that refer to each
// other correctly.
TEST_F(MEPMaterialSerieRecordsTest, EmptyIdsAreStoredUnderFreshIds) {
    SerieHandle serie = Serie(L"no ids");
    std::wstring empty;
    serie->SetId(empty);
    auto fittings = Fittings(L"f");
    fittings->SetId(empty);
    serie->SetConnectionSerie(fittings);
    GroupHandle group = Group(L"g", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    group->SetId(empty);
    serie->SetSerieGroup(std::move(group));
    ASSERT_TRUE(Write(serie.get()));

    // The new id is not handed back through the object, so a caller who needs it has to look it up
    // in the file, as the next line does.
    EXPECT_TRUE(serie->GetId().empty());
    const auto ids = Ids("SMS");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(ids[0].empty());
    EXPECT_EQ(Note("SMS", ids[0]), (LogNote{1, 1, 2}));
    const auto cos = Text("SMS", ids[0], 1609);
    const auto msg = Text("SMS", ids[0], 1520);
    ASSERT_TRUE(cos && msg);
    EXPECT_FALSE(cos->empty());
    EXPECT_FALSE(msg->empty());
    // The reference kept in the serie must be the id of the sole record of that class, which shows
    // that reference and record got the same fresh id.
    EXPECT_EQ(Ids("COS"), std::vector<std::wstring>{*cos});
    EXPECT_EQ(Ids("MSG"), std::vector<std::wstring>{*msg});

    // Rewritten under its stored id, the serie keeps its part records.
    std::wstring stored = ids[0];
    serie->SetId(stored);
    // The test gives an id back to the serie but not to its parts. Still finding the same single
    // COS and MSG ids shows that a second save reuses the part records instead of adding another
    // pair.
    ASSERT_TRUE(Write(serie.get()));
    EXPECT_EQ(Ids("COS"), std::vector<std::wstring>{*cos});
    EXPECT_EQ(Ids("MSG"), std::vector<std::wstring>{*msg});
}

// A rewrite under an existing id has to clear references as well as set them.
TEST_F(MEPMaterialSerieRecordsTest, PartsNoLongerHeldAreNoLongerReferred) {
    SerieHandle serie = FullSerie(L"s");
    ASSERT_TRUE(Write(serie.get()));
    SerieHandle bare = Serie(L"s");
    std::wstring id = serie->GetId();
    bare->SetId(id);
    ASSERT_TRUE(Write(bare.get()));

    // Checked on the raw record, since a reference left behind to a missing part would also read
    // back as null.
    for (short field : {short{1506}, short{1609}, short{1520}}) EXPECT_FALSE(HasField("SMS", id, field)) << field;
    SerieHandle read = Read(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetSizeModule(), nullptr);
    EXPECT_EQ(read->GetConnectionSerie(), nullptr);
    EXPECT_EQ(read->GetSerieGroup(), nullptr);
    // The part records themselves stay in the file.
    EXPECT_TRUE(Exists("COS", serie->GetConnectionSerie()->GetId()));
    EXPECT_TRUE(Exists("MSG", serie->GetSerieGroup()->GetId()));
}

// These refusals happen before anything is stored: no serie record appears and not even a status
// file is created.
TEST_F(MEPMaterialSerieRecordsTest, RefusedSeriesWriteNothing) {
    SerieHandle withNullFitting = Serie(L"bad");
    auto fittings = Fittings(L"f");
    tesk::OwnerPtr<IDuvoProjectSettingComponent> none;
    // The two valid fittings come first, so the refusal must cover the whole serie and not just
    // skip the null product.
    fittings->AddFitting(FittingPart_Tee, RuleGroup_Tee, none, 1.0, 2.0);
    withNullFitting->SetConnectionSerie(fittings);

    EXPECT_FALSE(Write(withNullFitting.get()));
    // ASSERT stops the test here if the count is wrong, which protects the indexing below. The
    // texts are compared literally, so rewording a warning in the writer breaks this test.
    ASSERT_EQ(m_recorders.Warnings().size(), 1u);
    EXPECT_EQ(m_recorders.Warnings()[0].message, L"fittingList[i].m_pComponent为空");
    EXPECT_EQ(m_recorders.Warnings()[0].function, L"MepTabulaUtil::write_connection_serie_att");
    EXPECT_FALSE(Write(nullptr));
    EXPECT_TRUE(m_recorders.AnyContains(L"newSerie为空"));
    EXPECT_FALSE(MepTabulaUtil::WriteMEPMaterialSerieGroup(DataPath(), DdtPath(), nullptr));
    EXPECT_TRUE(m_recorders.AnyContains(L"newGroup为空"));
    EXPECT_TRUE(Ids("SMS").empty());
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
}

// Here a false result does not mean that nothing was saved, in contrast to a null component, which
// refuses the whole serie.
TEST_F(MEPMaterialSerieRecordsTest, AFittingWithTooLongTextsIsLeftOutAndTheSerieStillSaved) {
    SerieHandle serie = Serie(L"saved");
    auto fittings = Fittings(L"f");
    // A 40 character component id is too long to be stored, while its category code is an ordinary
    // one. The id itself must turn up in a recorded message.
    const std::wstring longId(40, L'x');
    tesk::OwnerPtr<IDuvoProjectSettingComponent> component = DuvoProjectSettingComponent(longId, L"2001010").Clone();
    fittings->AddFitting(FittingPart_Elbow, RuleGroup_Elbow, component, 1.0, 2.0);
    serie->SetConnectionSerie(fittings);

    EXPECT_FALSE(Write(serie.get()));
    EXPECT_TRUE(m_recorders.AnyContains(longId));
    // The serie is noted as a first write even though Write returned false.
    EXPECT_EQ(Note("SMS", serie->GetId()), (LogNote{1, 1, 2}));

    SerieHandle read = Read(serie->GetId());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), L"saved");
    ASSERT_NE(read->GetConnectionSerie(), nullptr);
    std::vector<std::wstring> ids;
    for (const auto& product : read->GetConnectionSerie()->GetProducts()) ids.push_back(product.m_pComponent->GetId());
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"elbow-1", L"tee-1"}));
}

TEST_F(MEPMaterialSerieRecordsTest, ReadersSkipNamelessRecordsAndMissingParts) {
    SerieHandle serie = FullSerie(L"s");
    ASSERT_TRUE(Write(serie.get()));
    const std::wstring nameless = L"nameless";
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, false));
        // The serie's size module record goes away; a nameless serie appears.
        ASSERT_TRUE(tb.deleteRec("PSI", serie->GetSizeModule()->GetId()));
        ASSERT_TRUE(tb.createRec("SMS", nameless));
        // Type and discipline match the list query below, so the missing name is what keeps this
        // record out of the list.
        tb.setShort(1104, 1);
        tb.setShort(1181, 2);
        tb.saveRec();
        // The session is closed before the readers open the same file.
        ASSERT_TRUE(tb.closeDatabase());
    }

    SerieHandle kept = Serie(L"previous");
    EXPECT_FALSE(MepTabulaUtil::ReadMEPMaterialSerie(DataPath(), DdtPath(), ComponentDb(), nameless, kept));
    // The handle held a serie before the call. A failed read empties it, so a caller cannot go on
    // with the previous object by mistake.
    EXPECT_FALSE(kept);
    kept = Serie(L"previous");
    EXPECT_FALSE(MepTabulaUtil::ReadMEPMaterialSerie(DataPath(), DdtPath(), ComponentDb(), L"unknown", kept));
    EXPECT_FALSE(kept);

    SerieHandle read = Read(serie->GetId());
    ASSERT_TRUE(read);
    // A lost part leaves its own pointer null without failing the serie or the other parts.
    EXPECT_EQ(read->GetSizeModule(), nullptr);
    EXPECT_NE(read->GetConnectionSerie(), nullptr);
    EXPECT_NE(read->GetSerieGroup(), nullptr);

    std::vector<SerieHandle> list;
    // Skipping the nameless record does not count as a failure of the list read.
    EXPECT_TRUE(MepTabulaUtil::ReadMEPMaterialSerieList(DataPath(), DdtPath(), ComponentDb(), MEPObjectType_Pipe,
                                                        MEPDiscipline_Plumbing, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetId(), serie->GetId());
}

TEST_F(MEPMaterialSerieRecordsTest, ListReadFollowsPartsOfEveryMember) {
    std::vector<std::wstring> expected;
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        SerieHandle serie = FullSerie(name);
        ASSERT_TRUE(Write(serie.get()));
        expected.push_back(serie->GetId());
    }
    // Differs in type and discipline from the query, so it must stay out of the result.
    SerieHandle duct = Serie(L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC);
    ASSERT_TRUE(Write(duct.get()));

    std::vector<SerieHandle> list;
    // The reader appends to the list it is given: this one entry plus the three pipe series makes
    // 4, and the results start at index 1.
    list.push_back(Serie(L"already there"));
    EXPECT_TRUE(MepTabulaUtil::ReadMEPMaterialSerieList(DataPath(), DdtPath(), ComponentDb(), MEPObjectType_Pipe,
                                                        MEPDiscipline_Plumbing, list));
    ASSERT_EQ(list.size(), 4u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& read = list[i + 1];
        EXPECT_EQ(read->GetId(), expected[i]);
        EXPECT_NE(read->GetSizeModule(), nullptr);
        ASSERT_NE(read->GetConnectionSerie(), nullptr);
        EXPECT_EQ(read->GetConnectionSerie()->GetProducts().size(), 2u);
        EXPECT_NE(read->GetSerieGroup(), nullptr);
    }

    std::vector<SerieHandle> none;
    // Finding no match is a success with an empty list, not an error.
    EXPECT_TRUE(MepTabulaUtil::ReadMEPMaterialSerieList(DataPath(), DdtPath(), ComponentDb(), MEPObjectType_Conduit,
                                                        MEPDiscipline_Electrical, none));
    EXPECT_TRUE(none.empty());
}

// Shows how the create time of a group depends on which writer stored it.
TEST_F(MEPMaterialSerieRecordsTest, GroupWriterAndGroupList) {
    GroupHandle group = Group(L"own", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1234567);
    ForgetLog();
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerieGroup(DataPath(), DdtPath(), group.get()));
    EXPECT_EQ(Note("MSG", group->GetId()), (LogNote{1, 1, 2}));

    // Written again through a serie, the group keeps its create time.
    SerieHandle serie = Serie(L"s");
    std::wstring groupId = group->GetId();
    // Carries the same id but a create time of 0, which would replace 1234567 if the serie write
    // stored that field.
    GroupHandle same = Group(L"own", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    same->SetId(groupId);
    serie->SetSerieGroup(std::move(same));
    ASSERT_TRUE(Write(serie.get()));
    // A group that only a serie wrote has no create time.
    SerieHandle other = Serie(L"t");
    // The 99 is lost on purpose: the group reads back with 0 below because the serie writer does
    // not store a create time.
    other->SetSerieGroup(Group(L"via serie", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 99));
    ASSERT_TRUE(Write(other.get()));

    std::vector<GroupHandle> groups;
    EXPECT_TRUE(MepTabulaUtil::ReadMEPMaterialSerieGroupList(DataPath(), DdtPath(), MEPObjectType_Pipe,
                                                             MEPDiscipline_Plumbing, groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetId(), groupId);
    EXPECT_EQ(groups[0]->GetName(), L"own");
    EXPECT_EQ(groups[0]->GetCreateTime(), 1234567);
    EXPECT_EQ(groups[1]->GetName(), L"via serie");
    EXPECT_EQ(groups[1]->GetCreateTime(), 0);

    std::vector<GroupHandle> ducts;
    EXPECT_TRUE(MepTabulaUtil::ReadMEPMaterialSerieGroupList(DataPath(), DdtPath(), MEPObjectType_Duct,
                                                             MEPDiscipline_HVAC, ducts));
    EXPECT_TRUE(ducts.empty());
}

// Deleting is tolerant: a null entry is reported and passed over, an unstored serie is ignored
// without a note, and the call still returns true.
TEST_F(MEPMaterialSerieRecordsTest, DeletesNoteRemovalsOfExistingRecords) {
    SerieHandle serie = FullSerie(L"s");
    ASSERT_TRUE(Write(serie.get()));
    GroupHandle group = Group(L"g", MEPObjectType_Duct, MEPDiscipline_HVAC);
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerieGroup(DataPath(), DdtPath(), group.get()));
    ForgetLog();
    SerieHandle unstored = Serie(L"never written");

    EXPECT_TRUE(
        MepTabulaUtil::DeleteMEPMaterialSerieList(DataPath(), DdtPath(), {serie.get(), nullptr, unstored.get()}));
    EXPECT_TRUE(m_recorders.AnyContains(L"serie为空"));
    EXPECT_FALSE(Exists("SMS", serie->GetId()));
    // The note keeps type and discipline although the record they describe is gone from the data
    // file.
    EXPECT_EQ(Note("SMS", serie->GetId()), (LogNote{3, 1, 2}));
    EXPECT_FALSE(Note("SMS", unstored->GetId()));
    // Removal does not reach down to the parts; the connection serie and group records stay.
    EXPECT_TRUE(Exists("COS", serie->GetConnectionSerie()->GetId()));
    EXPECT_TRUE(Exists("MSG", serie->GetSerieGroup()->GetId()));

    EXPECT_TRUE(MepTabulaUtil::DeleteMEPMaterialSerieGroupList(DataPath(), DdtPath(), {nullptr, group.get()}));
    EXPECT_TRUE(m_recorders.AnyContains(L"groupList[i]为空"));
    EXPECT_FALSE(Exists("MSG", group->GetId()));
    EXPECT_EQ(Note("MSG", group->GetId()), (LogNote{3, 2, 1}));
}

// A system type counts as referring when type and discipline match the serie and its list of serie
// ids contains it; the name of the first such record is returned.
TEST_F(MEPMaterialSerieRecordsTest, ReferenceTestNamesTheFirstReferringSystemType) {
    SerieHandle pipe = Serie(L"pipe");
    SerieHandle tray = Serie(L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical);
    SerieHandle unused = Serie(L"unused");
    ASSERT_TRUE(Write(pipe.get()));
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, false));
        // sys-0 lists the pipe serie under another discipline and must be passed over although it
        // comes first. sys-1 has the id in second place, so the whole array has to be searched.
        // sys-2 also matches, but later.
        const struct {
            const wchar_t* id;
            const wchar_t* name;
            short type;
            std::vector<std::wstring> series;
        } systemTypes[] = {{L"sys-0", L"other discipline", 1, {pipe->GetId()}},
                           {L"sys-1", L"cold water", 1, {L"x", pipe->GetId()}},
                           {L"sys-2", L"hot water", 1, {pipe->GetId()}},
                           {L"sys-3", L"tray", 3, {tray->GetId()}}};
        for (const auto& s : systemTypes) {
            ASSERT_TRUE(tb.createRec("SYS", s.id));
            tb.setWsz(1601, s.name);
            tb.setShort(1104, s.type);
            // Gives discipline 1 to sys-0, 3 to the tray entry with type 3, and 2 to the two
            // remaining pipe entries.
            tb.setShort(1181, std::wstring(s.id) == L"sys-0" ? 1 : (s.type == 3 ? 3 : 2));
            CWszArray ids;
            for (const auto& serieId : s.series) ids.append(serieId);
            tb.setWszArray(1607, ids);
            tb.saveRec();
        }
        ASSERT_TRUE(tb.closeDatabase());
    }

    std::wstring name = L"stale";
    EXPECT_TRUE(MepTabulaUtil::IsTheMEPMaterialSeireReferred(DataPath(), DdtPath(), pipe.get(), name));
    EXPECT_EQ(name, L"cold water");
    name = L"stale";
    EXPECT_FALSE(MepTabulaUtil::IsTheMEPMaterialSeireReferred(DataPath(), DdtPath(), unused.get(), name));
    // The name is cleared when nothing refers to the serie, so the stale text does not survive.
    EXPECT_EQ(name, L"");
    // Only pipe and duct series are tested.
    name = L"stale";
    // sys-3 does list the tray serie with type 3 and discipline 3, so false comes from the type of
    // the serie and not from a lack of references.
    EXPECT_FALSE(MepTabulaUtil::IsTheMEPMaterialSeireReferred(DataPath(), DdtPath(), tray.get(), name));
    EXPECT_EQ(name, L"");
    EXPECT_FALSE(MepTabulaUtil::IsTheMEPMaterialSeireReferred(DataPath(), DdtPath(), nullptr, name));
    EXPECT_TRUE(m_recorders.AnyContains(L"pSerie为空"));
}

}  // namespace
