/*
 * Checks how size modules and the materials they hold pass through the settings file. A module is
 * written as a "PSI" record; its material goes into an "MTS" record of its own, whose id the
 * module record keeps in field 1504. Tests then read the module back as an object or look at the
 * raw fields, because the set of stored fields and the item layout depend on the module's type.
 * The status log is checked separately, since a module write notes the module but not its
 * material. Further tests cover rewrites, deletion, the search for referring records and refused
 * arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// The unnamed namespace gives this struct internal linkage, so the struct of the same name in the
// material tests does not clash with it when both are linked into one program.
struct LogNote {
    short status = 0;
    short mepType = 0;
    short discipline = 0;
    bool operator==(const LogNote&) const = default;
};

// Builds the expected bytes with the lowest byte first, whatever the byte order of the machine.
// For example 1.5f has the bits 0x3FC00000 and gives 00 00 C0 3F.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes;
    for (float v : values) {
        std::uint32_t bits = 0;
        // Copying the bytes gives the bit pattern of the float; a cast to an integer would convert
        // its value instead.
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return bytes;
}

class SizeModuleRecordsTest : public test::RecordTest {
protected:
    // No discipline is set here. Tests whose result depends on the module's own discipline set it
    // themselves.
    static tesk::OwnerPtr<IProjectSettingSizeModule> Module(DuvoProjectSettingMEPObjectType type,
                                                            const std::wstring& name) {
        auto module = IDuvoDataSetFactory::Get()->CreateSizeModule();
        module->SetMEPType(type);
        std::wstring text = name;
        module->SetName(text);
        return module;
    }

    // There is no create time parameter, because a material written along with its module is
    // stored without one.
    static tesk::OwnerPtr<IProjectSettingMaterial> Material(const std::wstring& name,
                                                            DuvoProjectSettingMEPObjectType type,
                                                            MEPDisciplineId discipline) {
        auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
        std::wstring text = name;
        material->SetName(text);
        material->SetMEPType(type);
        material->SetDisciplineId(discipline);
        return material;
    }

    // Runs fn on the record of class/id in a read session; false when there is none.
    bool OnRecord(const std::wstring& path, const char* classCode, const std::wstring& id,
                  const std::function<void(CTabula&)>& fn) const {
        // The result tells whether fn ran. Checks placed inside fn are made only when the record
        // exists, so a test that depends on them asserts this answer as well.
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(path, DdtPath(), &tb, false, false)) return false;
        const bool found = tb.fetchEqualRec(classCode, id);
        // An ASSERT that fails inside fn returns from fn alone, so the session is still closed
        // below.
        if (found) fn(tb);
        tb.closeDatabase();
        return found;
    }

    // The values are copied into the captured optional while the session is open. It stays empty
    // when the log or the note does not exist.
    std::optional<LogNote> Note(const char* classCode, const std::wstring& id) const {
        std::optional<LogNote> note;
        OnRecord(StatusPath(), classCode, id, [&](CTabula& tb) {
            LogNote n;
            tb.getShort(1109, n.status);
            tb.getShort(1104, n.mepType);
            tb.getShort(1181, n.discipline);
            note = n;
        });
        return note;
    }

    // Writes a raw record into the settings file, without a log note.
    void Seed(const char* classCode, const std::wstring& id, const std::function<void(CTabula&)>& fill) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec(classCode, id));
        // fill runs between createRec and saveRec, so it should only set fields of the current
        // record. Moving to another record or closing the session here would break the save that
        // follows.
        fill(tb);
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> ReadList(DuvoProjectSettingMEPObjectType type,
                                                                    MEPDisciplineId discipline) const {
        // A fresh list per call means its size counts the modules of this query alone. The answer
        // of the read is dropped here because callers judge the list itself.
        std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> list;
        MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), type, discipline, list);
        return list;
    }

    // Looks for the exact text anywhere among the warnings, for tests in which other warnings may
    // be recorded too.
    bool HasWarning(const std::wstring& message) const {
        const auto messages = m_recorders.WarningMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

// --- round trip of every kind -------------------------------------------------

struct RoundTripCase {
    const char* label;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId readDiscipline;  // the discipline the record is found under
    // build sets what is particular to the kind and check compares it on the module read back. Id,
    // name and type are handled once for every case in the loop at the end of the test.
    std::function<void(IProjectSettingSizeModule&)> build;
    std::function<void(const IProjectSettingSizeModule&)> check;
};

TEST_F(SizeModuleRecordsTest, EveryKindRoundTripsThroughTheFile) {
    // 49 characters are the longest area text that fits: the stored field has 50 bytes, one of
    // them for the terminator.
    const std::wstring area49(49, L'a');
    const std::vector<RoundTripCase> cases = {
        {"pipe", MEPObjectType_Pipe, MEPDiscipline_Plumbing,
         [](IProjectSettingSizeModule& m) {
             m.SetDisciplineId(MEPDiscipline_Plumbing);
             m.SetRoughness(0.05);
             m.SetCreateTime(1700000000123);
             // The braces fill ID, OD, DN and Thickness in that order, as the checks below
             // confirm.
             m.AddPipeSize({20.4f, 25.0f, 20.0f, 2.3f});
             m.AddPipeSize({26.0f, 32.0f, 25.0f, 3.0f});
             m.SetMaterial(Material(L"PP-R", MEPObjectType_Pipe, MEPDiscipline_Plumbing));
         },
         [](const IProjectSettingSizeModule& m) {
             EXPECT_EQ(m.GetDisciplineId(), MEPDiscipline_Plumbing);
             EXPECT_DOUBLE_EQ(m.GetRoughness(), 0.05);
             EXPECT_EQ(m.GetCreateTime(), 1700000000123);
             ASSERT_EQ(m.GetPipeSizeList().size(), 2u);
             const ProjectSettingPipeSize& s = m.GetPipeSizeList()[0];
             // Exact comparison is right here, because sizes are stored as the same 4-byte floats
             // that the module holds.
             EXPECT_EQ(s.ID, 20.4f);
             EXPECT_EQ(s.OD, 25.0f);
             EXPECT_EQ(s.DN, 20.0f);
             EXPECT_EQ(s.Thickness, 2.3f);
             EXPECT_EQ(m.GetPipeSizeList()[1].DN, 25.0f);
             ASSERT_NE(m.GetMaterial(), nullptr);
             EXPECT_EQ(m.GetMaterial()->GetName(), L"PP-R");
         }},
        {"duct", MEPObjectType_Duct, MEPDiscipline_HVAC,
         [](IProjectSettingSizeModule& m) {
             // No discipline is set for the duct: its record is stored under HVAC whatever the
             // module itself says.
             m.SetPressureGrade(PressureGrade_High);
             m.SetDuctShape(SectionType_Rectangular);
             m.AddDuctSize({100.0f, 0.5f});
             m.AddDuctSize({200.0f, 0.75f});
             m.SetMaterial(Material(L"Galvanised", MEPObjectType_Duct, MEPDiscipline_HVAC));
         },
         [](const IProjectSettingSizeModule& m) {
             EXPECT_EQ(m.GetDisciplineId(), MEPDiscipline_HVAC);
             EXPECT_EQ(m.GetPressureGrade(), PressureGrade_High);
             EXPECT_EQ(m.GetDuctShape(), SectionType_Rectangular);
             ASSERT_EQ(m.GetDuctSizeList().size(), 2u);
             EXPECT_EQ(m.GetDuctSizeList()[1].Size, 200.0f);
             EXPECT_EQ(m.GetDuctSizeList()[1].Thickness, 0.75f);
             ASSERT_NE(m.GetMaterial(), nullptr);
             EXPECT_EQ(m.GetMaterial()->GetName(), L"Galvanised");
         }},
        {"cable tray", MEPObjectType_CableTray, MEPDiscipline_Electrical,
         [](IProjectSettingSizeModule& m) {
             m.SetCableTrayShape(CableTrayShape_Ladder);
             m.AddDuctSize({100.0f, 1.0f});
             m.AddDuctSize({200.0f, 1.5f});
         },
         [](const IProjectSettingSizeModule& m) {
             EXPECT_EQ(m.GetCableTrayShape(), CableTrayShape_Ladder);
             ASSERT_EQ(m.GetDuctSizeList().size(), 2u);
             EXPECT_EQ(m.GetDuctSizeList()[0].Size, 100.0f);
             EXPECT_EQ(m.GetDuctSizeList()[1].Size, 200.0f);
             // A tray size stores no thickness.
             EXPECT_EQ(m.GetDuctSizeList()[1].Thickness, 0.0f);
             EXPECT_EQ(m.GetMaterial(), nullptr);
         }},
        {"conduit", MEPObjectType_Conduit, MEPDiscipline_Electrical,
         [](IProjectSettingSizeModule& m) {
             // As with the duct, the type decides where the record is found; a conduit is looked
             // up under the electrical discipline.
             m.AddPipeSize({16.0f, 20.0f, 20.0f, 2.0f});
         },
         [](const IProjectSettingSizeModule& m) {
             EXPECT_EQ(m.GetDisciplineId(), MEPDiscipline_Electrical);
             ASSERT_EQ(m.GetPipeSizeList().size(), 1u);
             EXPECT_EQ(m.GetPipeSizeList()[0].ID, 16.0f);
             EXPECT_EQ(m.GetPipeSizeList()[0].OD, 20.0f);
         }},
        {"cable", MEPObjectType_Cable, MEPDiscipline_Electrical,
         [&area49](IProjectSettingSizeModule& m) {
             std::wstring specType = L"YJV";
             m.SetCableSpecTypeName(specType);
             m.SetCableEnvironmentTemperature(EnvironmentTemperature_35);
             m.SetCableMaterial(CableMaterial_Aluminium);
             // The temperature is stored in 2 bytes. (1 << 16) + 25 = 65561 loses its upper part
             // and comes back as 25, while -5 in the next entry fits and keeps its sign.
             m.AddCableSpecification({L"2.5", 25, (1 << 16) + 25});
             m.AddCableSpecification({L"4", 32, -5});
             m.AddCableSpecification({area49, 40, 2});
         },
         [&area49](const IProjectSettingSizeModule& m) {
             EXPECT_EQ(m.GetCableSpecTypeName(), L"YJV");
             EXPECT_EQ(m.GetCableEnvironmentTemperature(), EnvironmentTemperature_35);
             EXPECT_EQ(m.GetCableMaterial(), CableMaterial_Aluminium);
             const auto& specs = m.GetCableSpecificationList();
             ASSERT_EQ(specs.size(), 3u);
             EXPECT_EQ(specs[0].area, L"2.5");
             EXPECT_EQ(specs[0].current, 25);
             EXPECT_EQ(specs[0].temperature, 25);  // low 16 bits
             EXPECT_EQ(specs[1].temperature, -5);
             EXPECT_EQ(specs[2].area, area49);
         }},
    };

    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The label is widened character by character, which works because the labels are plain
        // ASCII.
        auto module = Module(c.type, std::wstring(L"module ") + std::wstring(c.label, c.label + std::strlen(c.label)));
        c.build(*module);
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), module.get()));

        auto list = ReadList(c.type, c.readDiscipline);
        // Records of the earlier cases are still in the same file. Cable tray, conduit and cable
        // share the electrical discipline, so getting exactly one module shows that the type is
        // part of the filter.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->GetId(), module->GetId());
        EXPECT_EQ(list[0]->GetName(), module->GetName());
        EXPECT_EQ(list[0]->GetMEPType(), c.type);
        c.check(*list[0]);
        // The expected discipline is taken from the module, not from readDiscipline, because the
        // note records the module's own value.
        EXPECT_EQ(Note("PSI", module->GetId()),
                  (LogNote{1, static_cast<short>(c.type), static_cast<short>(module->GetDisciplineId())}));
    }
}

TEST_F(SizeModuleRecordsTest, ItemsAreStoredInTheirFixedLayouts) {
    auto pipe = Module(MEPObjectType_Pipe, L"pipe");
    pipe->SetDisciplineId(MEPDiscipline_HVAC);
    pipe->SetRoughness(0.05);
    pipe->AddPipeSize({20.4f, 25.0f, 20.0f, 2.3f});
    auto material = Material(L"Steel", MEPObjectType_Pipe, MEPDiscipline_HVAC);
    // The id is saved first, because the pointer is moved into the module two lines below and can
    // no longer be used afterwards.
    const std::wstring materialId = material->GetId();
    pipe->SetMaterial(std::move(material));

    auto duct = Module(MEPObjectType_Duct, L"duct");
    duct->AddDuctSize({100.0f, 1.5f});
    auto tray = Module(MEPObjectType_CableTray, L"tray");
    tray->AddDuctSize({100.0f, 1.0f});
    tray->AddDuctSize({200.0f, 1.5f});
    auto cable = Module(MEPObjectType_Cable, L"cable");
    // The four bytes of the current differ from each other, so the stored bytes reveal their
    // order: 0x01020304 must appear as 04 03 02 01. The temperature -2 is 0xFFFE in 16 bits and
    // must appear as FE FF.
    cable->AddCableSpecification({L"2.5", 0x01020304, -2});
    // Longer than the field: cut to 49 bytes, always terminated.
    cable->AddCableSpecification({std::wstring(60, L'x'), 7, 1});

    for (const auto* m : {pipe.get(), duct.get(), tray.get(), cable.get()}) {
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), m));
    }

    ASSERT_TRUE(OnRecord(DataPath(), "PSI", pipe->GetId(), [&](CTabula& tb) {
        short value = 0;
        EXPECT_TRUE(tb.getShort(1104, value));
        EXPECT_EQ(value, 1);
        EXPECT_TRUE(tb.getShort(1181, value));
        EXPECT_EQ(value, 1);
        double roughness = 0;
        EXPECT_TRUE(tb.getDouble(1400, roughness));
        EXPECT_DOUBLE_EQ(roughness, 0.05);
        std::wstring stored;
        EXPECT_TRUE(tb.getWsz(1504, stored));
        EXPECT_EQ(stored, materialId);
        CByteBuffer bytes;
        // A pipe size takes four floats, 16 bytes, stored as DN, OD, ID, Thickness. That is not
        // the order of the struct, so {20.4, 25, 20, 2.3} becomes 20, 25, 20.4, 2.3; copying the
        // struct as it stands would swap ID and DN.
        ASSERT_TRUE(tb.getBinaryArray(1614, bytes));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.data(), bytes.data() + bytes.dataLen()),
                  FloatBytes({20.0f, 25.0f, 20.4f, 2.3f}));
    }));
    ASSERT_TRUE(OnRecord(DataPath(), "MTS", materialId, [](CTabula& tb) {
        std::wstring name;
        short value = 0;
        EXPECT_TRUE(tb.getWsz(1601, name));
        EXPECT_EQ(name, L"Steel");
        EXPECT_TRUE(tb.getShort(1104, value));
        EXPECT_EQ(value, 1);
        EXPECT_TRUE(tb.getShort(1181, value));
        EXPECT_EQ(value, 1);
        // Unlike WriteMaterial, writing a material through its module leaves the create time out
        // of the record.
        EXPECT_FALSE(tb.hasField(1401));
    }));
    // The material goes with its module: no note of its own.
    EXPECT_FALSE(Note("MTS", materialId).has_value());

    ASSERT_TRUE(OnRecord(DataPath(), "PSI", duct->GetId(), [](CTabula& tb) {
        CByteBuffer bytes;
        // A duct size takes two floats, size and then thickness. The record has no field 1504
        // either, since this module holds no material.
        ASSERT_TRUE(tb.getBinaryArray(1615, bytes));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.data(), bytes.data() + bytes.dataLen()), FloatBytes({100.0f, 1.5f}));
        EXPECT_FALSE(tb.hasField(1504));
    }));
    ASSERT_TRUE(OnRecord(DataPath(), "PSI", tray->GetId(), [](CTabula& tb) {
        CFloatArray sizes;
        // Tray sizes go into a float array rather than a byte buffer, and only the sizes are kept:
        // the thicknesses 1.0 and 1.5 given above are not in the record.
        ASSERT_TRUE(tb.getFloatArray(1302, sizes));
        ASSERT_EQ(sizes.length(), 2);
        EXPECT_EQ(sizes.valueAt(0), 100.0f);
        EXPECT_EQ(sizes.valueAt(1), 200.0f);
        EXPECT_FALSE(tb.hasField(1615));
    }));
    ASSERT_TRUE(OnRecord(DataPath(), "PSI", cable->GetId(), [](CTabula& tb) {
        CByteBuffer bytes;
        ASSERT_TRUE(tb.getBinaryArray(1616, bytes));
        // Two entries of 56 bytes each: 50 for the text, 4 for the current and 2 for the
        // temperature.
        ASSERT_EQ(bytes.dataLen(), 112);
        // Starting from zeros means the unused text bytes after "2.5" are expected to be zero too,
        // not left with arbitrary content.
        std::vector<std::uint8_t> first(56, 0);
        first[0] = '2';
        first[1] = '.';
        first[2] = '5';
        const std::uint8_t tail[] = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF};
        // Offset 50 is where the text field ends; the current fills bytes 50 to 53 and the
        // temperature 54 and 55.
        std::copy(std::begin(tail), std::end(tail), first.begin() + 50);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.data(), bytes.data() + 56), first);
        const std::uint8_t* second = bytes.data() + 56;
        // Of the 60 characters 49 are kept and 11 are lost, leaving byte 49 for the terminator.
        EXPECT_EQ(std::count(second, second + 49, 'x'), 49);
        EXPECT_EQ(second[49], 0);
    }));
    // The warning quotes the whole text, so what was cut from the record can still be found in the
    // log.
    EXPECT_TRUE(HasWarning(L"文本超出字段长度，已截断: " + std::wstring(60, L'x')));
}

TEST_F(SizeModuleRecordsTest, DuctIsStoredAsHVACButNotedWithItsOwnDiscipline) {
    auto duct = Module(MEPObjectType_Duct, L"duct");
    // The module's own discipline has the stored value 2, while the record below must hold 1. A
    // reader of the settings file thus sees HVAC, and a reader of the log sees plumbing.
    duct->SetDisciplineId(MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), duct.get()));

    OnRecord(DataPath(), "PSI", duct->GetId(), [](CTabula& tb) {
        short discipline = 0;
        EXPECT_TRUE(tb.getShort(1181, discipline));
        EXPECT_EQ(discipline, 1);
    });
    auto list = ReadList(MEPObjectType_Duct, MEPDiscipline_HVAC);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetDisciplineId(), MEPDiscipline_HVAC);
    // The three numbers are status 1 (created), type 2 (duct) and discipline 2 (plumbing, from the
    // module).
    EXPECT_EQ(Note("PSI", duct->GetId()), (LogNote{1, 2, 2}));

    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), duct.get()));
    EXPECT_EQ(Note("PSI", duct->GetId())->status, 1);  // an edit keeps a creation
}

// --- rewrites -----------------------------------------------------------------

TEST_F(SizeModuleRecordsTest, RewriteDropsEmptiedListsAndATakenAwayMaterial) {
    auto pipe = Module(MEPObjectType_Pipe, L"pipe");
    pipe->SetDisciplineId(MEPDiscipline_Plumbing);
    pipe->SetRoughness(0.1);
    pipe->AddPipeSize({1, 2, 3, 4});
    pipe->SetMaterial(Material(L"Copper", MEPObjectType_Pipe, MEPDiscipline_Plumbing));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
    // The id is needed after the material has been taken from the module, so it is copied while
    // the material is still there.
    const std::wstring materialId = pipe->GetMaterial()->GetId();

    pipe->ClearPipeSizes();
    pipe->SetMaterial(tesk::OwnerPtr<IProjectSettingMaterial>());
    // The write updates the existing record, so it has to remove the fields of an emptied list and
    // a missing material. If it merely skipped them, the old sizes and the old material would
    // return on the next read.
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));

    OnRecord(DataPath(), "PSI", pipe->GetId(), [](CTabula& tb) {
        EXPECT_FALSE(tb.hasField(1614));
        EXPECT_FALSE(tb.hasField(1504));
    });
    auto list = ReadList(MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->GetPipeSizeList().empty());
    EXPECT_EQ(list[0]->GetMaterial(), nullptr);
    // The material record itself stays.
    EXPECT_TRUE(OnRecord(DataPath(), "MTS", materialId, [](CTabula&) {}));

    // Rewritten as a conduit: the pipe's roughness stays in the record, unread.
    pipe->SetMEPType(MEPObjectType_Conduit);
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
    OnRecord(DataPath(), "PSI", pipe->GetId(), [](CTabula& tb) { EXPECT_TRUE(tb.hasField(1400)); });
    // The last discipline set on this module was plumbing, yet as a conduit it is found under
    // electrical.
    auto conduits = ReadList(MEPObjectType_Conduit, MEPDiscipline_Electrical);
    ASSERT_EQ(conduits.size(), 1u);
    // The record still holds the 0.1 written earlier, but roughness is not read for a conduit, so
    // the new object keeps its default.
    EXPECT_EQ(conduits[0]->GetRoughness(), 0.0);
}

TEST_F(SizeModuleRecordsTest, ListsAreCutAt300EntriesWithAWarning) {
    auto conduit = Module(MEPObjectType_Conduit, L"conduit");
    // One entry more than the limit, with the index as ID, so that the last ID read back shows
    // which end was cut.
    for (int i = 0; i < 301; ++i) conduit->AddPipeSize({static_cast<float>(i), 0, 0, 0});
    auto tray = Module(MEPObjectType_CableTray, L"tray");
    // The tray takes the other storage path, a float array instead of packed bytes, and the same
    // limit has to hold there.
    for (int i = 0; i < 301; ++i) tray->AddDuctSize({static_cast<float>(i), 0});

    for (const auto* m : {conduit.get(), tray.get()}) {
        SCOPED_TRACE(m->GetName());
        // Clearing before each write counts its warnings separately; a cut list must give exactly
        // one, not one for each lost entry.
        m_recorders.Clear();
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), m));
        EXPECT_EQ(m_recorders.Warnings().size(), 1u);
    }
    auto conduits = ReadList(MEPObjectType_Conduit, MEPDiscipline_Electrical);
    ASSERT_EQ(conduits.size(), 1u);
    ASSERT_EQ(conduits[0]->GetPipeSizeList().size(), 300u);
    // IDs 0 to 299 are kept and the entry with ID 300 is dropped, so the cut is made at the end
    // and the order stays.
    EXPECT_EQ(conduits[0]->GetPipeSizeList().back().ID, 299.0f);
    auto trays = ReadList(MEPObjectType_CableTray, MEPDiscipline_Electrical);
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0]->GetDuctSizeList().size(), 300u);
}

TEST_F(SizeModuleRecordsTest, EmptyIdIsStoredUnderAFreshIdWithItsMaterial) {
    auto pipe = Module(MEPObjectType_Pipe, L"no id");
    std::wstring empty;
    pipe->SetId(empty);
    pipe->SetDisciplineId(MEPDiscipline_Plumbing);
    pipe->AddPipeSize({1, 2, 3, 4});
    pipe->SetMaterial(Material(L"Iron", MEPObjectType_Pipe, MEPDiscipline_Plumbing));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
    // The new id goes to the record and not to the object. The test therefore has to find the
    // module through the list, and writing this object again would not reach the same record.
    EXPECT_TRUE(pipe->GetId().empty());

    auto list = ReadList(MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]->GetId().empty());
    EXPECT_EQ(list[0]->GetName(), L"no id");
    EXPECT_EQ(list[0]->GetPipeSizeList().size(), 1u);
    ASSERT_NE(list[0]->GetMaterial(), nullptr);
    EXPECT_EQ(list[0]->GetMaterial()->GetName(), L"Iron");
    // The note is stored under the fresh id. Under the empty id of the object it could not be
    // matched with the record.
    EXPECT_EQ(Note("PSI", list[0]->GetId())->status, 1);
}

TEST_F(SizeModuleRecordsTest, AMaterialWithoutIdGetsOneRecordThatRewritesReuse) {
    auto pipe = Module(MEPObjectType_Pipe, L"pipe");
    pipe->SetDisciplineId(MEPDiscipline_Plumbing);
    auto material = Material(L"Iron", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    std::wstring empty;
    // Only the material lacks an id here; the module has one, so the second write can find the
    // module record and the material id kept in it.
    material->SetId(empty);
    pipe->SetMaterial(std::move(material));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
    // The object is left without id after both writes. The id that connects the records exists in
    // the file, in field 1504 of the module record.
    EXPECT_TRUE(pipe->GetMaterial()->GetId().empty());

    std::wstring materialId;
    ASSERT_TRUE(OnRecord(DataPath(), "PSI", pipe->GetId(), [&](CTabula& tb) { tb.getWsz(1504, materialId); }));
    EXPECT_FALSE(materialId.empty());
    // A material stored under the empty id would be shared by every other material without one,
    // each write replacing the last.
    EXPECT_FALSE(OnRecord(DataPath(), "MTS", L"", [](CTabula&) {}));
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials;
    ASSERT_TRUE(
        MepTabulaUtil::ReadMaterialList(DataPath(), DdtPath(), MEPObjectType_Pipe, MEPDiscipline_Plumbing, materials));
    // Two writes, one material: making a new id each time would leave an unreferenced material
    // record behind at every save of the module.
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->GetId(), materialId);
    EXPECT_EQ(materials[0]->GetName(), L"Iron");

    auto list = ReadList(MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_NE(list[0]->GetMaterial(), nullptr);
    EXPECT_EQ(list[0]->GetMaterial()->GetId(), materialId);

    // The nested material writer itself never stores an empty object id.
    m_recorders.Clear();
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, false));
    // Choosing an id is the task of the module writer. The nested writer is given no module record
    // in which to keep one, so it refuses.
    EXPECT_FALSE(MepTabulaUtil::write_materialserie_att(&tb, pipe->GetMaterial()));
    ASSERT_TRUE(tb.closeDatabase());
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"pMaterial的ID为空"});
    EXPECT_FALSE(OnRecord(DataPath(), "MTS", L"", [](CTabula&) {}));
}

// --- reads ----------------------------------------------------------------------

TEST_F(SizeModuleRecordsTest, ListScanReachesEveryModuleWithItsMaterial) {
    std::vector<std::wstring> ids;
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        auto pipe = Module(MEPObjectType_Pipe, name);
        pipe->SetDisciplineId(MEPDiscipline_HVAC);
        // The material's name is built from the module's name, so a mix-up shows: module "b" has
        // to come back with "material b".
        pipe->SetMaterial(Material(std::wstring(L"material ") + name, MEPObjectType_Pipe, MEPDiscipline_HVAC));
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), pipe.get()));
        ids.push_back(pipe->GetId());
    }
    auto other = Module(MEPObjectType_Pipe, L"plumbing");
    other->SetDisciplineId(MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), other.get()));

    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> list;
    // This entry is there beforehand to show that the read appends. Three matching modules make
    // four entries, and the check below starts at index 1 to pass over it.
    list.push_back(Module(MEPObjectType_Pipe, L"already there"));
    ASSERT_TRUE(MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Pipe, MEPDiscipline_HVAC, list));
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::wstring> read;
    for (std::size_t i = 1; i < list.size(); ++i) {
        read.push_back(list[i]->GetId());
        ASSERT_NE(list[i]->GetMaterial(), nullptr);
        // Reading a module also fetches its material, a record of another class. The scan has to
        // carry on with the next module after that lookup, and this match shows that both the scan
        // and the pairing survive it.
        EXPECT_EQ(list[i]->GetMaterial()->GetName(), L"material " + list[i]->GetName());
    }
    // Both lists are sorted, because the order in which the scan returns records is not part of
    // what is tested.
    std::sort(read.begin(), read.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(read, ids);

    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> none;
    // Finding nothing answers false when the list was empty to begin with, just as the material
    // list does.
    EXPECT_FALSE(
        MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Duct, MEPDiscipline_HVAC, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(SizeModuleRecordsTest, ReadByMaterialJudgesOnlyTheModuleItRead) {
    auto material = Material(L"Galvanised", MEPObjectType_Duct, MEPDiscipline_HVAC);
    // The id is copied here because the material is moved into the duct below.
    const std::wstring materialId = material->GetId();
    auto duct = Module(MEPObjectType_Duct, L"duct");
    duct->AddDuctSize({100, 1});
    duct->AddDuctSize({200, 1});
    duct->SetMaterial(std::move(material));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), duct.get()));

    tesk::OwnerPtr<IProjectSettingSizeModule> out;
    // This overload takes a material id in place of a discipline and hands out a single module
    // instead of filling a list.
    ASSERT_TRUE(MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Duct, materialId, out));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetId(), duct->GetId());
    EXPECT_EQ(out->GetDuctSizeList().size(), 2u);

    // No module of that material: the caller's module stays and is not judged.
    m_recorders.Clear();
    // The address is remembered to show that a search without a match does not replace the
    // caller's module.
    const IProjectSettingSizeModule* before = out.get();
    // The module still in out has two sizes. Judging it would give true, so the false answer shows
    // that only a module read by this call counts.
    EXPECT_FALSE(
        MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Duct, L"no such material", out));
    EXPECT_EQ(out.get(), before);
    EXPECT_TRUE(HasWarning(L"retSizeModuleList为空"));
    // Another type with that material id finds nothing either.
    EXPECT_FALSE(MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Pipe, materialId, out));

    // A module without sizes is handed out, but answers false.
    duct->ClearDuctSize();
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), duct.get()));
    tesk::OwnerPtr<IProjectSettingSizeModule> empty;
    // False has two meanings here: no module was found, or the one found has no sizes. A caller
    // tells them apart by checking the pointer.
    EXPECT_FALSE(MepTabulaUtil::ReadSizeModuleList(DataPath(), DdtPath(), MEPObjectType_Duct, materialId, empty));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetId(), duct->GetId());
}

TEST_F(SizeModuleRecordsTest, UnreadableValuesInARecordLeaveDefaults) {
    Seed("PSI", L"odd", [](CTabula& tb) {
        tb.setShort(1104, 1);
        tb.setShort(1181, 2);
        // 1e300 is far above the largest 64-bit integer, about 9.22e18, and cannot be converted,
        // so the time falls back to 0.
        tb.setDouble(1401, 1e300);
        // No "MTS" record has this id. The module must still be listed, just without a material.
        tb.setWsz(1504, L"missing material");
    });
    auto list = ReadList(MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetCreateTime(), 0);
    // A module without a name is listed with an empty one, whereas a material without a name is
    // dropped from its list.
    EXPECT_EQ(list[0]->GetName(), L"");
    EXPECT_EQ(list[0]->GetMaterial(), nullptr);
}

// --- deletion and references ---------------------------------------------------

TEST_F(SizeModuleRecordsTest, DeletionRemovesRecordsAndNotesThem) {
    auto stored = Module(MEPObjectType_Conduit, L"stored");
    // Seeded directly, so the log knows nothing of its creation and the deletion has to be noted.
    // The record holds just its type; the discipline in the note checked below cannot come from
    // it.
    Seed("PSI", stored->GetId(), [](CTabula& tb) { tb.setShort(1104, 4); });
    auto written = Module(MEPObjectType_Pipe, L"written");
    written->SetDisciplineId(MEPDiscipline_Plumbing);
    written->SetMaterial(Material(L"kept", MEPObjectType_Pipe, MEPDiscipline_Plumbing));
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), written.get()));
    auto never = Module(MEPObjectType_Duct, L"never written");

    // The four entries stand for the four outcomes: null is skipped with a warning, the seeded
    // record gets a removal note, the written one loses its creation note, and the module without
    // a record leaves no trace.
    ASSERT_TRUE(MepTabulaUtil::DeleteSizeModuleList(DataPath(), DdtPath(),
                                                    {nullptr, stored.get(), written.get(), never.get()}));
    EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{L"size为空"});
    EXPECT_FALSE(OnRecord(DataPath(), "PSI", stored->GetId(), [](CTabula&) {}));
    EXPECT_FALSE(OnRecord(DataPath(), "PSI", written->GetId(), [](CTabula&) {}));
    // Deleting a module leaves its material record in the file.
    EXPECT_TRUE(OnRecord(DataPath(), "MTS", written->GetMaterial()->GetId(), [](CTabula&) {}));
    // Status 3 is the removal. Discipline 3 is not in the seeded record, so it is taken from the
    // module object.
    EXPECT_EQ(Note("PSI", stored->GetId()), (LogNote{3, 4, 3}));
    // Created and removed before any upload: nothing left to tell.
    EXPECT_FALSE(Note("PSI", written->GetId()).has_value());
    EXPECT_FALSE(Note("PSI", never->GetId()).has_value());

    // A settings file that does not exist cannot be opened, and the deletion answers false.
    EXPECT_FALSE(MepTabulaUtil::DeleteSizeModuleList(m_dir.WFile("missing.zset"), DdtPath(), {stored.get()}));
}

TEST_F(SizeModuleRecordsTest, ReferenceTestFindsTheFirstReferrer) {
    auto cable = Module(MEPObjectType_Cable, L"cable");
    auto pipe = Module(MEPObjectType_Pipe, L"pipe");
    pipe->SetDisciplineId(MEPDiscipline_Plumbing);
    auto lonely = Module(MEPObjectType_Duct, L"lonely");
    for (const auto* m : {cable.get(), pipe.get(), lonely.get()}) {
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), m));
    }
    const std::wstring cableId = cable->GetId();
    const std::wstring pipeId = pipe->GetId();
    // This record lists the cable as well, but with type 1. The name "Power" expected below shows
    // that the search does not take it for the referrer.
    Seed("SYS", L"sys-other", [&](CTabula& tb) {
        tb.setWsz(1601, L"not electrical");
        tb.setShort(1104, 1);
        tb.setShort(1181, 3);
        CWszArray ids;
        ids.append(cableId);
        tb.setWszArray(1610, ids);
    });
    Seed("SYS", L"sys-power", [&](CTabula& tb) {
        tb.setWsz(1601, L"Power");
        tb.setShort(1104, 6);
        tb.setShort(1181, 3);
        CWszArray ids;
        // Another id comes first, so the search has to go through the whole array and not just
        // look at its first entry.
        ids.append(L"someone else");
        ids.append(cableId);
        tb.setWszArray(1610, ids);
    });
    // Two records refer to the pipe, here through the single id in field 1506 instead of an array.
    // The check below accepts either name, because which of them is met first is not fixed.
    for (const wchar_t* serie : {L"serie 1", L"serie 2"}) {
        Seed("SMS", serie, [&](CTabula& tb) {
            tb.setWsz(1601, serie);
            tb.setShort(1104, 1);
            tb.setShort(1181, 2);
            tb.setWsz(1506, pipeId);
        });
    }

    // The old text shows that the output is overwritten on a match and emptied otherwise, so a
    // caller cannot mistake an earlier name for a result.
    std::wstring name = L"stale";
    EXPECT_TRUE(MepTabulaUtil::IsTheSizeModuleReferred(DataPath(), DdtPath(), cable.get(), name));
    EXPECT_EQ(name, L"Power");
    EXPECT_TRUE(MepTabulaUtil::IsTheSizeModuleReferred(DataPath(), DdtPath(), pipe.get(), name));
    EXPECT_TRUE(name == L"serie 1" || name == L"serie 2");
    name = L"stale";
    EXPECT_FALSE(MepTabulaUtil::IsTheSizeModuleReferred(DataPath(), DdtPath(), lonely.get(), name));
    EXPECT_EQ(name, L"");

    name = L"stale";
    // A null module is refused with a warning, and the name is cleared in this case too.
    EXPECT_FALSE(MepTabulaUtil::IsTheSizeModuleReferred(DataPath(), DdtPath(), nullptr, name));
    EXPECT_EQ(name, L"");
    EXPECT_TRUE(HasWarning(L"pSizeModule为空"));
}

// --- guards ---------------------------------------------------------------------

TEST_F(SizeModuleRecordsTest, NullArgumentsAreRefusedWithAWarning) {
    tesk::OwnerPtr<IProjectSettingSizeModule> empty;
    auto module = Module(MEPObjectType_Pipe, L"m");
    const struct {
        // The calls are wrapped so that each runs inside the loop, after the recorders have been
        // cleared.
        std::function<bool()> call;
        const wchar_t* message;
    } cases[] = {
        {[&] { return MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), nullptr); }, L"newSize为空"},
        {[&] { return MepTabulaUtil::write_sizemodule_att(nullptr, module.get()); }, L"tb为空"},
        {[&] {
             // The session is not opened, since the null module must be refused before the session
             // is used.
             CTabula tb;
             return MepTabulaUtil::write_sizemodule_att(&tb, nullptr);
         },
         L"sizeModule为空"},
        {[&] { return MepTabulaUtil::read_sizemodule_att(nullptr, module); }, L"tb为空"},
        {[&] {
             CTabula tb;
             return MepTabulaUtil::read_sizemodule_att(&tb, empty);
         },
         L"retSizeModule为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.message)));
        m_recorders.Clear();
        EXPECT_FALSE(c.call());
        // Comparing the whole list shows that a refusal gives exactly one warning and stops there,
        // without further messages from later steps.
        EXPECT_EQ(m_recorders.WarningMessages(), std::vector<std::wstring>{c.message});
    }
    // The refused write was given the settings path but returned before opening it, so no file was
    // made.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.zset")));
}

}  // namespace
