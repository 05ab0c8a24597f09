/*
 * Exercises the material functions of MepTabulaUtil against real record files in a temporary
 * folder. Tests build materials through the factory or seed raw "MTS" records, call the write,
 * read, list or delete functions, and then open the files again in a separate session to compare
 * the stored fields. Two files are involved: the settings file holds the records, and the status
 * log beside it holds a note on what happened to a record. The helpers copy what they need and
 * close their session, so the next call can open the same file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMaterial.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// Optional members keep a field that is absent from the record apart from one stored as zero. The
// nested writer test depends on this: its record has no create time at all, while the object read
// from it reports 0.
struct StoredMaterial {
    std::optional<std::wstring> name;
    std::optional<short> mepType;
    std::optional<short> discipline;
    std::optional<double> createTime;
};

// The defaulted comparison lets a test check a whole note at once. LogNote{1, 4, 3} means status 1
// (created), type 4 (conduit) and discipline 3 (electrical); the tests also expect status 2 for an
// edit and 3 for a removal.
struct LogNote {
    short status = 0;
    short mepType = 0;
    short discipline = 0;
    bool operator==(const LogNote&) const = default;
};

class MaterialRecordsTest : public test::RecordTest {
protected:
    // The id is the one the factory gives; tests that need a particular or an empty id set it
    // afterwards. The default create time of 0 equals what a read reports for a record without
    // that field, so tests about the time pass another value.
    static tesk::OwnerPtr<IProjectSettingMaterial> Material(const std::wstring& name,
                                                            DuvoProjectSettingMEPObjectType type,
                                                            MEPDisciplineId discipline, std::int64_t createTime = 0) {
        auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
        std::wstring text = name;
        material->SetName(text);
        material->SetMEPType(type);
        material->SetDisciplineId(discipline);
        material->SetCreateTime(createTime);
        return material;
    }

    // The stored fields of one "MTS" record, or nothing when it is missing.
    std::optional<StoredMaterial> Stored(const std::wstring& id) const {
        CTabula tb;
        // A file that cannot be opened gives the same empty answer as a missing record. Tests that
        // must tell the two apart check the file's existence as well.
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<StoredMaterial> result;
        if (tb.fetchEqualRec("MTS", id)) {
            StoredMaterial m;
            std::wstring name;
            // One variable serves both short fields, so it is copied out only after a successful
            // read. Otherwise a record without a discipline could appear to have its type number
            // as discipline.
            short value = 0;
            double time = 0;
            if (tb.getWsz(1601, name)) m.name = name;
            if (tb.getShort(1104, value)) m.mepType = value;
            if (tb.getShort(1181, value)) m.discipline = value;
            if (tb.getDouble(1401, time)) m.createTime = time;
            result = m;
        }
        tb.closeDatabase();
        return result;
    }

    // Walks the "MTS" records with the session's cursor. An empty result stands for no records as
    // well as for a file that did not open; the callers look at counts and distinct ids, not at
    // the order.
    std::vector<std::wstring> StoredIds() const {
        std::vector<std::wstring> ids;
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return ids;
        for (bool more = tb.fetchFirstMember("MTS"); more; more = tb.fetchNextMember()) {
            std::wstring id;
            tb.getObjId(id);
            ids.push_back(id);
        }
        tb.closeDatabase();
        return ids;
    }

    // Looks up the status log by the same class code and id that key the record in the settings
    // file. Nothing is returned when the log does not exist yet or holds no note for that id.
    std::optional<LogNote> Note(const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false)) return std::nullopt;
        std::optional<LogNote> note;
        if (tb.fetchEqualRec("MTS", id)) {
            LogNote n;
            tb.getShort(1109, n.status);
            tb.getShort(1104, n.mepType);
            tb.getShort(1181, n.discipline);
            note = n;
        }
        tb.closeDatabase();
        return note;
    }

    // Puts a raw "MTS" record into the settings file, without a log note; a null
    // field is left out.
    void Seed(const std::wstring& id, std::optional<std::wstring> name, std::optional<short> type,
              std::optional<short> discipline) {
        CTabula tb;
        // A failed ASSERT leaves this helper only, not the calling test, which runs on although it
        // is already marked as failed. Seeding past WriteMaterial is what makes edit and removal
        // notes reachable, because a record created through WriteMaterial is noted with status 1
        // and keeps it on later writes.
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("MTS", id));
        if (name) {
            ASSERT_TRUE(tb.setWsz(1601, *name));
        }
        if (type) {
            ASSERT_TRUE(tb.setShort(1104, *type));
        }
        if (discipline) {
            ASSERT_TRUE(tb.setShort(1181, *discipline));
        }
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    std::vector<std::wstring> ReadNames(DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                        bool* answer = nullptr) const {
        // The list starts empty for each call, so the answer reflects this query alone.
        // ReadMaterialList also answers true when it finds nothing but was given a list that
        // already has entries.
        std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> list;
        const bool ok = MepTabulaUtil::ReadMaterialList(DataPath(), DdtPath(), type, discipline, list);
        if (answer) *answer = ok;
        std::vector<std::wstring> names;
        for (const auto& m : list) names.push_back(m->GetName());
        return names;
    }
};

TEST_F(MaterialRecordsTest, WriteStoresEveryFieldAndNotesTheCreation) {
    auto material = Material(L"铸铁管", MEPObjectType_Conduit, MEPDiscipline_Electrical, 1'700'000'000'123);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));

    const auto stored = Stored(material->GetId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, L"铸铁管");
    EXPECT_EQ(stored->mepType, 4);
    EXPECT_EQ(stored->discipline, 3);
    // The time is stored as a double. 1'700'000'000'123 lies well below 2^53, so the conversion is
    // exact and can be compared with equality.
    EXPECT_EQ(stored->createTime, 1'700'000'000'123.0);
    EXPECT_EQ(Note(material->GetId()), (LogNote{1, 4, 3}));

    // A second write updates the record; the log keeps it as created.
    std::wstring renamed = L"球墨铸铁管";
    material->SetName(renamed);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    EXPECT_EQ(Stored(material->GetId())->name, L"球墨铸铁管");
    // Still one record: the write found the existing one by its id and updated it instead of
    // adding another.
    EXPECT_EQ(StoredIds().size(), 1u);
    EXPECT_EQ(Note(material->GetId()), (LogNote{1, 4, 3}));
}

TEST_F(MaterialRecordsTest, WritingARecordThatIsNotLoggedNotesAnEdit) {
    Seed(L"m1", L"old", 1, 2);
    auto material = Material(L"new", MEPObjectType_Duct, MEPDiscipline_HVAC);
    std::wstring id = L"m1";
    material->SetId(id);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    EXPECT_EQ(Stored(L"m1")->name, L"new");
    // Seeded with type 1 and discipline 2, written from an object with type 2 and discipline 1.
    // The note {2, 2, 1} therefore shows status 2 for an existing record without a note, and type
    // and discipline taken from the object.
    EXPECT_EQ(Note(L"m1"), (LogNote{2, 2, 1}));
}

TEST_F(MaterialRecordsTest, AnEmptyIdIsStoredUnderAFreshIdEachTime) {
    auto material = Material(L"no id", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    std::wstring empty;
    material->SetId(empty);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    // The id made for the first write is not handed back to the object, so this write cannot find
    // that record and adds a second one. A caller that saves an object without id repeatedly gets
    // a new record each time.
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    EXPECT_TRUE(material->GetId().empty());

    const std::vector<std::wstring> ids = StoredIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    for (const std::wstring& id : ids) {
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(Note(id), (LogNote{1, 1, 2}));
    }
}

TEST_F(MaterialRecordsTest, WriteRefusesANullMaterialAndAFileItCannotOpen) {
    EXPECT_FALSE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), nullptr));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"newMaterial为空"});
    EXPECT_EQ(m_recorders.Warnings()[0].function, L"MepTabulaUtil::WriteMaterial");
    // The null check comes before the session is opened, so the refused write leaves no settings
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(DataPath()));

    auto material = Material(L"m", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    EXPECT_FALSE(MepTabulaUtil::WriteMaterial(L"", DdtPath(), material.get()));
    // Neither an empty path nor a path in a folder that does not exist can be opened. The write
    // reports this through its return value and does not create the missing folders.
    EXPECT_FALSE(MepTabulaUtil::WriteMaterial(m_dir.WFile("no/such/folder/s.zset"), DdtPath(), material.get()));
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
}

TEST_F(MaterialRecordsTest, ARecordThatCannotBePositionedIsNeitherWrittenNorNoted) {
    // A definition file without the material class: the record cannot be made.
    const std::wstring ddt = m_dir.WFile("no_materials.ddt");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the write below reads it.
    std::ofstream(m_dir.File("no_materials.ddt")) << "class SYS\nfield 1601 text name\n";
    auto material = Material(L"m", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    EXPECT_FALSE(MepTabulaUtil::WriteMaterial(DataPath(), ddt, material.get()));
    // The session itself was opened (and made the file); only the record failed.
    EXPECT_TRUE(std::filesystem::exists(DataPath()));
    // The note follows a successful record write. If it were made first, the log would tell of a
    // material that was not stored.
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));

    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), ddt, &tb, true, true));
    // Here the nested writer meets the same definition file directly, in a session that did open,
    // and reports the failed record itself.
    EXPECT_FALSE(MepTabulaUtil::write_materialserie_att(&tb, material.get()));
    tb.closeDatabase();
}

TEST_F(MaterialRecordsTest, NestedWriterStoresNoCreateTimeAndNoNote) {
    auto material = Material(L"nested", MEPObjectType_Duct, MEPDiscipline_HVAC, 42);
    {
        // The inner scope ends this session object before the helpers open the file again.
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        EXPECT_TRUE(MepTabulaUtil::write_materialserie_att(&tb, material.get()));
        ASSERT_TRUE(tb.closeDatabase());
    }
    auto stored = Stored(material->GetId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, L"nested");
    EXPECT_EQ(stored->mepType, 2);
    EXPECT_EQ(stored->discipline, 1);
    EXPECT_FALSE(stored->createTime);
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));

    tesk::OwnerPtr<IProjectSettingMaterial> read;
    ASSERT_TRUE(MepTabulaUtil::ReadMaterial(DataPath(), DdtPath(), material->GetId(), read));
    ASSERT_TRUE(read);
    // The object was built with 42, but the nested writer stored no time, so the read gives the
    // default of 0.
    EXPECT_EQ(read->GetCreateTime(), 0);

    // Updating through the nested writer keeps the create time the record had.
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        EXPECT_TRUE(MepTabulaUtil::write_material_att(&tb, material.get()));
        ASSERT_TRUE(tb.closeDatabase());
    }
    EXPECT_EQ(Stored(material->GetId())->createTime, 42.0);

    // This session stays unopened on purpose: the call that gets it with a null material, and the
    // one with an empty owner pointer, must be refused by the argument check before the session is
    // used.
    CTabula tb;
    EXPECT_FALSE(MepTabulaUtil::write_materialserie_att(nullptr, material.get()));
    EXPECT_FALSE(MepTabulaUtil::write_materialserie_att(&tb, nullptr));
    tesk::OwnerPtr<IProjectSettingMaterial> empty;
    EXPECT_FALSE(MepTabulaUtil::read_materialserie_att(nullptr, read));
    EXPECT_FALSE(MepTabulaUtil::read_materialserie_att(&tb, empty));
    // The messages follow the order of the four refused calls. The exact match also shows that
    // each refusal warns once and that the successful calls above gave no warning.
    EXPECT_EQ(m_recorders.WarningMessages(),
              (std::vector<std::wstring>{L"tb为空", L"pMaterial为空", L"tb为空", L"retMaterial为空"}));
}

TEST_F(MaterialRecordsTest, ReadGivesBackWhatWasWritten) {
    // The time passes through a double, so the cases include zero, a negative value and 2^53 =
    // 9007199254740992, up to which a double holds every integer. From there on gaps appear: 2^53
    // + 1 would come back as 2^53.
    const std::int64_t times[] = {0, 1'700'000'000'123, -5, std::int64_t{1} << 53};
    for (const std::int64_t time : times) {
        auto material = Material(L"m", MEPObjectType_CableTray, MEPDiscipline_Electrical, time);
        ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
        tesk::OwnerPtr<IProjectSettingMaterial> read;
        ASSERT_TRUE(MepTabulaUtil::ReadMaterial(DataPath(), DdtPath(), material->GetId(), read));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetId(), material->GetId());
        EXPECT_EQ(read->GetName(), L"m");
        EXPECT_EQ(read->GetMEPType(), MEPObjectType_CableTray);
        EXPECT_EQ(read->GetDisciplineId(), MEPDiscipline_Electrical);
        EXPECT_EQ(read->GetCreateTime(), time);
    }
}

TEST_F(MaterialRecordsTest, ReadOfARecordWithoutNameAnswersTrueAndHandsNothingOut) {
    Seed(L"nameless", std::nullopt, 1, 2);
    auto kept = Material(L"kept", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    const IProjectSettingMaterial* before = kept.get();
    // True means that the record was found, not that an object was handed out. A caller has to
    // look at the pointer too, and must not take an object it passed in for the one it asked for.
    EXPECT_TRUE(MepTabulaUtil::ReadMaterial(DataPath(), DdtPath(), L"nameless", kept));
    // Comparing addresses shows that the caller's object was not replaced, even by an equal one.
    EXPECT_EQ(kept.get(), before);

    EXPECT_FALSE(MepTabulaUtil::ReadMaterial(DataPath(), DdtPath(), L"missing", kept));
    EXPECT_EQ(kept.get(), before);
    EXPECT_FALSE(MepTabulaUtil::ReadMaterial(m_dir.WFile("none.zset"), DdtPath(), L"nameless", kept));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("none.zset")));
}

TEST_F(MaterialRecordsTest, MissingFieldsLeaveTheDefaults) {
    Seed(L"bare", L"bare", std::nullopt, std::nullopt);
    tesk::OwnerPtr<IProjectSettingMaterial> read;
    ASSERT_TRUE(MepTabulaUtil::ReadMaterial(DataPath(), DdtPath(), L"bare", read));
    ASSERT_TRUE(read);
    // The defaults equal the stored values 1 and 2, so a caller cannot tell a missing type or
    // discipline from a real pipe or plumbing entry.
    EXPECT_EQ(read->GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(read->GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(read->GetCreateTime(), 0);
}

TEST_F(MaterialRecordsTest, ListReadFiltersByTypeAndDisciplineAndAppends) {
    // Types and disciplines are chosen so that a miss has one cause: for the query 4/3, "b"
    // differs in type only and "d" in discipline only, while "a" and "c" match both.
    Seed(L"a", L"conduit a", 4, 3);
    Seed(L"b", L"tray", 3, 3);
    Seed(L"c", L"conduit c", 4, 3);
    Seed(L"d", L"plumbing conduit", 4, 2);
    Seed(L"e", std::nullopt, 4, 3);           // no name: dropped
    Seed(L"f", L"no type", std::nullopt, 3);  // not found by any filter

    bool answer = false;
    EXPECT_EQ(ReadNames(MEPObjectType_Conduit, MEPDiscipline_Electrical, &answer),
              (std::vector<std::wstring>{L"conduit a", L"conduit c"}));
    EXPECT_TRUE(answer);
    EXPECT_EQ(ReadNames(MEPObjectType_CableTray, MEPDiscipline_Electrical), std::vector<std::wstring>{L"tray"});
    EXPECT_TRUE(ReadNames(MEPObjectType_Duct, MEPDiscipline_HVAC, &answer).empty());
    // With an empty list handed in, finding nothing answers false, although the file was opened
    // and read without trouble.
    EXPECT_FALSE(answer);

    // The vector is appended to: a second read doubles it, and a filled vector answers true.
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> list;
    ASSERT_TRUE(
        MepTabulaUtil::ReadMaterialList(DataPath(), DdtPath(), MEPObjectType_Conduit, MEPDiscipline_Electrical, list));
    ASSERT_TRUE(
        MepTabulaUtil::ReadMaterialList(DataPath(), DdtPath(), MEPObjectType_Conduit, MEPDiscipline_Electrical, list));
    EXPECT_EQ(list.size(), 4u);
    // Nothing matches here, yet the four earlier entries make the answer true. To learn whether a
    // query added something, compare the size before and after it.
    EXPECT_TRUE(MepTabulaUtil::ReadMaterialList(DataPath(), DdtPath(), MEPObjectType_Duct, MEPDiscipline_HVAC, list));
    EXPECT_EQ(list.size(), 4u);

    EXPECT_FALSE(
        MepTabulaUtil::ReadMaterialList(L"", DdtPath(), MEPObjectType_Conduit, MEPDiscipline_Electrical, list));
    // Neither the failed open, the empty results nor the dropped nameless record gives a warning;
    // the return value is the sign to watch.
    EXPECT_TRUE(m_recorders.Warnings().empty());
}

TEST_F(MaterialRecordsTest, DeleteRemovesStoredRecordsAndNotesEachRemoval) {
    Seed(L"stored", L"stored", 1, 2);
    auto stored = Material(L"stored", MEPObjectType_Duct, MEPDiscipline_HVAC);
    std::wstring id = L"stored";
    stored->SetId(id);
    auto neverWritten = Material(L"never", MEPObjectType_Pipe, MEPDiscipline_Plumbing);

    // One null entry and one object without a record do not stop the run: the null is skipped with
    // a warning, the stored record is removed, and the answer is still true.
    EXPECT_TRUE(MepTabulaUtil::DeleteMaterialList(DataPath(), DdtPath(), {nullptr, stored.get(), neverWritten.get()}));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"material为空"});
    EXPECT_TRUE(StoredIds().empty());
    // Type and discipline come from the object, not from the deleted record.
    EXPECT_EQ(Note(L"stored"), (LogNote{3, 2, 1}));
    // Nothing was removed for this object, so nothing is noted.
    EXPECT_FALSE(Note(neverWritten->GetId()));
}

TEST_F(MaterialRecordsTest, CreatedThenDeletedLeavesNoNote) {
    auto material = Material(L"short-lived", MEPObjectType_Pipe, MEPDiscipline_HVAC);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    // The write left a note with status 1. Deleting a record still noted as created drops that
    // note instead of turning it into status 3, as happens for a seeded record that had no note.
    ASSERT_TRUE(MepTabulaUtil::DeleteMaterialList(DataPath(), DdtPath(), {material.get()}));
    EXPECT_FALSE(Stored(material->GetId()));
    EXPECT_FALSE(Note(material->GetId()));
}

TEST_F(MaterialRecordsTest, DeleteNeverCreatesTheFile) {
    auto material = Material(L"m", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    // Deletion needs an existing settings file. Without one it answers false and makes neither
    // that file nor the log.
    EXPECT_FALSE(MepTabulaUtil::DeleteMaterialList(DataPath(), DdtPath(), {material.get()}));
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
}

}  // namespace
