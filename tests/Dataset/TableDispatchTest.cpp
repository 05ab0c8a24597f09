/*
 * Checks that a settings table id selects the right container and the right filter when a dataset
 * collects data. The fixture writes named settings straight to the files for several object type
 * and discipline pairs, then opens a dataset on them. The tests collect by table id, take a
 * snapshot of the containers with Read, and compare it with the names expected for that id. Since
 * a seeded name tells its pair and kind, a wrong filter shows up as a wrong or extra name. Seeding
 * has to finish before a collection, because the expected names come from the files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DesignDataTableMap.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using C = DesignDataContainer;
using Names = std::vector<std::wstring>;

// What each container holds after a collection: names per container (serie
// groups listed under MEPMaterialSerie after the series, prefixed "group:").
using Contents = std::map<C, Names>;

// Snapshots the containers through the getters that take no id, so nothing is collected here. A
// key is created only inside a loop body, so an empty container has no key at all. Expected maps
// must leave the key out too, because a key with an empty list would compare unequal.
Contents Read(const IDuvoDataset& dataset) {
    Contents contents;
    for (const auto* s : dataset.GetSystemTypeData()->GetSystemTypeList())
        contents[C::SystemType].push_back(s->GetName());
    for (const auto* s : dataset.GetSizeModuleData()->GetSizeList()) contents[C::SizeModule].push_back(s->GetName());
    for (const auto* s : dataset.GetConnectionSerieData()->GetConnectionSerieList()) {
        contents[C::ConnectionSerie].push_back(s->GetName());
    }
    for (const auto* s : dataset.GetMEPMaterialSerieData()->GetSerieList()) {
        contents[C::MEPMaterialSerie].push_back(s->GetName());
    }
    // Groups go in after the series, and vectors compare in order, so an expected list must name
    // the series first and then the groups.
    for (const auto* g : dataset.GetMEPMaterialSerieData()->GetSerieGroupList()) {
        contents[C::MEPMaterialSerie].push_back(L"group:" + g->GetName());
    }
    for (const auto* m : dataset.GetMaterialData()->GetMaterialList()) contents[C::Material].push_back(m->GetName());
    // A circuit template is listed under its system type's name, unlike the other kinds, which are
    // listed by their own name.
    for (const auto* t : dataset.GetCircuitTemplateData()->GetCircuitTemplateList()) {
        contents[C::CircuitTemplate].push_back(t->GetSystemTypeName());
    }
    return contents;
}

// The typed getter of the container; false when the kind has none (or the id is refused).
bool CollectWithTypedGetter(IDuvoDataset& dataset, C container, DuvoProjectSettingTableId id) {
    // The call is made for its effect as well as its answer: a getter that accepts the id is
    // expected to leave its container holding that table. The result is compared only with null
    // here, and the caller checks the contents through Read.
    switch (container) {
        case C::SystemType:
            return dataset.GetSystemTypeData(id) != nullptr;
        case C::SizeModule:
            return dataset.GetSizeModuleData(id) != nullptr;
        case C::ConnectionSerie:
            return dataset.GetConnectionSerieData(id) != nullptr;
        case C::MEPMaterialSerie:
            return dataset.GetMEPMaterialSerieData(id) != nullptr;
        case C::Material:
            return dataset.GetMaterialData(id) != nullptr;
        // Returning false makes the caller skip its second check, so rows of these two kinds are
        // tested through CollectData alone.
        case C::CircuitTemplate:
        case C::None:
            return false;
    }
    // Reached only for a value outside the listed enumerators, which an enum variable can hold in
    // C++.
    return false;
}

// Settings of one (object type, discipline) pair; the names tell the pair.
struct Seed {
    // Not owned. The seeds point at string literals, which live as long as the program.
    const wchar_t* label;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};

// A name per kind and pair, as the seeds store it and the containers hand it back.
std::wstring NameOf(const wchar_t* label, const wchar_t* kind) {
    // For example, "duct" and "material" give "duct material", the exact text kCases expects for
    // table id 29. Changing the separator or a kind word means changing the expected names as
    // well.
    return std::wstring(label) + L" " + kind;
}

// Names a seeded setting and puts it in its seed's (object type, discipline) pair.
template <class Setting>
void NameAndPlace(Setting& setting, const Seed& seed, const wchar_t* kind) {
    std::wstring name = NameOf(seed.label, kind);
    setting.SetName(name);
    setting.SetMEPType(seed.type);
    setting.SetDisciplineId(seed.discipline);
}

// Gives each test freshly written files and a dataset of its own, since googletest builds a new
// fixture and runs SetUp for every test.
class TableDispatchTest : public test::RecordTest {
protected:
    // A failed ASSERT_TRUE leaves SetUp at once, and googletest then skips the test body, so no
    // test runs against half-written seeds.
    void SetUp() override {
        IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
        // One material for every pair that has a table, and one (cable, electrical)
        // that no table asks for.
        const Seed materials[] = {
            {L"plumbing pipe", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
            {L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC},
            {L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical},
            {L"conduit", MEPObjectType_Conduit, MEPDiscipline_Electrical},
            {L"hvac pipe", MEPObjectType_Pipe, MEPDiscipline_HVAC},
            {L"cable", MEPObjectType_Cable, MEPDiscipline_Electrical},
        };
        // The pairs overlap on purpose: "hvac pipe" shares its type with "plumbing pipe" and its
        // discipline with "duct". A lookup that filtered on just one of the two fields would
        // return an extra name.
        for (const Seed& seed : materials) {
            auto material = factory->CreateMaterial();
            NameAndPlace(*material, seed, L"material");
            ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
        }

        // Size modules; (pipe, electrical) has no table.
        const Seed modules[] = {
            {L"plumbing pipe", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
            {L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC},
            {L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical},
            {L"conduit", MEPObjectType_Conduit, MEPDiscipline_Electrical},
            {L"cable", MEPObjectType_Cable, MEPDiscipline_Electrical},
            {L"hvac pipe", MEPObjectType_Pipe, MEPDiscipline_HVAC},
            {L"electrical pipe", MEPObjectType_Pipe, MEPDiscipline_Electrical},
        };
        for (const Seed& seed : modules) {
            auto module = factory->CreateSizeModule();
            NameAndPlace(*module, seed, L"sizes");
            ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), module.get()));
        }

        // MEP material series, each with its group and a connection serie of its
        // own connector type; the (cable, electrical) series belong to no table and
        // only carry the remaining connector types.
        struct SerieSeed {
            Seed seed;
            // Kept apart from the pair because the connection serie tables select by connector
            // type. Three series share (cable, electrical) with a fourth, yet each has its own
            // connector and so its own table.
            MEPConnectorType connector;
        };
        const SerieSeed series[] = {
            {{L"plumbing pipe", MEPObjectType_Pipe, MEPDiscipline_Plumbing}, MEPConnector_Pipe1},
            {{L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC}, MEPConnector_Duct},
            {{L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical}, MEPConnector_CableTray1},
            {{L"conduit", MEPObjectType_Conduit, MEPDiscipline_Electrical}, MEPConnector_Conduit},
            {{L"hvac pipe", MEPObjectType_Pipe, MEPDiscipline_HVAC}, MEPConnector_Pipe2},
            {{L"cable 3", MEPObjectType_Cable, MEPDiscipline_Electrical}, MEPConnector_Pipe3},
            {{L"cable 4", MEPObjectType_Cable, MEPDiscipline_Electrical}, MEPConnector_Pipe4},
            {{L"cable 5", MEPObjectType_Cable, MEPDiscipline_Electrical}, MEPConnector_Pipe5},
            {{L"cable 22", MEPObjectType_Cable, MEPDiscipline_Electrical}, MEPConnector_CableTray2},
        };
        // Only the serie is handed to the writer. The connection series expected for ids 15 to 23,
        // and the groups expected with ids 24, 25 and 34, have to reach the files through this one
        // write.
        for (const SerieSeed& s : series) {
            auto serie = factory->CreateMEPMaterialSerie();
            NameAndPlace(*serie, s.seed, L"serie");
            // Tray and conduit series get a group too, so its absence in the rows for ids 26 and
            // 27 comes from the lookup and not from a missing seed.
            auto group = factory->CreateMEPMaterialSerieGroup();
            std::wstring groupName = NameOf(s.seed.label, L"group");
            group->SetName(groupName);
            // The group is moved into the serie, so the local must not be used after this line.
            // That is why the name is set first.
            serie->SetSerieGroup(std::move(group));
            auto connection = factory->CreateConnectionSerie();
            std::wstring connectionName = NameOf(s.seed.label, L"fittings");
            connection->SetName(connectionName);
            // This is the value the connection serie tables filter on. The "cable 3" seed carries
            // MEPConnector_Pipe3, and the row for id 17 with connector 3 expects "cable 3
            // fittings".
            connection->SetConnectionType(s.connector);
            connection->SetObjectType(s.seed.type);
            serie->SetConnectionSerie(connection);
            ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), serie.get()));
        }

        // System types; (cable tray, electrical) has no table.
        const Seed systemTypes[] = {
            {L"plumbing pipe", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
            {L"duct", MEPObjectType_Duct, MEPDiscipline_HVAC},
            {L"hvac pipe", MEPObjectType_Pipe, MEPDiscipline_HVAC},
            {L"electrical", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical},
            {L"tray", MEPObjectType_CableTray, MEPDiscipline_Electrical},
        };
        // The tray seed shares its discipline with "electrical". Id 3 must still return
        // "electrical system" alone, which shows that the object type is part of the filter.
        for (const Seed& seed : systemTypes) {
            auto systemType = factory->CreateSystemType();
            NameAndPlace(*systemType, seed, L"system");
            ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));
        }

        // Opened on the same DataPath() the seeds were written to. The component and combined
        // databases are separate files in the test's own directory, and nothing is seeded into
        // them here.
        m_dataset = factory->CreateDataset(DataPath(), m_dir.WFile("Component.db"), m_dir.WFile("Combined.db"),
                                           m_dir.WFile("Binary"));
        ASSERT_TRUE(m_dataset);
    }

    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

// One expected row of the dispatch table. The three filter fields are compared only when the
// lookup finds an entry, so their values in the C::None rows are mere fillers.
struct DispatchCase {
    // A plain integer and not the enum, so that rows can also name ids without a table, such as -1
    // and 40.
    std::int32_t id;
    C container;
    std::int32_t discipline;  // pair filter
    std::int32_t objectType;  // pair filter
    // It is -1 in rows that do not filter by connector. Connection serie rows do the reverse: they
    // set this field and leave discipline and object type at 0.
    std::int32_t connector;   // connection-serie filter
    Names names;              // what the container holds afterwards; every other container is empty
};

// Circuit templates are not seeded: their table finds nothing here.
const DispatchCase kCases[] = {
    {-1, C::None, 0, 0, -1, {}},
    {0, C::SystemType, 2, 1, -1, {L"plumbing pipe system"}},
    {1, C::SystemType, 1, 2, -1, {L"duct system"}},
    {2, C::SystemType, 1, 1, -1, {L"hvac pipe system"}},
    {3, C::SystemType, 3, 6, -1, {L"electrical system"}},
    {4, C::None, 0, 0, -1, {}},
    {5, C::None, 0, 0, -1, {}},
    {6, C::None, 0, 0, -1, {}},
    {7, C::SizeModule, 2, 1, -1, {L"plumbing pipe sizes"}},
    {8, C::None, 0, 0, -1, {}},
    {9, C::None, 0, 0, -1, {}},
    {10, C::SizeModule, 1, 2, -1, {L"duct sizes"}},
    {11, C::SizeModule, 3, 3, -1, {L"tray sizes"}},
    {12, C::SizeModule, 3, 4, -1, {L"conduit sizes"}},
    {13, C::SizeModule, 3, 5, -1, {L"cable sizes"}},
    {14, C::None, 0, 0, -1, {}},
    {15, C::ConnectionSerie, 0, 0, 1, {L"plumbing pipe fittings"}},
    {16, C::ConnectionSerie, 0, 0, 2, {L"hvac pipe fittings"}},
    {17, C::ConnectionSerie, 0, 0, 3, {L"cable 3 fittings"}},
    {18, C::ConnectionSerie, 0, 0, 4, {L"cable 4 fittings"}},
    {19, C::ConnectionSerie, 0, 0, 5, {L"cable 5 fittings"}},
    {20, C::ConnectionSerie, 0, 0, 11, {L"duct fittings"}},
    {21, C::ConnectionSerie, 0, 0, 21, {L"tray fittings"}},
    {22, C::ConnectionSerie, 0, 0, 22, {L"cable 22 fittings"}},
    {23, C::ConnectionSerie, 0, 0, 31, {L"conduit fittings"}},
    {24, C::MEPMaterialSerie, 2, 1, -1, {L"plumbing pipe serie", L"group:plumbing pipe group"}},
    {25, C::MEPMaterialSerie, 1, 2, -1, {L"duct serie", L"group:duct group"}},
    // Cable-tray and conduit series come without their groups.
    {26, C::MEPMaterialSerie, 3, 3, -1, {L"tray serie"}},
    {27, C::MEPMaterialSerie, 3, 4, -1, {L"conduit serie"}},
    {28, C::Material, 2, 1, -1, {L"plumbing pipe material"}},
    {29, C::Material, 1, 2, -1, {L"duct material"}},
    {30, C::Material, 3, 3, -1, {L"tray material"}},
    {31, C::Material, 3, 4, -1, {L"conduit material"}},
    {32, C::CircuitTemplate, 0, 0, -1, {}},
    {33, C::SizeModule, 1, 1, -1, {L"hvac pipe sizes"}},
    {34, C::MEPMaterialSerie, 1, 1, -1, {L"hvac pipe serie", L"group:hvac pipe group"}},
    {35, C::Material, 1, 1, -1, {L"hvac pipe material"}},
    {36, C::None, 0, 0, -1, {}},
    {40, C::None, 0, 0, -1, {}},
};

TEST_F(TableDispatchTest, EveryTableIdLoadsItsContainerWithItsFilter) {
    for (const DispatchCase& c : kCases) {
        // One test walks through all the rows, so the trace is what tells which id a failure
        // belongs to.
        SCOPED_TRACE("table id " + std::to_string(c.id));
        const auto id = static_cast<DuvoProjectSettingTableId>(c.id);
        const DesignDataTableEntry* entry = FindDesignDataTable(c.id);
        // A lookup that finds nothing counts as C::None, so one comparison covers known and
        // unknown ids.
        EXPECT_EQ(entry ? entry->container : C::None, c.container);
        if (entry) {
            EXPECT_EQ(entry->discipline, c.discipline);
            EXPECT_EQ(entry->objectType, c.objectType);
            EXPECT_EQ(entry->connectorType, c.connector);
        }

        // A sentinel shows that every collection empties the containers first.
        m_dataset->GetMaterialData()->AddMaterial(IDuvoDataSetFactory::Get()->CreateMaterial());
        // The emptying must happen for ids without a table as well: for id -1 the expected map is
        // empty, so a surviving sentinel would fail the comparison as an extra Material entry.
        m_dataset->CollectData(false, {id});
        Contents expected;
        // Read makes no key for an empty container, so none is added here either. For id 32 the
        // container is CircuitTemplate but the expected map stays empty.
        if (!c.names.empty()) expected[c.container] = c.names;
        EXPECT_EQ(Read(*m_dataset), expected);

        // The containers still hold the first collection at this point, so the getter must replace
        // it and not add to it. For id 7, adding would give "plumbing pipe sizes" twice.
        if (CollectWithTypedGetter(*m_dataset, c.container, id)) {
            EXPECT_EQ(Read(*m_dataset), expected);
        }
    }
}

// Pins how a list of ids is worked off: results follow the order of the ids, an id without a table
// adds nothing, and a repeated id is loaded again without removing duplicates.
TEST_F(TableDispatchTest, SeveralTablesInOneCollectionAddUp) {
    m_dataset->CollectData(false, {TableId_PlumbingPipeMaterial, static_cast<DuvoProjectSettingTableId>(40),
                                   TableId_HVACPipeMaterial, TableId_PlumbingPipeMaterial});
    EXPECT_EQ(Read(*m_dataset)[C::Material],
              (Names{L"plumbing pipe material", L"hvac pipe material", L"plumbing pipe material"}));

    // Tables of different containers fill each container side by side.
    m_dataset->CollectData(false, {TableId_PlumbingPipeSystemType, TableId_HVACPipeSystemType,
                                   TableId_CableTrayMEPMaterialSerie, TableId_HVACDuctMEPMaterialSerie});
    // Kept as a non-const copy because operator[] inserts an empty list for a missing key, which
    // the check on Material below relies on.
    Contents both = Read(*m_dataset);
    EXPECT_EQ(both[C::SystemType], (Names{L"plumbing pipe system", L"hvac pipe system"}));
    // The series follow the order of the ids, tray before duct. The tray table brings no group, so
    // the duct group is the only one.
    EXPECT_EQ(both[C::MEPMaterialSerie], (Names{L"tray serie", L"duct serie", L"group:duct group"}));
    // The three materials of the first collection are gone although this one named no material
    // table: a non-empty list empties the containers it does not fill too.
    EXPECT_TRUE(both[C::Material].empty());

    // Fills the material container again, so that the next two steps have something they could
    // wrongly empty.
    m_dataset->CollectData(false, {TableId_PlumbingPipeMaterial, static_cast<DuvoProjectSettingTableId>(40),
                                   TableId_HVACPipeMaterial, TableId_PlumbingPipeMaterial});

    // An empty list keeps what the containers hold.
    m_dataset->CollectData(false, {});
    // Three entries: the plumbing material twice, because its id is listed twice, and the HVAC one
    // once. Id 40 adds none.
    EXPECT_EQ(Read(*m_dataset)[C::Material].size(), 3u);

    // A typed getter refuses an id of another kind without emptying anything.
    EXPECT_EQ(m_dataset->GetMaterialData(TableId_PlumbingPipeSystemType), nullptr);
    // The null result alone would not show that the refusal came before any emptying, so the count
    // is checked again.
    EXPECT_EQ(Read(*m_dataset)[C::Material].size(), 3u);
}

}  // namespace
