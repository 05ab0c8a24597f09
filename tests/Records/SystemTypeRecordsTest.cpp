/*
 * Tests, with GoogleTest, how system types travel between objects and records of a tabula data
 * file, and which note each write or deletion leaves in a separate status file. The fixture's
 * Store helpers put records into the file, some through the real writers and some field by field,
 * and its Stored, StoredIds and Note helpers read the raw result back in sessions of their own. A
 * test can therefore check the writer without the reader, and the reader on records the writer
 * would not produce. The last tests run the same file through the container, which keeps a list in
 * memory beside it. The numeric field tags in the helpers and tests must agree with those
 * MepTabulaUtil uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DuvoDataset_DesignData.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "MepTabulaUtil.h"
#include "ProjectSettingSystemType.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// What the status file says about one system type. The tests expect status 1 after a first write,
// 2 after a write over an existing record and 3 after a deletion.
struct LogNote {
    short status = 0;
    short mepType = 0;
    short discipline = 0;
    // Lets a test compare the whole note at once, so a wrong kind or discipline fails together
    // with a wrong status.
    bool operator==(const LogNote&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints the three numbers when a
// comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const LogNote& n) {
    return os << "{" << n.status << ", " << n.mepType << ", " << n.discipline << "}";
}

// The raw fields of one "SYS" record. An empty optional means that the record has no such field,
// which differs from a field that is there but empty: a system without series lacks serieIds,
// while its cableIds is present with no items.
struct StoredSystemType {
    std::optional<std::wstring> name, code, description;
    std::optional<double> createTime;
    std::optional<short> classification, discipline, mepType;
    std::optional<std::vector<std::wstring>> serieIds, cableIds;
};

// Hands out one cable-spec entry without module, as a foreign implementation might.
class SystemTypeWithHole : public ProjectSettingSystemType {
public:
    // The key is there but its module is null, so a writer that takes ids from the modules has to
    // check the pointer before using it.
    std::map<std::wstring, const IProjectSettingSizeModule*> GetCableSpecTypeList() const override {
        return {{L"YJV", nullptr}};
    }
};

class SystemTypeRecordsTest : public test::RecordTest {
protected:
    // Builds an object in memory and writes nothing. The tests rely on the id that Create() leaves
    // in it to find the record later.
    static tesk::OwnerPtr<IProjectSettingSystemType> SystemType(const std::wstring& name, MEPDisciplineId discipline,
                                                                DuvoProjectSettingMEPObjectType type) {
        auto systemType = ProjectSettingSystemType::Create();
        std::wstring text = name;
        systemType->SetName(text);
        systemType->SetDisciplineId(discipline);
        systemType->SetMEPType(type);
        return systemType;
    }

    // Sets just the id, which is enough for a system type that stores its series as a list of ids.
    // A test that reads the series back must store their records too.
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Serie(const std::wstring& id) {
        auto serie = IDuvoDataSetFactory::Get()->CreateMEPMaterialSerie();
        std::wstring text = id;
        serie->SetId(text);
        return serie;
    }

    // The cable-spec type name matters most here, because a system type's modules are keyed by it
    // and not by the module's id or name.
    static tesk::OwnerPtr<IProjectSettingSizeModule> CableModule(const std::wstring& id, const std::wstring& typeName) {
        auto module = IDuvoDataSetFactory::Get()->CreateSizeModule();
        std::wstring text = id;
        module->SetId(text);
        module->SetMEPType(MEPObjectType_Cable);
        text = typeName;
        module->SetCableSpecTypeName(text);
        text = L"电缆 " + typeName;
        module->SetName(text);
        // A single specification, so a reader can be checked for bringing back the module's
        // content as well as its id.
        module->AddCableSpecification({L"4x25", 96, 30});
        return module;
    }

    // Writes a cable module record through its own writer.
    void StoreCableModule(const std::wstring& id, const std::wstring& typeName) {
        auto module = CableModule(id, typeName);
        // A failed ASSERT leaves just this helper, not the test that called it, so the test runs
        // on without the record.
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), module.get()));
    }

    // Bare pipe serie records, id -> name, in one session.
    void StoreSerieRecords(const std::vector<std::pair<std::wstring, std::wstring>>& series) {
        CTabula tb;
        // The helpers that create records open with true, true, the ones that look at results with
        // false, false, so that checking a result does not make a file.
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        for (const auto& [id, name] : series) {
            ASSERT_TRUE(tb.createRec("SMS", id));
            ASSERT_TRUE(tb.setWsz(1601, name));
            // 1 is the pipe kind and 2, in 1181, the plumbing discipline, the same pair a plumbing
            // pipe system type stores.
            ASSERT_TRUE(tb.setShort(1104, 1));
            ASSERT_TRUE(tb.setShort(1181, 2));
            ASSERT_TRUE(tb.saveRec());
        }
        ASSERT_TRUE(tb.closeDatabase());
    }

    // A "SYS" record set field by field; fill() runs on the new current record.
    template <class Fill>
    void StoreRawSystemType(const std::wstring& id, Fill fill) {
        // The session opens and closes within the call, so that the code under test can open the
        // same file afterwards.
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("SYS", id));
        // Runs between createRec and saveRec, so what it sets belongs to the new record. An ASSERT
        // that fails inside a lambda passed here returns from the lambda alone, and the record is
        // still saved with the fields set so far.
        fill(tb);
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    static CWszArray Texts(const std::vector<std::wstring>& texts) {
        CWszArray array;
        for (const auto& t : texts) array.append(t);
        return array;
    }

    // Reads the record without MepTabulaUtil's system type reader, so a mistake shared by writer
    // and reader cannot hide. Returns nullopt both when the file cannot be opened and when it has
    // no such record.
    std::optional<StoredSystemType> Stored(const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<StoredSystemType> result;
        if (tb.fetchEqualRec("SYS", id)) {
            StoredSystemType s;
            std::wstring text;
            short value = 0;
            double time = 0;
            CWszArray array;
            // Each getter's result decides whether the optional is filled. The scratch variables
            // are shared, so copying without the check could carry over the value of an earlier
            // field.
            if (tb.getWsz(1601, text)) s.name = text;
            if (tb.getWsz(1600, text)) s.code = text;
            if (tb.getWsz(1501, text)) s.description = text;
            if (tb.getDouble(1401, time)) s.createTime = time;
            if (tb.getShort(1106, value)) s.classification = value;
            if (tb.getShort(1181, value)) s.discipline = value;
            if (tb.getShort(1104, value)) s.mepType = value;
            if (tb.getWszArray(1607, array)) s.serieIds = array.items();
            // Empties the shared array, so that the serie ids from 1607 cannot turn up in
            // cableIds.
            array.reset();
            if (tb.getWszArray(1610, array)) s.cableIds = array.items();
            result = s;
        }
        tb.closeDatabase();
        return result;
    }

    // Walks the members of one class in the order the session gives them. An unopenable file also
    // yields an empty list, so a test that expects emptiness proves more when it knows the file
    // exists.
    std::vector<std::wstring> StoredIds(const char* classCode = "SYS") const {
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

    // Reads the status file, not the data file. nullopt means that nothing was noted for this id,
    // whether the log is absent or merely lacks the record.
    std::optional<LogNote> Note(const std::wstring& id) const {
        // A log that was never begun is a normal outcome here, for instance after a refused write,
        // so it is answered before a session is tried.
        if (!std::filesystem::exists(StatusPath())) return std::nullopt;
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<LogNote> note;
        if (tb.fetchEqualRec("SYS", id)) {
            LogNote n;
            tb.getShort(1109, n.status);
            tb.getShort(1104, n.mepType);
            tb.getShort(1181, n.discipline);
            note = n;
        }
        tb.closeDatabase();
        return note;
    }

    // As after an upload: the log starts over.
    void ForgetLog() const { std::filesystem::remove(StatusPath()); }

    // Hands back the list alone, so a file that cannot be read and a file without a match look the
    // same to the caller.
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> ReadList(MEPDisciplineId discipline,
                                                                    DuvoProjectSettingMEPObjectType type) const {
        std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> list;
        MepTabulaUtil::ReadSystemTypeList(DataPath(), DdtPath(), L"", discipline, type, list);
        return list;
    }

    // Keeps the list's own order, which the tests compare with the order of ids in 1607.
    static std::vector<std::wstring> SerieIdsOf(const IProjectSettingSystemType& systemType) {
        std::vector<std::wstring> ids;
        for (const auto* serie : systemType.GetSystemMaterialSerieList()) ids.push_back(serie->GetId());
        return ids;
    }

    // The list is a map, so the ids come out sorted by cable-spec type name and not in the order
    // they were added. Each module must be non-null, which rules out SystemTypeWithHole as an
    // argument.
    static std::vector<std::wstring> CableIdsOf(const IProjectSettingSystemType& systemType) {
        std::vector<std::wstring> ids;
        for (const auto& [name, module] : systemType.GetCableSpecTypeList()) ids.push_back(module->GetId());
        return ids;
    }
};

// --- writing -------------------------------------------------------------------------

TEST_F(SystemTypeRecordsTest, PipeSystemStoresEveryFieldAndItsSeriesInListOrder) {
    auto systemType = SystemType(L"给水系统", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    std::wstring text = L"J";
    systemType->SetCode(text);
    text = L"生活给水";
    systemType->SetDescription(text);
    systemType->SetCreateTime(1700000000123);
    systemType->SetClassification(static_cast<MEPSystemClassification>(23));
    // The ids are added against their alphabetical order, so a writer that sorted them would store
    // serie-a first and fail below.
    auto first = Serie(L"serie-b");
    auto second = Serie(L"serie-a");
    systemType->AddSystemMaterialSerie(first);
    systemType->AddSystemMaterialSerie(second);

    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));

    const auto stored = Stored(systemType->GetId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, L"给水系统");
    EXPECT_EQ(stored->code, L"J");
    EXPECT_EQ(stored->description, L"生活给水");
    // The time is kept as a double. 1700000000123 is far below 2^53, so the conversion is exact
    // and plain equality holds.
    EXPECT_EQ(stored->createTime, 1700000000123.0);
    EXPECT_EQ(stored->classification, 23);
    EXPECT_EQ(stored->discipline, 2);
    EXPECT_EQ(stored->mepType, 1);
    EXPECT_EQ(stored->serieIds, (std::vector<std::wstring>{L"serie-b", L"serie-a"}));
    // Written even when empty.
    EXPECT_EQ(stored->cableIds, std::vector<std::wstring>{});
    // Status 1 for a new record, then kind 1 (pipe) and discipline 2 (plumbing), the same values
    // as fields 1104 and 1181 of the record.
    EXPECT_EQ(Note(systemType->GetId()), (LogNote{1, 1, 2}));
}

// The second write must find the record by the object's id and change it in place. Fields that no
// longer apply have to go as well: merely not writing 1607 would leave serie-1 in the record.
TEST_F(SystemTypeRecordsTest, WritingAgainUpdatesTheOneRecordAndNotesAnEdit) {
    auto systemType = SystemType(L"排水系统", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    auto serie = Serie(L"serie-1");
    systemType->AddSystemMaterialSerie(serie);
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));
    // Drops the note of the first write, so the status 2 expected below can come from the second
    // write alone.
    ForgetLog();

    std::wstring name = L"污水系统";
    systemType->SetName(name);
    systemType->ClearMaterialSerie();
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));

    EXPECT_EQ(StoredIds(), std::vector<std::wstring>{systemType->GetId()});
    const auto stored = Stored(systemType->GetId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, L"污水系统");
    EXPECT_FALSE(stored->serieIds) << "a system without series has no 1607";
    EXPECT_EQ(Note(systemType->GetId()), (LogNote{2, 1, 2}));
}

// A caller that writes an object without an id gets success but no way to learn the new id from
// the object. Writing the same object again would again start from an empty id.
TEST_F(SystemTypeRecordsTest, EmptyIdIsStoredUnderAFreshIdThatTheObjectDoesNotTake) {
    auto systemType = SystemType(L"空调水", MEPDiscipline_HVAC, MEPObjectType_Pipe);
    std::wstring empty;
    systemType->SetId(empty);
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));

    EXPECT_TRUE(systemType->GetId().empty());
    // The object cannot tell the id, so it is looked up in the file, which holds this one record.
    const auto ids = StoredIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(ids[0].empty());
    EXPECT_EQ(Note(ids[0]), (LogNote{1, 1, 1}));
}

// Covers a null object, a missing module and empty paths. In each case the writer has to refuse
// before anything reaches the file or the log.
TEST_F(SystemTypeRecordsTest, RefusedWritesLeaveTheFileAsItWas) {
    EXPECT_FALSE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), nullptr));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"newSystem为空"});
    // A null object is turned down before the data file is even created.
    EXPECT_FALSE(std::filesystem::exists(DataPath()));

    // A cable-spec entry without module: an existing record keeps its fields and
    // nothing is noted.
    SystemTypeWithHole holed;
    std::wstring text = L"照明";
    holed.SetName(text);
    // Gives the record an old name first. The object carries another one, so a writer that saved
    // the name before it met the null module would be caught.
    StoreRawSystemType(holed.GetId(), [](CTabula& tb) { ASSERT_TRUE(tb.setWsz(1601, L"旧名称")); });
    // The recorder still holds the warning of the null object, and the next check compares the
    // complete list of messages.
    m_recorders.Clear();
    EXPECT_FALSE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), &holed));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"it->second为空"});
    EXPECT_EQ(Stored(holed.GetId())->name, L"旧名称");
    EXPECT_FALSE(Note(holed.GetId()));

    // The same for a new one: no half-filled record is left behind.
    SystemTypeWithHole fresh;
    EXPECT_FALSE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), &fresh));
    // The id had no record before, so the refused write must not leave one created but unfinished.
    EXPECT_FALSE(Stored(fresh.GetId()));

    // The object is complete, so the two refusals below can have no other cause than the empty
    // path.
    auto valid = SystemType(L"x", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    EXPECT_FALSE(MepTabulaUtil::WriteSystemType(L"", DdtPath(), valid.get()));
    EXPECT_FALSE(MepTabulaUtil::WriteSystemType(DataPath(), L"", valid.get()));
}

// --- reading -------------------------------------------------------------------------

TEST_F(SystemTypeRecordsTest, ElectricalSystemReadsItsCableModulesInNameOrderAndDeletesWithTheRecordsKind) {
    // The system type's record holds just the ids of its modules, and reading resolves them
    // against these records.
    StoreCableModule(L"module-b", L"BV");
    StoreCableModule(L"module-a", L"AYJV");
    auto systemType = SystemType(L"照明配电", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    systemType->AddCableSpecType(CableModule(L"module-b", L"BV"));
    systemType->AddCableSpecType(CableModule(L"module-a", L"AYJV"));
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));
    // Added as BV, then AYJV, but the map sorts by type name: AYJV gives module-a and BV gives
    // module-b, and the ids are stored in that order.
    EXPECT_EQ(Stored(systemType->GetId())->cableIds, (std::vector<std::wstring>{L"module-a", L"module-b"}));
    EXPECT_EQ(Note(systemType->GetId()), (LogNote{1, 6, 3}));

    const auto list = ReadList(MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    ASSERT_EQ(list.size(), 1u);
    const auto modules = list[0]->GetCableSpecTypeList();
    ASSERT_EQ(modules.size(), 2u);
    for (const auto& [name, module] : modules) {
        EXPECT_EQ(module->GetMEPType(), MEPObjectType_Cable) << name;
        ASSERT_EQ(module->GetCableSpecificationList().size(), 1u);
        EXPECT_EQ(module->GetCableSpecificationList()[0].area, L"4x25");
    }
    EXPECT_EQ(modules.at(L"AYJV")->GetId(), L"module-a");
    EXPECT_EQ(modules.at(L"BV")->GetId(), L"module-b");
    // The file holds a system type, but of another discipline and kind, so the filter has to leave
    // it out.
    EXPECT_TRUE(ReadList(MEPDiscipline_Plumbing, MEPObjectType_Pipe).empty());

    ForgetLog();
    // The object claims another kind; the note takes the record's.
    systemType->SetMEPType(MEPObjectType_Pipe);
    // Deletion looks the record up by the object's id and must take kind and discipline from the
    // record, 6 and 3, before removing it.
    ASSERT_TRUE(MepTabulaUtil::DeleteSystemTypeList(DataPath(), DdtPath(), {systemType.get()}));
    EXPECT_FALSE(Stored(systemType->GetId()));
    EXPECT_EQ(Note(systemType->GetId()), (LogNote{3, 6, 3}));
    EXPECT_EQ(StoredIds("PSI").size(), 2u) << "the modules' records stay";
}

// A dangling id must neither fail the read nor leave a gap: s1, gone, s3 comes back as two series,
// with s3 moving up to index 1.
TEST_F(SystemTypeRecordsTest, MissingReferencesAreSkippedAndTheOthersKeepTheirOrder) {
    StoreSerieRecords({{L"s1", L"PPR 热熔"}, {L"s3", L"镀锌钢管 沟槽"}});
    StoreCableModule(L"m1", L"YJV");
    StoreRawSystemType(L"sys", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"热水系统"));
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s1", L"gone", L"s3"})));
        // The dangling id stands first here, so a reader that stopped at the first miss would
        // return no module at all.
        ASSERT_TRUE(tb.setWszArray(1610, Texts({L"gone-too", L"m1"})));
    });

    tesk::OwnerPtr<IProjectSettingSystemType> out;
    ASSERT_TRUE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"sys", out));
    EXPECT_EQ(SerieIdsOf(*out), (std::vector<std::wstring>{L"s1", L"s3"}));
    EXPECT_EQ(out->GetSystemMaterialSerieList()[1]->GetName(), L"镀锌钢管 沟槽");
    EXPECT_EQ(CableIdsOf(*out), std::vector<std::wstring>{L"m1"});
}

// Following a reference moves the session to a serie or module record. Unless the reader returns
// to the system type's record before it fetches the next member, the scan would go on from the
// wrong place and lose the records behind it.
TEST_F(SystemTypeRecordsTest, ListScanGoesOnAfterEveryRecordThatFollowedReferences) {
    StoreSerieRecords({{L"s1", L"serie 1"}, {L"s2", L"serie 2"}});
    StoreCableModule(L"m1", L"YJV");
    StoreCableModule(L"m2", L"BV");
    // Together with the modules below, the three records cover both kinds of reference, modules
    // alone and series alone, so the way back is tried after each.
    const std::vector<std::vector<std::wstring>> series{{L"s1", L"s2"}, {}, {L"s2"}};
    const std::vector<std::vector<std::wstring>> modules{{L"m1"}, {L"m1", L"m2"}, {}};
    for (int i = 0; i < 3; ++i) {
        StoreRawSystemType(L"sys" + std::to_wstring(i), [&](CTabula& tb) {
            ASSERT_TRUE(tb.setWsz(1601, L"系统" + std::to_wstring(i)));
            ASSERT_TRUE(tb.setShort(1181, 3));
            ASSERT_TRUE(tb.setShort(1104, 6));
            // Follows the writer's own form: 1607 is left out when there are no series, while 1610
            // is set even when empty.
            if (!series[i].empty()) {
                ASSERT_TRUE(tb.setWszArray(1607, Texts(series[i])));
            }
            ASSERT_TRUE(tb.setWszArray(1610, Texts(modules[i])));
        });
    }
    // Another kind between them must stay out of the scan.
    StoreRawSystemType(L"other", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"风管"));
        ASSERT_TRUE(tb.setShort(1181, 1));
        ASSERT_TRUE(tb.setShort(1104, 2));
    });

    const auto list = ReadList(MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]->GetId(), L"sys" + std::to_wstring(i));
        // Compared with each record's own lists, so references that leaked from one record into
        // the next would show.
        EXPECT_EQ(SerieIdsOf(*list[i]), series[i]);
        EXPECT_EQ(list[i]->GetCableSpecTypeList().size(), modules[i].size());
    }
}

TEST_F(SystemTypeRecordsTest, FieldsAbsentFromTheRecordKeepTheDefaultsAndANamelessRecordIsNoSystemType) {
    StoreRawSystemType(L"bare", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"雨水"));
        // The field is present but holds no usable number, a different case from a missing one.
        // Converting NaN to an integer is undefined in C++, so the reader has to keep the default
        // of 0.
        ASSERT_TRUE(tb.setDouble(1401, std::numeric_limits<double>::quiet_NaN()));
    });
    // Discipline and kind match the list query at the end, so the missing name is all that can
    // keep this record out of it.
    StoreRawSystemType(L"nameless", [](CTabula& tb) {
        ASSERT_TRUE(tb.setShort(1181, 2));
        ASSERT_TRUE(tb.setShort(1104, 1));
    });

    tesk::OwnerPtr<IProjectSettingSystemType> out;
    ASSERT_TRUE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"bare", out));
    EXPECT_EQ(out->GetName(), L"雨水");
    EXPECT_EQ(out->GetCreateTime(), 0) << "a NaN time is not converted";
    EXPECT_EQ(out->GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(out->GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(out->GetClassification(), MEPSystemClassification_SystemTypeDefault);
    EXPECT_TRUE(out->GetCode().empty());

    // out still holds the system type read before, which is what makes the next check meaningful:
    // a failed read must not leave the old object in the caller's hands.
    EXPECT_FALSE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"nameless", out));
    EXPECT_FALSE(out) << "the handle is emptied first";
    EXPECT_FALSE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"no-such-id", out));
    // The record "bare" reads as a plumbing pipe system by default, yet the list does not contain
    // it. The scan compares the fields actually stored, and this record has neither 1181 nor 1104.
    EXPECT_TRUE(ReadList(MEPDiscipline_Plumbing, MEPObjectType_Pipe).empty());
}

// The negative time shows that the sign and the milliseconds survive the way through a double.
TEST_F(SystemTypeRecordsTest, CreateTimeAndMoreThanAHundredSeriesComeBackWhole) {
    auto systemType = SystemType(L"消防系统", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    systemType->SetCreateTime(-1700000000123);
    std::vector<std::wstring> ids;
    std::vector<std::pair<std::wstring, std::wstring>> records;
    for (int i = 0; i < 120; ++i) {
        // Unpadded numbers make list order and alphabetical order differ, since serie-10 sorts
        // before serie-2. A reader that sorted the ids would fail the final comparison.
        ids.push_back(L"serie-" + std::to_wstring(i));
        records.emplace_back(ids.back(), L"系列" + std::to_wstring(i));
        auto serie = Serie(ids.back());
        systemType->AddSystemMaterialSerie(serie);
    }
    // Without these records the reader would skip the ids as missing references, and the list
    // would come back empty.
    StoreSerieRecords(records);
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));

    tesk::OwnerPtr<IProjectSettingSystemType> out;
    ASSERT_TRUE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", systemType->GetId(), out));
    EXPECT_EQ(out->GetCreateTime(), -1700000000123);
    EXPECT_EQ(SerieIdsOf(*out), ids);
}

// The modules are keyed by type name, so two of them with the name YJV compete for one entry. The
// one listed first in 1610 keeps it, and the later one is dropped rather than replacing it.
TEST_F(SystemTypeRecordsTest, TwoModulesOfOneCableSpecTypeNameGiveTheFirst) {
    StoreCableModule(L"first", L"YJV");
    StoreCableModule(L"second", L"YJV");
    StoreRawSystemType(L"sys", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"动力"));
        ASSERT_TRUE(tb.setWszArray(1610, Texts({L"first", L"second"})));
    });
    tesk::OwnerPtr<IProjectSettingSystemType> out;
    ASSERT_TRUE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"sys", out));
    EXPECT_EQ(CableIdsOf(*out), std::vector<std::wstring>{L"first"});
}

// The upload's read keeps exactly the parts the whole read keeps, in its order
// and under its keys, and leaves the session on the system type's record.
TEST_F(SystemTypeRecordsTest, TheCloudRowReadKeepsThePartsTheWholeReadKeeps) {
    StoreSerieRecords({{L"s1", L"PPR 热熔"}, {L"s3", L"镀锌钢管 沟槽"}});
    StoreCableModule(L"first", L"YJV");
    StoreCableModule(L"second", L"YJV");
    StoreCableModule(L"other", L"BV");
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        // A serie record with a kind but no name. Both readers meet it in the list of "pipe" and
        // must treat it alike.
        ASSERT_TRUE(tb.createRec("SMS", L"nameless"));
        ASSERT_TRUE(tb.setShort(1104, 1));
        ASSERT_TRUE(tb.saveRec());
        // A module whose record claims a pipe: no cable-spec type name is read for it.
        ASSERT_TRUE(tb.createRec("PSI", L"piped"));
        ASSERT_TRUE(tb.setShort(1104, 1));
        ASSERT_TRUE(tb.setWsz(1507, L"AYJV"));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    StoreRawSystemType(L"pipe", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"热水系统"));
        // Mixes good references with a missing and a nameless one, and puts s3 before s1 so that
        // order counts.
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s3", L"gone", L"nameless", L"s1"})));
    });
    StoreRawSystemType(L"power", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"动力"));
        ASSERT_TRUE(tb.setShort(1181, 3));
        ASSERT_TRUE(tb.setShort(1104, 6));
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s1"})));
        // second and first share the type name YJV and stand in the reverse of their creation
        // order, so both readers must settle on the same one of them.
        ASSERT_TRUE(tb.setWszArray(1610, Texts({L"second", L"gone", L"piped", L"first", L"other"})));
    });

    using Reader = bool (*)(CTabula*, std::wstring, tesk::OwnerPtr<IProjectSettingSystemType>&);
    // A lambda without captures converts to a plain function pointer, which lets both readers run
    // through the same loop.
    const Reader cloudRow = [](CTabula* tb, std::wstring componentDb, tesk::OwnerPtr<IProjectSettingSystemType>& out) {
        return MepTabulaUtil::ReadSystemTypeForCloudRow(tb, componentDb, out);
    };
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false));
    for (const std::wstring id : {L"pipe", L"power"}) {
        // Collects the findings of both readers one after the other: for each, the serie ids, then
        // one pair of key and module id per module kept. Two modules kept would give 1 + 2 entries
        // per reader, six in all.
        std::vector<std::vector<std::wstring>> read;
        for (const Reader reader : {Reader(&MepTabulaUtil::read_system_type_att), cloudRow}) {
            // Both readers work from the session's current record, so it is set again for each,
            // and the second does not depend on where the first left off.
            ASSERT_TRUE(tb.fetchEqualRec("SYS", id));
            // These readers fill an object that the caller has made, whereas the tests hand
            // ReadSystemType an empty handle.
            tesk::OwnerPtr<IProjectSettingSystemType> out = ProjectSettingSystemType::Create();
            ASSERT_TRUE(reader(&tb, L"", out)) << id;
            std::wstring at;
            ASSERT_TRUE(tb.getObjId(at));
            EXPECT_EQ(at, id) << "the session is back on the system type";
            read.push_back(SerieIdsOf(*out));
            for (const auto& [name, module] : out->GetCableSpecTypeList()) read.push_back({name, module->GetId()});
        }
        // An odd total means that the readers kept different numbers of modules, and the halves
        // below would not line up.
        ASSERT_EQ(read.size() % 2, 0u);
        const auto half = static_cast<std::ptrdiff_t>(read.size() / 2);
        // The first half belongs to the whole read and the second to the cloud row read, so
        // equality covers ids, keys and order at once.
        EXPECT_EQ(std::vector(read.begin(), read.begin() + half), std::vector(read.begin() + half, read.end())) << id;
    }
    tb.closeDatabase();
}

// All these calls run in one test and the file is looked for at the end, so the last check catches
// any of them that creates it.
TEST_F(SystemTypeRecordsTest, ReadsOfAMissingFileFailWithoutMakingIt) {
    tesk::OwnerPtr<IProjectSettingSystemType> out;
    std::vector<std::map<std::wstring, std::wstring>> nameIds;
    std::map<std::wstring, std::vector<std::wstring>> refs;
    EXPECT_FALSE(MepTabulaUtil::ReadSystemType(DataPath(), DdtPath(), L"", L"x", out));
    EXPECT_TRUE(ReadList(MEPDiscipline_Plumbing, MEPObjectType_Pipe).empty());
    EXPECT_FALSE(MepTabulaUtil::ReadSystemTypeNameIds(DataPath(), DdtPath(), {MEPDiscipline_Plumbing},
                                                      {MEPObjectType_Pipe}, nameIds));
    EXPECT_FALSE(MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(DataPath(), DdtPath(), {L"x"}, refs));
    EXPECT_FALSE(MepTabulaUtil::DoesSystemTypeRecordExist(DataPath(), DdtPath(), L"x"));
    // Even an empty list of deletions fails when there is no file, so success always means that
    // the file could be opened.
    EXPECT_FALSE(MepTabulaUtil::DeleteSystemTypeList(DataPath(), DdtPath(), {}));
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
}

// --- names, references and existence --------------------------------------------------

TEST_F(SystemTypeRecordsTest, NameIdsGiveOneMapPerPairAndTheFirstIdOfAName) {
    std::vector<std::map<std::wstring, std::wstring>> out;
    // Disciplines and kinds are paired by index, so two of one and one of the other cannot be
    // matched, and the call is refused with a warning.
    EXPECT_FALSE(MepTabulaUtil::ReadSystemTypeNameIds(
        DataPath(), DdtPath(), {MEPDiscipline_Plumbing, MEPDiscipline_HVAC}, {MEPObjectType_Pipe}, out));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"discipTypes.size()和objTypes.size()不相等"});

    // p1 and p3 share name, discipline and kind, and the map can hold just one id for the name. d1
    // has the discipline of the third query but is a duct, not a pipe.
    const struct {
        const wchar_t* id;
        const wchar_t* name;
        short discipline;
        short type;
    } rows[] = {{L"p1", L"给水", 2, 1},
                {L"p2", L"排水", 2, 1},
                {L"p3", L"给水", 2, 1},
                {L"e1", L"照明", 3, 6},
                {L"d1", L"送风", 1, 2}};
    for (const auto& row : rows) {
        StoreRawSystemType(row.id, [&](CTabula& tb) {
            ASSERT_TRUE(tb.setWsz(1601, row.name));
            ASSERT_TRUE(tb.setShort(1181, row.discipline));
            ASSERT_TRUE(tb.setShort(1104, row.type));
        });
    }
    out.emplace_back();  // appended to, never emptied
    ASSERT_TRUE(MepTabulaUtil::ReadSystemTypeNameIds(
        DataPath(), DdtPath(), {MEPDiscipline_Plumbing, MEPDiscipline_Electrical, MEPDiscipline_HVAC},
        {MEPObjectType_Pipe, MEPObjectType_ElectricalSystemType, MEPObjectType_Pipe}, out));
    // One map was there before the call and three pairs were asked for, so the results start at
    // index 1.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], (std::map<std::wstring, std::wstring>{{L"给水", L"p1"}, {L"排水", L"p2"}}));
    EXPECT_EQ(out[2], (std::map<std::wstring, std::wstring>{{L"照明", L"e1"}}));
    // A pair without a match still gets its map, which keeps the position of each result tied to
    // that of its pair.
    EXPECT_TRUE(out[3].empty());
}

// The result is keyed by the id as the caller wrote it, not as it is stored. The record ABCD-EF01
// therefore appears twice, once under each spelling that was asked for.
TEST_F(SystemTypeRecordsTest, ReferencedIdsAreFoundByTheIdAsGivenOrInEitherAsciiCase) {
    StoreRawSystemType(L"ABCD-EF01", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"upper"));
        // The empty string in the list must not come back as a reference: s1 and m1 are all that
        // remains for this record.
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s1", L""})));
        ASSERT_TRUE(tb.setWszArray(1610, Texts({L"m1"})));
    });
    StoreRawSystemType(L"Mixed-Case", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"mixed"));
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s2"})));
    });
    StoreRawSystemType(L"no-refs", [](CTabula& tb) { ASSERT_TRUE(tb.setWsz(1601, L"bare")); });

    // The stale entry shows that the map is emptied before it is filled, unlike the vector of
    // ReadSystemTypeNameIds, which is appended to.
    std::map<std::wstring, std::vector<std::wstring>> out{{L"stale", {}}};
    ASSERT_TRUE(MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(
        DataPath(), DdtPath(), {L"abcd-ef01", L"", L"unknown", L"Mixed-Case", L"no-refs", L"ABCD-EF01"}, out));
    // Series come first and modules after them, in one list. The empty id, the unknown id and the
    // record without references get no entry, so a caller has to expect absent keys.
    const std::map<std::wstring, std::vector<std::wstring>> expected{
        {L"abcd-ef01", {L"s1", L"m1"}}, {L"Mixed-Case", {L"s2"}}, {L"ABCD-EF01", {L"s1", L"m1"}}};
    EXPECT_EQ(out, expected);

    // No ids means failure, but the output is cleared all the same, so results of the call before
    // cannot be mistaken for new ones.
    EXPECT_FALSE(MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(DataPath(), DdtPath(), {}, out));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(MepTabulaUtil::DoesSystemTypeRecordExist(DataPath(), DdtPath(), L"Mixed-Case"));
    EXPECT_FALSE(MepTabulaUtil::DoesSystemTypeRecordExist(DataPath(), DdtPath(), L"mixed-case"));
}

// --- deleting --------------------------------------------------------------------------

TEST_F(SystemTypeRecordsTest, DeletionSkipsNullsAndMissingRecordsAndNotesTheRecordsDefaults) {
    StoreSerieRecords({{L"s1", L"serie"}});
    StoreRawSystemType(L"kindless", [](CTabula& tb) {
        ASSERT_TRUE(tb.setWsz(1601, L"无类型"));
        ASSERT_TRUE(tb.setWszArray(1607, Texts({L"s1"})));
    });
    // The object claims an electrical system, while its record has neither kind nor discipline.
    // The note must show the defaults of the record, 1 and 2, and not the 6 and 3 of the object.
    auto stored = SystemType(L"无类型", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    std::wstring id = L"kindless";
    stored->SetId(id);
    auto neverWritten = SystemType(L"未保存", MEPDiscipline_Plumbing, MEPObjectType_Pipe);

    // The null entry costs a warning and the unwritten object is passed over. Neither stops the
    // others from being deleted or turns the result into false.
    ASSERT_TRUE(
        MepTabulaUtil::DeleteSystemTypeList(DataPath(), DdtPath(), {nullptr, stored.get(), neverWritten.get()}));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"systemType为空"});
    EXPECT_TRUE(StoredIds().empty());
    EXPECT_EQ(Note(L"kindless"), (LogNote{3, 1, 2}));
    EXPECT_FALSE(Note(neverWritten->GetId()));
    // Deleting a system type removes its references but not the series they point to, which other
    // system types may share.
    EXPECT_EQ(StoredIds("SMS"), std::vector<std::wstring>{L"s1"});
}

// --- the container ---------------------------------------------------------------------

class SystemTypeContainerTest : public SystemTypeRecordsTest {
protected:
    SystemTypeContainerTest() : m_container(SystemTypeData::Create()) {}

    // Besides filling the list, this tells the container which data file later additions and
    // deletions go to.
    void Collect(DuvoProjectSettingTableId table) { m_container->CollectDesignData(DataPath(), L"", table); }

    // Shows the container's list in memory, while StoredIds shows the file. The tests compare the
    // two sides separately because some calls change just one of them.
    std::vector<std::wstring> ListedIds() const {
        std::vector<std::wstring> ids;
        for (const auto* systemType : m_container->GetSystemTypeList()) ids.push_back(systemType->GetId());
        return ids;
    }

    tesk::OwnerPtr<ISystemTypeData> m_container;
};

// Follows one container through its calls in order. AddSystemType changes the list and the file,
// AddSystemTypeToDB the file alone, GetAndAddSystemTypeById the list alone, and
// DeleteSystemTypeList both.
TEST_F(SystemTypeContainerTest, AdditionsAndDeletionsWriteThroughToTheCollectedFile) {
    // Before any collection there is no file to write to.
    m_container->AddSystemType(SystemType(L"未收集", MEPDiscipline_Plumbing, MEPObjectType_Pipe));
    EXPECT_EQ(ListedIds().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
    m_container->reset();

    Collect(TableId_PlumbingPipeSystemType);
    auto water = SystemType(L"给水", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    // The id is taken before the move below, after which water no longer owns the object.
    const std::wstring waterId = water->GetId();
    m_container->AddSystemType(std::move(water));
    auto light = SystemType(L"照明", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    const std::wstring lightId = light->GetId();
    m_container->AddSystemTypeToDB(light.get());
    EXPECT_EQ(ListedIds(), std::vector<std::wstring>{waterId});
    EXPECT_TRUE(Stored(waterId));
    EXPECT_TRUE(Stored(lightId));

    // A refresh replaces the entry of its id with what the file holds.
    CTabula tb;
    // Changes the record behind the container's back, so the list keeps the old name until the
    // refresh.
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, false));
    ASSERT_TRUE(tb.fetchEqualRec("SYS", waterId));
    ASSERT_TRUE(tb.setWsz(1601, L"生活给水"));
    ASSERT_TRUE(tb.saveRec());
    ASSERT_TRUE(tb.closeDatabase());
    m_container->GetAndAddSystemTypeById(waterId);
    // An id without a record must leave the list as it is, neither adding an empty entry nor
    // removing one.
    m_container->GetAndAddSystemTypeById(L"no-such-id");
    ASSERT_EQ(m_container->GetSystemTypeList().size(), 1u);
    EXPECT_EQ(m_container->GetSystemTypeList()[0]->GetName(), L"生活给水");

    // light is in the file but not yet in the list, so the same call that refreshed water now
    // appends.
    m_container->GetAndAddSystemTypeById(lightId);
    EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{waterId, lightId}));
    // The argument is a pointer to an object the container itself owns. It must not be used after
    // the call, so the checks go by the ids saved earlier.
    m_container->DeleteSystemTypeList({m_container->GetSystemTypeList()[0]});
    EXPECT_EQ(ListedIds(), std::vector<std::wstring>{lightId});
    EXPECT_FALSE(Stored(waterId));
}

// All four system types lie in one file, and each table has to pick out its own. The two HVAC rows
// differ in kind alone and the two pipe rows in discipline alone, so a filter on a single field
// would return too many.
TEST_F(SystemTypeContainerTest, EachSystemTypeTableCollectsItsOwnKind) {
    const struct {
        DuvoProjectSettingTableId table;
        MEPDisciplineId discipline;
        DuvoProjectSettingMEPObjectType type;
    } tables[] = {{TableId_PlumbingPipeSystemType, MEPDiscipline_Plumbing, MEPObjectType_Pipe},
                  {TableId_HVACDuctSystemType, MEPDiscipline_HVAC, MEPObjectType_Duct},
                  {TableId_HVACPipeSystemType, MEPDiscipline_HVAC, MEPObjectType_Pipe},
                  {TableId_ElectricalSystemType, MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType}};
    std::map<DuvoProjectSettingTableId, std::wstring> idOf;
    for (const auto& t : tables) {
        auto systemType = SystemType(L"系统 " + std::to_wstring(t.table), t.discipline, t.type);
        idOf[t.table] = systemType->GetId();
        ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));
    }
    for (const auto& t : tables) {
        // Empties the list between tables, so that each check sees the result of one collection.
        m_container->reset();
        Collect(t.table);
        EXPECT_EQ(ListedIds(), std::vector<std::wstring>{idOf[t.table]}) << "table " << t.table;
    }
    m_container->reset();
    // A table of materials, not of system types. The file does hold a plumbing pipe system, so an
    // empty list shows that this table does not collect it.
    Collect(TableId_PlumbingPipeMaterial);
    EXPECT_TRUE(ListedIds().empty());
}

}  // namespace
