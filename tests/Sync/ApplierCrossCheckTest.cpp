// A setting written locally and the same setting applied from its cloud row
// into a second file must hold the same fields with the same bytes, and read
// back through the record store as the original.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoProjectSettingComponent.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaUtil.h"
#include "SyncTestSupport.h"

namespace {

using namespace duvo;

// The result of Get() is dereferenced without a check, so the factory has to exist before a test
// calls this. The reference is fetched anew on each call and never stored here.
IDuvoDataSetFactory& Factory() {
    return *IDuvoDataSetFactory::Get();
}

// Gives the literal a std::wstring form, so a comparison goes by characters and not by pointer.
// The text must not be null.
std::wstring W(const wchar_t* text) {
    return text;
}

// The two strings are borrowed pointers to literals, so copying a spec is cheap and nothing has to
// be freed. Each id and category pair used in the cases repeats a row that SetUp puts into
// components.db, for example pe-1 with 2001010. Sizes are double here but are compared as float
// after the read.
struct FittingSpec {
    const wchar_t* id;
    const wchar_t* category;
    FittingPartType part;
    RoutingPreferenceRuleGroupType group;
    double min;
    double max;
};

// Fields are split by a bar and records by a line feed. The third field of a category line names a
// discipline line by its number, so 2001010 belongs to 2, Plumbing. The codes must stay in step
// with the component rows in SetUp and with the category column of the fitting cases.
constexpr char kCategories[] =
    "discipline|1|HVAC|HVAC\n"
    "discipline|2|Plumbing|Plumbing\n"
    "discipline|3|Electrical|Electrical\n"
    "category|2001010|2||Pipe Elbow|Pipe Elbow\n"
    "category|2001020|2||Pipe Tee|Pipe Tee\n"
    "category|1001010|1||Duct Elbow|Duct Elbow\n"
    "category|3001010|3||Tray Elbow|Tray Elbow\n";

// Holds what the tests have in common: a category table, a component database and the record
// comparison. Within a test both setting files keep their content from one step to the next, so
// later writes, applies and reads build on earlier ones.
class ApplierCrossCheckTest : public test::SyncTest {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs with half of its input
    // files.
    void SetUp() override {
        {
            // The stream lives in a block of its own: its destructor flushes and closes the file
            // before Load opens it. Binary mode keeps each line feed as a single byte on Windows
            // too.
            std::ofstream out(m_dir.File("categories.txt"), std::ios::binary);
            out << kCategories;
        }
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("categories.txt")));
        std::vector<test::ComponentRow> rows;
        // Four components cover the three disciplines: two for Plumbing and one each for HVAC and
        // Electrical. The temporary vector lives until the loop ends, so binding to its elements
        // by reference is valid.
        for (const auto& [id, code] : std::vector<std::pair<std::wstring, std::wstring>>{
                 {L"pe-1", L"2001010"}, {L"pt-1", L"2001020"}, {L"de-1", L"1001010"}, {L"te-1", L"3001010"}}) {
            // The reference is good only until the next emplace_back, which may move the rows, so
            // it is filled at once and dropped at the end of the pass.
            test::ComponentRow& row = rows.emplace_back();
            row.id = id;
            row.categoryCode = code;
        }
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("components.db"), rows));
    }
    // Load is a static call, so what it loaded is not tied to the fixture object and has to be
    // reset by hand. gtest also runs this when SetUp failed with a fatal assertion.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    std::wstring ComponentDb() const { return m_dir.WFile("components.db"); }

    // The same record in both files holds the same fields, byte for byte.
    void ExpectSameRecord(const char* classCode, const std::wstring& id, std::initializer_list<short> notCarried = {}) {
        SCOPED_TRACE(classCode);
        const test::RecordSnapshot local = Snapshot(LocalPath(), classCode, id);
        // Without this, a record missing from both files would compare as equal and pass. The
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(local.empty());
        // The listed fields are taken out of both sides, so they may differ or be absent on
        // either. All other fields must agree, and one that exists on one side only is a failure.
        EXPECT_EQ(test::Without(Snapshot(AppliedPath(), classCode, id), notCarried), test::Without(local, notCarried));
    }
};

// Flattens the map to one pair per id. Keys come in the ascending order of std::map, while the ids
// of a key keep the order of their list: {a: [2, 1], b: [3]} becomes (a,2), (a,1), (b,3). A
// changed order within a list therefore shows up as a difference.
std::vector<std::pair<std::wstring, std::wstring>> SortedPairs(
    const std::map<std::wstring, std::vector<std::wstring>>& m) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const auto& [key, ids] : m)
        for (const auto& id : ids) pairs.emplace_back(key, id);
    return pairs;
}

// The type is held twice because the setting's own type and the one passed to the applier need not
// agree: the electrical case stores MEPObjectType_ElectricalSystemType but is applied with
// MEPObjectType_Cable.
struct SystemTypeCase {
    const char* table;
    DuvoProjectSettingMEPObjectType type;  // of the setting
    MEPDisciplineId discipline;
    DuvoProjectSettingMEPObjectType tableType;  // passed with the table
};

// The cases share both files, and each read expects exactly one system type for its discipline and
// type. That holds because no two cases have the same pair: Pipe occurs twice, once under Plumbing
// and once under HVAC. A new case needs a pair of its own.
TEST_F(ApplierCrossCheckTest, SystemTypesOfEveryTable) {
    const SystemTypeCase cases[] = {
        {"PipeSystemType", MEPObjectType_Pipe, MEPDiscipline_Plumbing, MEPObjectType_Pipe},
        {"HVACPipeSystemType", MEPObjectType_Pipe, MEPDiscipline_HVAC, MEPObjectType_Pipe},
        {"DuctSystemType", MEPObjectType_Duct, MEPDiscipline_HVAC, MEPObjectType_Duct},
        {"ElectricalSystemType", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical, MEPObjectType_Cable},
    };
    for (const SystemTypeCase& c : cases) {
        SCOPED_TRACE(c.table);
        auto systemType = Factory().CreateSystemType();
        // Widens the table name char by char, which is right only for ASCII. For PipeSystemType
        // the range spans 14 characters. The Chinese prefix makes the name depend on the text
        // encoding surviving both paths.
        std::wstring name = L"系统 " + std::wstring(c.table, c.table + std::char_traits<char>::length(c.table));
        std::wstring code = L"C-1";
        std::wstring description = L"供水";
        systemType->SetName(name);
        systemType->SetCode(code);
        systemType->SetDescription(description);
        systemType->SetClassification(MEPSystemClassification_SystemTypeDefault);
        // The value does not fit in 32 bits, so a time cut to an int on either path would not read
        // back equal.
        systemType->SetCreateTime(1700000000123);
        systemType->SetDisciplineId(c.discipline);
        systemType->SetMEPType(c.type);
        // Electrical system types refer to cable size modules, the others to material series. Both
        // branches attach two parts, which the last check of the loop counts on.
        if (c.discipline == MEPDiscipline_Electrical) {
            // B is added before A so that the order of adding differs from the order by name.
            for (const wchar_t* specName : {L"B", L"A"}) {
                auto module = Factory().CreateSizeModule();
                module->SetMEPType(MEPObjectType_Cable);
                std::wstring text = specName;
                module->SetCableSpecTypeName(text);
                systemType->AddCableSpecType(std::move(module));
            }
        } else {
            for (int i = 0; i < 2; ++i) {
                auto serie = Factory().CreateMEPMaterialSerie();
                systemType->AddSystemMaterialSerie(serie);
            }
        }
        ASSERT_TRUE(MepTabulaUtil::WriteSystemType(LocalPath(), DdtPath(), systemType.get()));

        // The row is built from the object in memory and not from the local file. The two files
        // are thus filled by separate paths, and comparing them checks one against the other.
        const web::json::value rows = test::OverTheWire(test::Table("rows", {test::SystemTypeRowOf(*systemType)}));
        ASSERT_TRUE(Applied([&](CTabula& tb) {
            // The outcome is checked twice: the count inside the callback and the result of
            // Applied outside it. The parentheses around SyncApplyCount keep the comma in its
            // braces from splitting the macro's arguments.
            EXPECT_EQ(SyncSystemTypeRows(&tb, c.tableType, c.discipline, rows.at("rows")), (SyncApplyCount{1, 0}));
        }));
        ExpectSameRecord("SYS", systemType->GetId());

        std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> read;
        ASSERT_TRUE(
            MepTabulaUtil::ReadSystemTypeList(AppliedPath(), DdtPath(), ComponentDb(), c.discipline, c.type, read));
        // Has to be an ASSERT, because the lines below index read[0].
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0]->GetName(), name);
        EXPECT_EQ(read[0]->GetCode(), code);
        EXPECT_EQ(read[0]->GetDescription(), description);
        EXPECT_EQ(read[0]->GetClassification(), MEPSystemClassification_SystemTypeDefault);
        EXPECT_EQ(read[0]->GetCreateTime(), 1700000000123);
        std::map<std::wstring, std::vector<std::wstring>> localIds;
        std::map<std::wstring, std::vector<std::wstring>> appliedIds;
        // The ids of the attached parts are read from each file with the same system type id, so
        // the maps can be compared directly even though the parts themselves are not looked at.
        MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(LocalPath(), DdtPath(), {systemType->GetId()}, localIds);
        MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(AppliedPath(), DdtPath(), {systemType->GetId()},
                                                              appliedIds);
        EXPECT_EQ(SortedPairs(appliedIds), SortedPairs(localIds));
        EXPECT_EQ(localIds.begin()->second.size(), 2u);
    }
}

// The connector is given apart from the type because one type can go with different connectors:
// the two pipe cases use MEPConnector_Pipe1 and MEPConnector_Pipe2.
struct SerieCase {
    const char* table;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    MEPConnectorType connector;
    // In the order the row's arrays bring them: the cloud groups fittings by rule group.
    std::vector<FittingSpec> fittings;
};

TEST_F(ApplierCrossCheckTest, MEPMaterialSeriesOfEveryTable) {
    // A component may occur more than once in a serie: pt-1 is both tee and cross, and de-1 is an
    // elbow under RuleGroup_Elbow and again under RuleGroup_Round. Part and rule group must
    // therefore be kept per fitting and not per component. The tray fittings start with the cross,
    // unlike the pipe fittings, and the order matters because the read compares them by index.
    const std::vector<SerieCase> cases = {
        {"PipeType",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         MEPConnector_Pipe1,
         {{L"pe-1", L"2001010", FittingPart_Elbow, RuleGroup_Elbow, 15.0, 150.0},
          {L"pt-1", L"2001020", FittingPart_Tee, RuleGroup_Tee, 0.5, 300.25},
          {L"pt-1", L"2001020", FittingPart_Cross, RuleGroup_Cross, 1.0, 2.0}}},
        {"HVACPipeType",
         MEPObjectType_Pipe,
         MEPDiscipline_HVAC,
         MEPConnector_Pipe2,
         {{L"pe-1", L"2001010", FittingPart_Elbow, RuleGroup_Elbow, 15.0, 150.0}}},
        {"DuctType",
         MEPObjectType_Duct,
         MEPDiscipline_HVAC,
         MEPConnector_Duct,
         {{L"de-1", L"1001010", FittingPart_Elbow, RuleGroup_Elbow, 100.0, 2000.0},
          {L"de-1", L"1001010", FittingPart_Cap, RuleGroup_Cap, 100.0, 2000.0},
          {L"de-1", L"1001010", FittingPart_Elbow, RuleGroup_Round, 100.0, 2000.0}}},
        {"ConduitFittingsType",
         MEPObjectType_Conduit,
         MEPDiscipline_Electrical,
         MEPConnector_Conduit,
         {{L"te-1", L"3001010", FittingPart_Elbow, RuleGroup_Elbow, 16.0, 50.0},
          {L"te-1", L"3001010", FittingPart_Tee, RuleGroup_Tee, 16.0, 50.0}}},
        {"CableTrayFittingsType",
         MEPObjectType_CableTray,
         MEPDiscipline_Electrical,
         MEPConnector_CableTray1,
         {{L"te-1", L"3001010", FittingPart_Cross, RuleGroup_Cross, 50.0, 600.0},
          {L"te-1", L"3001010", FittingPart_Elbow, RuleGroup_Elbow, 50.0, 600.0},
          {L"te-1", L"3001010", FittingPart_Tee, RuleGroup_Tee, 50.0, 600.0},
          {L"te-1", L"3001010", FittingPart_Elbow, RuleGroup_VerticalInsideBend, 50.0, 600.0}}},
    };
    for (const SerieCase& c : cases) {
        SCOPED_TRACE(c.table);
        // The size module came down before (or with) the serie: both files hold it.
        auto module = Factory().CreateSizeModule();
        std::wstring moduleName = L"sizes";
        module->SetName(moduleName);
        module->SetMEPType(c.type);
        module->SetDisciplineId(c.discipline);
        module->SetCableTrayShape(CableTrayShape_Ladder);
        // Writing the same object to both files gives the module one id in both, so the serie's
        // reference to it can be resolved in the applied file as well.
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(LocalPath(), DdtPath(), module.get()));
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(AppliedPath(), DdtPath(), module.get()));

        auto serie = Factory().CreateMEPMaterialSerie();
        std::wstring name = L"系列 1";
        serie->SetName(name);
        serie->SetMEPType(c.type);
        serie->SetDisciplineId(c.discipline);
        serie->SetCreateTime(1700000000456);
        // 0.1 has no exact float form, so it shows whether both paths round alike. The fitting
        // sizes in the cases, such as 300.25, are exact in float.
        serie->SetMinSize(0.1);
        serie->SetMaxSize(5000.0);
        serie->SetJunctionType(PreferredJunction_Tap);
        // The id is copied before the module is handed to the serie, and module is not used after
        // that. The read below compares against this copy.
        const std::wstring moduleId = module->GetId();
        serie->SetSizeModule(module);
        // Only pipe and duct series are given a group; conduit and tray series are written and
        // applied without one.
        if (c.type == MEPObjectType_Pipe || c.type == MEPObjectType_Duct) {
            auto group = Factory().CreateMEPMaterialSerieGroup();
            serie->SetSerieGroup(std::move(group));
        }
        auto connection = Factory().CreateConnectionSerie();
        connection->SetObjectType(c.type);
        connection->SetConnectionType(c.connector);
        for (const FittingSpec& f : c.fittings) {
            // The component on the right is a temporary, so Clone makes the owned copy that
            // AddFitting is given. Id and category are all it is built from.
            tesk::OwnerPtr<IDuvoProjectSettingComponent> component =
                DuvoProjectSettingComponent(f.id, f.category).Clone();
            connection->AddFitting(f.part, f.group, component, f.min, f.max);
        }
        // Kept because the applied connection serie gets a different id: the local COS record is
        // found by this one, the applied record through the serie.
        const std::wstring localConnectionId = connection->GetId();
        serie->SetConnectionSerie(connection);
        ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(LocalPath(), DdtPath(), serie.get()));

        const web::json::value row = test::OverTheWire(test::MaterialSerieRowOf(*serie));
        ASSERT_TRUE(Applied([&](CTabula& tb) { EXPECT_TRUE(SyncMaterialSerie(row, &tb, c.type, c.discipline)); }));

        // The connection serie's id, name and (trays, conduits) connector type are not in the row.
        const bool carriesConnector = c.type == MEPObjectType_Pipe || c.type == MEPObjectType_Duct;
        if (carriesConnector) {
            // 1609 is the field that links a serie to its connection serie. It is left out here
            // and followed below instead, where the linked records are compared.
            ExpectSameRecord("SMS", serie->GetId(), {1609});
        } else {
            // Tray and conduit rows carry no size range and no junction type.
            ExpectSameRecord("SMS", serie->GetId(), {1609, 1300, 1301, 1110});
        }
        // Finds the applied connection serie by the link: the SMS record is looked up by the
        // serie's id, and its field 1609 holds the id of the COS record. An empty text means that
        // there was no link, and the test stops.
        const std::wstring appliedConnectionId =
            test::SnapshotText(Snapshot(AppliedPath(), "SMS", serie->GetId()), 1609);
        ASSERT_FALSE(appliedConnectionId.empty());
        // 1601 is removed from the expected side only, so the check also fails when the applied
        // record holds that field at all. This is stricter than ExpectSameRecord, which drops a
        // field from both sides.
        test::RecordSnapshot expected = test::Without(Snapshot(LocalPath(), "COS", localConnectionId), {1601});
        // The same one-sided rule for trays and conduits: their applied record must not have 1105.
        // For pipes and ducts the field stays expected and has to match.
        if (!carriesConnector) expected.erase(1105);
        EXPECT_EQ(Snapshot(AppliedPath(), "COS", appliedConnectionId), expected);

        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> read;
        ASSERT_TRUE(MepTabulaUtil::ReadMEPMaterialSerie(AppliedPath(), DdtPath(), ComponentDb(), serie->GetId(), read));
        EXPECT_EQ(read->GetName(), name);
        EXPECT_EQ(read->GetCreateTime(), 1700000000456);
        if (carriesConnector) {
            // The comparison is exact, and as a float 0.1 is about 0.1000000015, which is not
            // equal to the double 0.1. The expected value needs the same rounding.
            EXPECT_EQ(read->GetMinSize(), static_cast<float>(0.1));
            EXPECT_EQ(read->GetJunctionType(), PreferredJunction_Tap);
        }
        // The pointer checks are ASSERTs because the lines after them dereference the results.
        ASSERT_NE(read->GetSizeModule(), nullptr);
        EXPECT_EQ(read->GetSizeModule()->GetId(), moduleId);
        ASSERT_NE(read->GetConnectionSerie(), nullptr);
        const auto products = read->GetConnectionSerie()->GetProducts();
        // Equal lengths are required first, so that the index is valid for both lists in the loop.
        ASSERT_EQ(products.size(), c.fittings.size());
        for (std::size_t i = 0; i < products.size(); ++i) {
            EXPECT_EQ(products[i].m_pComponent->GetId(), W(c.fittings[i].id));
            EXPECT_EQ(products[i].m_partType, c.fittings[i].part);
            EXPECT_EQ(products[i].m_ruleGroupType, c.fittings[i].group);
            EXPECT_EQ(products[i].m_max, static_cast<float>(c.fittings[i].max));
        }
    }
}

// The order of steps matters: the materials go into both files first, then the size modules, one
// of which refers to a stored material, then the groups. Records are compared only after all
// modules have been applied.
TEST_F(ApplierCrossCheckTest, MaterialsSizeModulesAndSerieGroupsOfTheConfigTree) {
    const auto material = [](const wchar_t* name, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
        auto m = Factory().CreateMaterial();
        std::wstring text = name;
        m->SetName(text);
        m->SetMEPType(type);
        m->SetDisciplineId(discipline);
        // Materials, size modules and groups get times ending in 1, 2 and 3, so a time taken from
        // the wrong kind of setting would be noticed.
        m->SetCreateTime(1600000000001);
        return m;
    };
    auto pipeMaterial = material(L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    auto hvacMaterial = material(L"钢管", MEPObjectType_Pipe, MEPDiscipline_HVAC);
    for (const auto* m : {pipeMaterial.get(), hvacMaterial.get()}) {
        ASSERT_TRUE(MepTabulaUtil::WriteMaterial(LocalPath(), DdtPath(), m));
    }
    // Both materials go through one Applied call. They have the same type and differ in discipline
    // and in node name, MaterialSeries against HVACMaterialSeries.
    ASSERT_TRUE(Applied([&](CTabula& tb) {
        EXPECT_TRUE(SyncPipeSizeTableItem(&tb, MEPDiscipline_Plumbing,
                                          test::OverTheWire(test::MaterialNodeOf(*pipeMaterial, L"MaterialSeries"))));
        EXPECT_TRUE(SyncPipeSizeTableItem(
            &tb, MEPDiscipline_HVAC, test::OverTheWire(test::MaterialNodeOf(*hvacMaterial, L"HVACMaterialSeries"))));
    }));

    const auto module = [](const wchar_t* name, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
        auto m = Factory().CreateSizeModule();
        std::wstring text = name;
        m->SetName(text);
        m->SetMEPType(type);
        m->SetDisciplineId(discipline);
        m->SetCreateTime(1600000000002);
        return m;
    };
    auto pipe = module(L"PPR 尺寸", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    pipe->SetRoughness(0.0125);
    pipe->AddPipeSize({20.5f, 25.25f, 20.0f, 2.25f});
    pipe->AddPipeSize({26.125f, 32.0f, 25.0f, 3.0f});
    // The module holds the material stored above, not a copy under a new id.
    auto sameMaterial = pipeMaterial->Clone();
    std::wstring materialId = pipeMaterial->GetId();
    // Puts the stored material's id on the clone, so that the module's reference leads to the
    // record already in the file. The clone is then moved into the module, while pipeMaterial
    // stays here for the comparison near the end.
    sameMaterial->SetId(materialId);
    pipe->SetMaterial(std::move(sameMaterial));
    auto duct = module(L"镀锌", MEPObjectType_Duct, MEPDiscipline_HVAC);
    duct->SetDuctShape(SectionType_Rectangular);
    duct->SetPressureGrade(PressureGrade_High);
    duct->AddDuctSize({500.0f, 0.75f});
    duct->AddDuctSize({630.0f, 1.0f});
    // Unlike the pipe's material, this one is not written or applied on its own beforehand. It
    // reaches both files only as part of the duct module.
    duct->SetMaterial(material(L"镀锌钢板", MEPObjectType_Duct, MEPDiscipline_HVAC));
    auto cable = module(L"YJV", MEPObjectType_Cable, MEPDiscipline_Electrical);
    std::wstring specName = L"YJV";
    cable->SetCableSpecTypeName(specName);
    cable->SetCableMaterial(CableMaterial_Aluminium);
    cable->SetCableEnvironmentTemperature(EnvironmentTemperature_35);
    // The first specification has a temperature different from the module's own and the second has
    // the same one, so the two levels cannot be mixed up unnoticed.
    cable->AddCableSpecification({L"2.5", 25, EnvironmentTemperature_30});
    cable->AddCableSpecification({L"4", 32, EnvironmentTemperature_35});
    // Conduits use the pipe size list and trays the duct size list, so checking these two lists
    // and the cable list covers all five modules.
    auto conduit = module(L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical);
    conduit->AddPipeSize({12.5f, 16.0f, 15.0f, 0.0f});
    auto tray = module(L"梯架", MEPObjectType_CableTray, MEPDiscipline_Electrical);
    tray->SetCableTrayShape(CableTrayShape_Tray);
    tray->AddDuctSize({100.0f, 0.0f});
    tray->AddDuctSize({200.5f, 0.0f});

    // Holds plain pointers, so the owners declared above must outlive it. The name beside each
    // module goes into its node and also chooses the applier call.
    const std::pair<const IProjectSettingSizeModule*, const wchar_t*> modules[] = {{pipe.get(), L"MaterialSeries"},
                                                                                   {duct.get(), L"ductSeriesType"},
                                                                                   {cable.get(), L"electricWireType"},
                                                                                   {conduit.get(), L"electricLinePipe"},
                                                                                   {tray.get(), L"cableTray"}};
    for (const auto& [m, group] : modules) {
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(LocalPath(), DdtPath(), m));
        const web::json::value node = test::OverTheWire(test::SizeModuleNodeOf(*m, group));
        ASSERT_TRUE(Applied([&](CTabula& tb) {
            // The name is a wchar_t pointer, and comparing it with the literal directly would
            // compare addresses. SyncPipeSizeTableItem takes pipe modules here and took the
            // materials earlier, so it has to tell the two kinds of node apart.
            if (std::wstring(group) == L"MaterialSeries") {
                EXPECT_TRUE(SyncPipeSizeTableItem(&tb, MEPDiscipline_Plumbing, node));
            } else {
                EXPECT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(&tb, group, node));
            }
        }));
    }

    auto group = [](const wchar_t* name, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline) {
        auto g = Factory().CreateMEPMaterialSerieGroup();
        std::wstring text = name;
        g->SetName(text);
        g->SetMEPType(type);
        g->SetDisciplineId(discipline);
        g->SetCreateTime(1600000000003);
        return g;
    };
    // This array owns the groups, unlike the array of modules. Each name is used both for building
    // the node and for applying it, so the two must be spelled alike.
    const std::pair<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>, const wchar_t*> groups[] = {
        {group(L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing), L"pipeFittingGroup"},
        {group(L"暖通水", MEPObjectType_Pipe, MEPDiscipline_HVAC), L"havcFittingGroup"},
        {group(L"风管", MEPObjectType_Duct, MEPDiscipline_HVAC), L"ductFittingGroup"}};
    for (const auto& [g, name] : groups) {
        ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerieGroup(LocalPath(), DdtPath(), g.get()));
        ASSERT_TRUE(Applied([&](CTabula& tb) {
            EXPECT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(&tb, name,
                                                                 test::OverTheWire(test::SerieGroupNodeOf(*g, name))));
        }));
        ExpectSameRecord("MSG", g->GetId());
    }

    // By now the pipe module has been applied too, so this also shows that the material it shares
    // was left with the same fields.
    ExpectSameRecord("MTS", pipeMaterial->GetId());
    ExpectSameRecord("MTS", hvacMaterial->GetId());
    // The conditional can choose a value but not a braced list, so one code is passed for each
    // module: 1504, the link to the material, for the duct and 0 for the others. The pipe's link
    // is compared, since its material has the same id in both files.
    for (const auto& [m, name] : modules) {
        SCOPED_TRACE(name);
        // A duct's material is found through the module: its id is the applier's own.
        ExpectSameRecord("PSI", m->GetId(), {m == duct.get() ? short{1504} : short{0}});
    }
    // Follows a module to its material in one file: field 1504 of the PSI record gives the id of
    // the MTS record, whose fields are returned. This lets two materials be compared although
    // their ids differ.
    const auto materialOf = [this](const std::wstring& path, const std::wstring& moduleId) {
        return Snapshot(path, "MTS", test::SnapshotText(Snapshot(path, "PSI", moduleId), 1504));
    };
    EXPECT_EQ(materialOf(AppliedPath(), duct->GetId()), materialOf(LocalPath(), duct->GetId()));
    // Rules out that the comparison above passed only because neither file had a material.
    EXPECT_FALSE(materialOf(LocalPath(), duct->GetId()).empty());

    // The five modules have five different types, so reading by type and discipline must give
    // exactly one each time.
    for (const auto& [m, name] : modules) {
        SCOPED_TRACE(name);
        std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> read;
        ASSERT_TRUE(
            MepTabulaUtil::ReadSizeModuleList(AppliedPath(), DdtPath(), m->GetMEPType(), m->GetDisciplineId(), read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0]->GetName(), m->GetName());
        EXPECT_EQ(read[0]->GetCreateTime(), m->GetCreateTime());
        // Lists that a module does not use count as 0 on both sides. The pipe module, for example,
        // has 2, 0 and 0 entries.
        EXPECT_EQ(read[0]->GetPipeSizeList().size(), m->GetPipeSizeList().size());
        EXPECT_EQ(read[0]->GetDuctSizeList().size(), m->GetDuctSizeList().size());
        EXPECT_EQ(read[0]->GetCableSpecificationList().size(), m->GetCableSpecificationList().size());
        // Only the pipe and duct modules hold a material; for cable, conduit and tray the block is
        // skipped.
        if (m->GetMaterial()) {
            ASSERT_NE(read[0]->GetMaterial(), nullptr);
            EXPECT_EQ(read[0]->GetMaterial()->GetName(), m->GetMaterial()->GetName());
        }
    }
}

// Covers the absent parts: the applier must neither fail on them nor make up records or links in
// their place.
TEST_F(ApplierCrossCheckTest, SettingsWithoutTheirPartsComeDownWithoutThem) {
    // A serie that holds no connection serie, size module or group.
    auto serie = Factory().CreateMEPMaterialSerie();
    std::wstring name = L"bare";
    serie->SetName(name);
    serie->SetMEPType(MEPObjectType_Duct);
    serie->SetDisciplineId(MEPDiscipline_HVAC);
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(LocalPath(), DdtPath(), serie.get()));
    // A duct size module without material.
    auto module = Factory().CreateSizeModule();
    std::wstring moduleName = L"no material";
    module->SetName(moduleName);
    module->SetMEPType(MEPObjectType_Duct);
    module->AddDuctSize({320.0f, 0.5f});
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(LocalPath(), DdtPath(), module.get()));

    // Both settings are applied in one call, and each applier has to report success although parts
    // are missing from its input.
    ASSERT_TRUE(Applied([&](CTabula& tb) {
        EXPECT_TRUE(SyncMaterialSerie(test::OverTheWire(test::MaterialSerieRowOf(*serie)), &tb, MEPObjectType_Duct,
                                      MEPDiscipline_HVAC));
        EXPECT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(
            &tb, L"ductSeriesType", test::OverTheWire(test::SizeModuleNodeOf(*module, L"ductSeriesType"))));
    }));
    // No field is left out this time. With no connection serie or material there is no link that
    // could differ, so a made-up id in 1609 or 1504 would fail the comparison.
    ExpectSameRecord("SMS", serie->GetId());
    ExpectSameRecord("PSI", module->GetId());
    // The comparisons above look only at the serie and the module. These two checks make sure that
    // no stray connection serie or material was added beside them.
    EXPECT_TRUE(Ids(AppliedPath(), "COS").empty());
    EXPECT_TRUE(Ids(AppliedPath(), "MTS").empty());
}

}  // namespace
