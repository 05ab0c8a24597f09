/*
 * Runs the read queries of a dataset against small files the tests write themselves, and compares
 * ids, order and warnings with expectations worked out by hand. The base fixture creates the
 * dataset over paths in the test directory, and its Store helpers write records straight through
 * MepTabulaUtil, so the data a query reads does not come from the dataset under test. Two derived
 * fixtures add stock data: size modules of several kinds, or a category tree with a component
 * database. Data must be written before the query that reads it, and both clear the recorders once
 * their setup is done.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoCategoryInfoUtils.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoDisciplineInfo.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MEPConnectorTypeDefinition.h"
#include "MEPSystemClassificationDefinition.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using Ids = std::vector<std::wstring>;
using ComponentHandle = tesk::OwnerPtr<IDuvoProjectSettingComponent>;

// The keys come out in the sorted order of a std::map, so expected lists have to be written
// sorted, whatever order the records were stored in.
template <class Map>
Ids KeysOf(const Map& map) {
    Ids keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Keeps the order of the list, so a comparison with the result checks the order of the components
// along with their ids.
Ids IdsOf(const std::vector<ComponentHandle>& components) {
    Ids ids;
    for (const auto& component : components) ids.push_back(component->GetId());
    return ids;
}

// Shared base of the query tests. Its helpers write into the same data path the dataset was
// created with, which is how a stored record becomes visible to a query.
class DatasetQueriesTest : public test::RecordTest {
protected:
    // No file is written here. The tests about a missing file depend on that, and the others
    // create it with their first Store call.
    void SetUp() override {
        m_dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_dir.WFile("Component.db"),
                                                              m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
        ASSERT_TRUE(m_dataset);
    }

    static IDuvoDataSetFactory& Factory() { return *IDuvoDataSetFactory::Get(); }

    // Returns void because ASSERT_TRUE leaves the function without a value. A failed write
    // therefore ends this helper and not the calling test. The same holds for the other Store
    // helpers.
    void StoreMaterial(const std::wstring& id, const std::wstring& name, DuvoProjectSettingMEPObjectType type,
                       MEPDisciplineId discipline) const {
        auto material = Factory().CreateMaterial();
        std::wstring idText = id, nameText = name;
        material->SetId(idText);
        material->SetName(nameText);
        material->SetMEPType(type);
        material->SetDisciplineId(discipline);
        ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
    }

    // Builds the module without writing it, so that the caller can add sizes, a duct shape or a
    // material before passing it to Store.
    tesk::OwnerPtr<IProjectSettingSizeModule> Module(const std::wstring& id, DuvoProjectSettingMEPObjectType type,
                                                     MEPDisciplineId discipline) const {
        auto module = Factory().CreateSizeModule();
        std::wstring idText = id, name = L"module " + id;
        module->SetId(idText);
        module->SetName(name);
        module->SetMEPType(type);
        module->SetDisciplineId(discipline);
        return module;
    }

    void Store(const IProjectSettingSizeModule& module) const {
        ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(DataPath(), DdtPath(), &module));
    }

    // The discipline is fixed to HVAC. The given size goes in as the first value of the entry, and
    // that is the value the size list is expected to return; the 1.0 beside it must not show up
    // there.
    void StoreDuct(const std::wstring& id, SectionType shape, std::vector<float> sizes) const {
        auto module = Module(id, MEPObjectType_Duct, MEPDiscipline_HVAC);
        module->SetDuctShape(shape);
        for (float size : sizes) module->AddDuctSize({size, 1.0f});
        Store(*module);
    }

    // A pipe-like module (pipe or conduit) with the given nominal diameters.
    void StorePipeLike(const std::wstring& id, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                       std::vector<float> dns, const std::wstring& materialId = L"") const {
        auto module = Module(id, type, discipline);
        // The four values of an entry differ on purpose: 15 is stored as 14, 17, 15 and 1.5. The
        // size list has to answer 15, so picking a neighbouring field would be noticed.
        for (float dn : dns) module->AddPipeSize({dn - 1.0f, dn + 2.0f, dn, 1.5f});
        // Without a material id the module is stored with no material, as the conduit module is.
        // Otherwise the material takes over the type and discipline of the module, and its
        // ownership passes to the module before the write.
        if (!materialId.empty()) {
            auto material = Factory().CreateMaterial();
            std::wstring idText = materialId, name = L"material " + materialId;
            material->SetId(idText);
            material->SetName(name);
            material->SetMEPType(type);
            material->SetDisciplineId(discipline);
            module->SetMaterial(std::move(material));
        }
        Store(*module);
    }

    // Writes the record by hand inside one session: the record is created first, the attributes go
    // into it, and it is saved before the database is closed. Object type and connector type are
    // separate arguments, so a test can also store a pair that does not match.
    void StoreConnectionSerie(const std::wstring& id, DuvoProjectSettingMEPObjectType type,
                              MEPConnectorType connectorType) const {
        auto serie = Factory().CreateConnectionSerie();
        std::wstring idText = id, name = L"serie " + id;
        serie->SetId(idText);
        serie->SetName(name);
        serie->SetObjectType(type);
        serie->SetConnectionType(connectorType);
        CTabula tb;
        // With both flags true the session also opens where no settings file exists yet, so this
        // can be the first write of a test.
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("COS", id));
        EXPECT_TRUE(MepTabulaUtil::write_connection_serie_att(&tb, serie.get()));
        EXPECT_TRUE(tb.saveRec());
        EXPECT_TRUE(tb.closeDatabase());
    }

    void StoreSystemType(const std::wstring& id, const std::wstring& name, MEPDisciplineId discipline,
                         DuvoProjectSettingMEPObjectType type, const std::wstring& serieId = L"") const {
        auto systemType = Factory().CreateSystemType();
        std::wstring idText = id, nameText = name;
        systemType->SetId(idText);
        systemType->SetName(nameText);
        systemType->SetDisciplineId(discipline);
        systemType->SetMEPType(type);
        // The optional serie is written as a record of its own and then added to the system type,
        // before the system type is written, so that the stored system type lists it. Without a
        // serie id the system type lists none.
        if (!serieId.empty()) {
            auto serie = Factory().CreateMEPMaterialSerie();
            std::wstring serieIdText = serieId, serieName = L"serie " + serieId;
            serie->SetId(serieIdText);
            serie->SetName(serieName);
            serie->SetMEPType(type);
            serie->SetDisciplineId(discipline);
            ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), serie.get()));
            systemType->AddSystemMaterialSerie(serie);
        }
        ASSERT_TRUE(MepTabulaUtil::WriteSystemType(DataPath(), DdtPath(), systemType.get()));
    }

    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

// ---------------------------------------------------------------------------
// Connection series

TEST_F(DatasetQueriesTest, ConnectionListOffersTheConnectorTypesOfTheObjectType) {
    // Pipe gets three of its five connector types, so the offered names and the found series
    // differ in number: five names, three series. C-T2 has a connector type that the cable tray
    // query does not offer, so it must stay out of the result.
    StoreConnectionSerie(L"C-P1", MEPObjectType_Pipe, MEPConnector_Pipe1);
    StoreConnectionSerie(L"C-P3", MEPObjectType_Pipe, MEPConnector_Pipe3);
    StoreConnectionSerie(L"C-P5", MEPObjectType_Pipe, MEPConnector_Pipe5);
    StoreConnectionSerie(L"C-D", MEPObjectType_Duct, MEPConnector_Duct);
    StoreConnectionSerie(L"C-T1", MEPObjectType_CableTray, MEPConnector_CableTray1);
    StoreConnectionSerie(L"C-T2", MEPObjectType_CableTray, MEPConnector_CableTray2);
    StoreConnectionSerie(L"C-K", MEPObjectType_Conduit, MEPConnector_Conduit);
    // A duct serie stored with a pipe connector type belongs to no run.
    StoreConnectionSerie(L"C-X", MEPObjectType_Duct, MEPConnector_Pipe1);

    // One row gives an object type, the connector types it offers and the ids found. The last two
    // rows offer nothing and therefore find nothing.
    struct Case {
        DuvoProjectSettingMEPObjectType type;
        std::vector<MEPConnectorType> connectorTypes;
        Ids series;
    };
    const std::vector<Case> cases = {
        {MEPObjectType_Pipe,
         {MEPConnector_Pipe1, MEPConnector_Pipe2, MEPConnector_Pipe3, MEPConnector_Pipe4, MEPConnector_Pipe5},
         {L"C-P1", L"C-P3", L"C-P5"}},
        {MEPObjectType_Duct, {MEPConnector_Duct}, {L"C-D"}},
        {MEPObjectType_CableTray, {MEPConnector_CableTray1}, {L"C-T1"}},
        {MEPObjectType_Conduit, {MEPConnector_Conduit}, {L"C-K"}},
        {MEPObjectType_Cable, {}, {}},
        {MEPObjectType_ElectricalSystemType, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        std::map<MEPConnectorType, std::wstring> connectorTypes;
        std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
        // The return value follows the series and not the names: true when at least one was found,
        // false for the two types without connector types.
        EXPECT_EQ(m_dataset->GetAvailableConnectionList(c.type, connectorTypes, series), !c.series.empty());

        std::map<MEPConnectorType, std::wstring> expectedTypes;
        // The display names are taken from the shared definition table instead of being repeated
        // here. A type missing from that table makes at() throw and fails the test.
        for (MEPConnectorType t : c.connectorTypes) {
            expectedTypes[t] = MEPConnectorTypeDefinition::ConnectorTypeNameList.at(t);
        }
        EXPECT_EQ(connectorTypes, expectedTypes);
        EXPECT_EQ(KeysOf(series), c.series);
        for (const auto& entry : series) {
            ASSERT_TRUE(entry.second);
            EXPECT_EQ(entry.second->GetId(), entry.first);
            // Shows that the stored object type is filtered too. C-X carries a pipe connector but
            // is a duct, so the pipe query must leave it out, and the duct query skips it for its
            // connector.
            EXPECT_EQ(entry.second->GetObjectType(), c.type);
        }
    }
    EXPECT_TRUE(m_recorders.Warnings().empty());
}

TEST_F(DatasetQueriesTest, ConnectionListKeepsTheCallersConnectorNamesAndRefillsTheSeries) {
    StoreConnectionSerie(L"C-D", MEPObjectType_Duct, MEPConnector_Duct);

    // Both entries are there before the call. The duct name would be overwritten by a plain
    // assignment, and the pipe entry would vanish if the map were cleared first.
    std::map<MEPConnectorType, std::wstring> connectorTypes = {{MEPConnector_Duct, L"mine"},
                                                               {MEPConnector_Pipe2, L"other"}};
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
    // The opposite rule holds for the series map: what the caller left in it must be gone
    // afterwards.
    series.emplace(L"stale", Factory().CreateConnectionSerie());
    EXPECT_TRUE(m_dataset->GetAvailableConnectionList(MEPObjectType_Duct, connectorTypes, series));
    EXPECT_EQ(connectorTypes.at(MEPConnector_Duct), L"mine");
    EXPECT_EQ(connectorTypes.size(), 2u);
    // The caller's pipe connector type is read too: no duct serie has it.
    EXPECT_EQ(KeysOf(series), Ids{L"C-D"});

    // A cable reads nothing but still empties the series of an open file.
    std::map<MEPConnectorType, std::wstring> none;
    // The map is filled once more, since the call above has already removed the first stale entry.
    series.emplace(L"stale", Factory().CreateConnectionSerie());
    EXPECT_FALSE(m_dataset->GetAvailableConnectionList(MEPObjectType_Cable, none, series));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(series.empty());
}

TEST_F(DatasetQueriesTest, ConnectionListOfAMissingFileIsEmpty) {
    std::map<MEPConnectorType, std::wstring> connectorTypes;
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
    EXPECT_FALSE(m_dataset->GetAvailableConnectionList(MEPObjectType_Pipe, connectorTypes, series));
    // The connector names do not depend on the file, so the five pipe types are offered although
    // there is nothing to read.
    EXPECT_EQ(connectorTypes.size(), 5u);
    EXPECT_TRUE(series.empty());
}

// ---------------------------------------------------------------------------
// Size modules and sizes

class SizeModuleQueriesTest : public DatasetQueriesTest {
protected:
    // The base SetUp is called by hand because this override replaces it. The ids start with A to
    // H in storing order, so key order and storing order agree and "first module" has one meaning
    // in the tests.
    void SetUp() override {
        DatasetQueriesTest::SetUp();
        // Two modules of the same type and discipline that differ in material, so M2 has to lead
        // past the first one to B-P2.
        StorePipeLike(L"A-P1", MEPObjectType_Pipe, MEPDiscipline_Plumbing, {15, 20, 25}, L"M1");
        StorePipeLike(L"B-P2", MEPObjectType_Pipe, MEPDiscipline_Plumbing, {32, 40}, L"M2");
        StoreDuct(L"C-D0", SectionType_Round, {100, 125});
        // Two rectangular ducts follow a round one. Asking for rectangular must skip C-D0 and stop
        // at D-D1, without going on to E-D1.
        StoreDuct(L"D-D1", SectionType_Rectangular, {120, 160, 200});
        StoreDuct(L"E-D1", SectionType_Rectangular, {250});
        StorePipeLike(L"F-K", MEPObjectType_Conduit, MEPDiscipline_Electrical, {15, 20});
        // A cable tray keeps its widths as duct sizes, so the size query has to read it like a
        // duct although its type is another.
        auto tray = Module(L"G-T", MEPObjectType_CableTray, MEPDiscipline_Electrical);
        tray->AddDuctSize({100, 1.0f});
        tray->AddDuctSize({200, 1.5f});
        Store(*tray);
        // A cable holds a specification text in place of duct or pipe sizes, which is why its size
        // list is expected to be empty.
        auto cable = Module(L"H-C", MEPObjectType_Cable, MEPDiscipline_Electrical);
        cable->AddCableSpecification({L"2.5", 20, 0});
        Store(*cable);
        // Drops what was recorded while storing, so the recorders start empty for the test body.
        m_recorders.Clear();
    }

    // Tells a stored module from a newly made default. The list repeats the ids of SetUp and has
    // to change with them, or a stored module could pass for a default one.
    static bool IsStored(const std::wstring& id) {
        for (const wchar_t* stored : {L"A-P1", L"B-P2", L"C-D0", L"D-D1", L"E-D1", L"F-K", L"G-T", L"H-C"}) {
            if (id == stored) return true;
        }
        return false;
    }
};

TEST_F(SizeModuleQueriesTest, SizeModuleIsPickedByMaterialSectionOrFallsBackToADefault) {
    // One row is a query and the id it must select.
    struct Case {
        const char* what;
        DuvoProjectSettingMEPObjectType type;
        MEPDisciplineId discipline;
        std::wstring materialId;
        SectionType section;
        std::wstring expectedId;  // empty: a new default module
    };
    // A material id decides first and sets discipline and section aside: M1 asked for with
    // Electrical and Oval still gives A-P1. The type must match all the same, so M1 for a duct
    // misses. Without a material, type and discipline narrow the choice and the section picks the
    // first match; SectionType_None takes the first module. A section nobody has, such as Oval,
    // gives a default and not the first duct.
    const std::vector<Case> cases = {
        {"material", MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M2", SectionType_None, L"B-P2"},
        {"material ignores discipline and section", MEPObjectType_Pipe, MEPDiscipline_Electrical, L"M1",
         SectionType_Oval, L"A-P1"},
        {"material of no module", MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M9", SectionType_None, L""},
        {"material of another type", MEPObjectType_Duct, MEPDiscipline_HVAC, L"M1", SectionType_None, L""},
        {"first of the section", MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_Rectangular, L"D-D1"},
        {"round section", MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_Round, L"C-D0"},
        {"no section: first module", MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_None, L"C-D0"},
        {"section of no module", MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_Oval, L""},
        {"no module of the kind", MEPObjectType_Pipe, MEPDiscipline_HVAC, L"", SectionType_None, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto module = m_dataset->GetSizeModule(c.type, c.discipline, c.materialId, c.section);
        ASSERT_TRUE(module);
        if (c.expectedId.empty()) {
            // A miss is never null. It yields an empty module with a new id that keeps the factory
            // values and not those asked for: the Oval query for an HVAC duct returns type Pipe
            // and discipline None.
            EXPECT_FALSE(IsStored(module->GetId()));
            EXPECT_FALSE(module->GetId().empty());
            EXPECT_EQ(module->GetMEPType(), MEPObjectType_Pipe);
            EXPECT_EQ(module->GetDisciplineId(), MEPDiscipline_None);
            EXPECT_TRUE(module->GetPipeSizeList().empty());
        } else {
            EXPECT_EQ(module->GetId(), c.expectedId);
        }
    }
    // Two misses give two different modules.
    auto first = m_dataset->GetSizeModule(MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M9", SectionType_None);
    auto second = m_dataset->GetSizeModule(MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M9", SectionType_None);
    EXPECT_NE(first->GetId(), second->GetId());
}

TEST_F(SizeModuleQueriesTest, SelectedModuleComesWithItsMaterial) {
    auto module = m_dataset->GetSizeModule(MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M1", SectionType_None);
    ASSERT_TRUE(module);
    // Stops before the pointer is used below. The material was stored only as part of the module,
    // so finding it here shows that reading a module brings its material along.
    ASSERT_NE(module->GetMaterial(), nullptr);
    EXPECT_EQ(module->GetMaterial()->GetId(), L"M1");
    EXPECT_EQ(module->GetPipeSizeList().size(), 3u);
}

TEST_F(SizeModuleQueriesTest, SizeListFollowsTheKindOfTheSelectedModule) {
    struct Case {
        const char* what;
        DuvoProjectSettingMEPObjectType type;
        MEPDisciplineId discipline;
        std::wstring materialId;
        SectionType section;
        std::vector<float> sizes;
    };
    // Pipe and conduit answer with the nominal diameter, duct and cable tray with the first value
    // of the duct size. Sizes of other matching modules are not merged in: the rectangular query
    // gives 120, 160 and 200, without the 250 of E-D1. The miss row gets the empty default module
    // and so an empty list.
    const std::vector<Case> cases = {
        {"pipe by material", MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M1", SectionType_None, {15, 20, 25}},
        {"duct by section", MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_Rectangular, {120, 160, 200}},
        {"conduit", MEPObjectType_Conduit, MEPDiscipline_Electrical, L"", SectionType_None, {15, 20}},
        {"cable tray", MEPObjectType_CableTray, MEPDiscipline_Electrical, L"", SectionType_None, {100, 200}},
        {"cable", MEPObjectType_Cable, MEPDiscipline_Electrical, L"", SectionType_None, {}},
        {"miss", MEPObjectType_Pipe, MEPDiscipline_Plumbing, L"M9", SectionType_None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing floats exactly works because the sizes are small whole numbers, which a float
        // holds without rounding.
        EXPECT_EQ(m_dataset->GetAvailableSizeList(c.type, c.discipline, c.materialId, c.section), c.sizes);
    }
}

TEST_F(SizeModuleQueriesTest, AvailableSizeModulesAreKeyedById) {
    // This query takes no section, so the round duct is listed beside the two rectangular ones.
    auto ducts = m_dataset->GetAvailableSizeModuleList(MEPObjectType_Duct, MEPDiscipline_HVAC);
    EXPECT_EQ(KeysOf(ducts), (Ids{L"C-D0", L"D-D1", L"E-D1"}));
    for (const auto& entry : ducts) EXPECT_EQ(entry.second->GetId(), entry.first);
    EXPECT_EQ(KeysOf(m_dataset->GetAvailableSizeModuleList(MEPObjectType_Pipe, MEPDiscipline_Plumbing)),
              (Ids{L"A-P1", L"B-P2"}));
    // Pipes exist and HVAC modules exist, but no module is both, so one matching field is not
    // enough.
    EXPECT_TRUE(m_dataset->GetAvailableSizeModuleList(MEPObjectType_Pipe, MEPDiscipline_HVAC).empty());
}

// ---------------------------------------------------------------------------
// Materials, MEP material series and system types

TEST_F(DatasetQueriesTest, AvailableMaterialsAndSeriesAreThoseOfTheTypeAndDiscipline) {
    // M-A and M-B are pipes of another discipline and M-C is an HVAC duct. The later query for
    // HVAC pipes matches each of them in at most one field and must come back empty.
    StoreMaterial(L"M-A", L"PVC", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    StoreMaterial(L"M-B", L"钢", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    StoreMaterial(L"M-C", L"镀锌钢板", MEPObjectType_Duct, MEPDiscipline_HVAC);
    auto materials = m_dataset->GetAvailableMaterialList(MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_EQ(KeysOf(materials), (Ids{L"M-A", L"M-B"}));
    // The name is not ASCII, so this also shows that it survives being written to the file and
    // read back.
    EXPECT_EQ(materials.at(L"M-B")->GetName(), L"钢");
    EXPECT_TRUE(m_dataset->GetAvailableMaterialList(MEPObjectType_Pipe, MEPDiscipline_HVAC).empty());

    for (const wchar_t* id : {L"S-A", L"S-B"}) {
        auto serie = Factory().CreateMEPMaterialSerie();
        std::wstring idText = id, name = std::wstring(L"serie ") + id;
        serie->SetId(idText);
        serie->SetName(name);
        serie->SetMEPType(MEPObjectType_Duct);
        serie->SetDisciplineId(MEPDiscipline_HVAC);
        ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(DataPath(), DdtPath(), serie.get()));
    }
    auto series = m_dataset->GetAvailableMEPMaterialSerieList(MEPObjectType_Duct, MEPDiscipline_HVAC);
    ASSERT_EQ(KeysOf(series), (Ids{L"S-A", L"S-B"}));
    EXPECT_EQ(series.at(L"S-A")->GetName(), L"serie S-A");
    // Both series have the HVAC discipline but are stored for ducts, so the type alone has to keep
    // them out.
    EXPECT_TRUE(m_dataset->GetAvailableMEPMaterialSerieList(MEPObjectType_Pipe, MEPDiscipline_HVAC).empty());
    EXPECT_TRUE(m_recorders.Warnings().empty());
}

TEST_F(DatasetQueriesTest, QueriesOfAMissingFileFindNothing) {
    EXPECT_TRUE(m_dataset->GetAvailableMaterialList(MEPObjectType_Pipe, MEPDiscipline_Plumbing).empty());
    EXPECT_TRUE(m_dataset->GetAvailableMEPMaterialSerieList(MEPObjectType_Pipe, MEPDiscipline_Plumbing).empty());
    EXPECT_TRUE(m_dataset->GetAvailableSizeModuleList(MEPObjectType_Pipe, MEPDiscipline_Plumbing).empty());
    // Unlike the list queries, this one still returns a module, the default one, so callers get an
    // object even without a file.
    EXPECT_TRUE(m_dataset->GetSizeModule(MEPObjectType_Duct, MEPDiscipline_HVAC, L"", SectionType_None));
    std::vector<std::map<std::wstring, std::wstring>> nameIds;
    m_dataset->GetSystemTypeNameIDs(nameIds);
    EXPECT_TRUE(nameIds.empty());
}

TEST_F(DatasetQueriesTest, SystemTypeNamesComeInFiveMapsInTheirOrder) {
    // Seven system types are stored for five maps. Two share the fourth map, and the conduit one
    // fits none of them.
    StoreSystemType(L"SYS-1", L"冷水", MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    StoreSystemType(L"SYS-2", L"送风", MEPDiscipline_HVAC, MEPObjectType_Duct);
    StoreSystemType(L"SYS-3", L"冷冻水", MEPDiscipline_HVAC, MEPObjectType_Pipe);
    StoreSystemType(L"SYS-4", L"动力", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    StoreSystemType(L"SYS-5", L"照明", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType);
    StoreSystemType(L"SYS-6", L"强电桥架", MEPDiscipline_Electrical, MEPObjectType_CableTray);
    StoreSystemType(L"SYS-7", L"线管系统", MEPDiscipline_Electrical, MEPObjectType_Conduit);

    std::vector<std::map<std::wstring, std::wstring>> nameIds;
    m_dataset->GetSystemTypeNameIDs(nameIds);
    // The position in the vector tells the kind: plumbing pipe, HVAC duct, HVAC pipe, electrical
    // system, cable tray. Names are the keys and ids the values. SYS-7, the conduit system, must
    // appear nowhere.
    const std::vector<std::map<std::wstring, std::wstring>> expected = {
        {{L"冷水", L"SYS-1"}},     {{L"送风", L"SYS-2"}},
        {{L"冷冻水", L"SYS-3"}},   {{L"动力", L"SYS-4"}, {L"照明", L"SYS-5"}},
        {{L"强电桥架", L"SYS-6"}},
    };
    EXPECT_EQ(nameIds, expected);
}

TEST_F(DatasetQueriesTest, SerieIdsOfSystemTypesAreThoseTheirRecordsList) {
    // The id is stored in lower case and asked for in upper case below.
    StoreSystemType(L"sys-a", L"冷水", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"serie-1");
    StoreSystemType(L"sys-b", L"热水", MEPDiscipline_Plumbing, MEPObjectType_Pipe);

    std::map<std::wstring, std::vector<std::wstring>> serieIds;
    // The match ignores case, and the result is filed under the spelling of the request, SYS-A. A
    // system type that lists no serie and an id with no record both leave no entry, yet the call
    // succeeds because one was found.
    EXPECT_TRUE(m_dataset->GetMEPSerieRecordGuidListOfSystemType({L"SYS-A", L"sys-b", L"none"}, serieIds));
    const std::map<std::wstring, std::vector<std::wstring>> expected = {{L"SYS-A", {L"serie-1"}}};
    EXPECT_EQ(serieIds, expected);
    // The map still holds SYS-A from the call before, so this also checks that an empty request
    // clears it.
    EXPECT_FALSE(m_dataset->GetMEPSerieRecordGuidListOfSystemType({}, serieIds));
    EXPECT_TRUE(serieIds.empty());
}

// ---------------------------------------------------------------------------
// Host libraries: disciplines, system classifications, products

TEST_F(DatasetQueriesTest, SystemClassificationsAreTheHostsListOfTheDiscipline) {
    for (MEPDisciplineId discipline :
         {MEPDiscipline_None, MEPDiscipline_HVAC, MEPDiscipline_Plumbing, MEPDiscipline_Electrical}) {
        SCOPED_TRACE(static_cast<int>(discipline));
        // Addresses are compared, not contents: the dataset must return a reference to the host's
        // own list, so a copy with equal entries would fail.
        EXPECT_EQ(&m_dataset->GetAvailableSystemClassificationList(discipline),
                  &MEPSystemClassificationDefinition::GetAvailableSystemClassificationList(discipline));
    }
    EXPECT_TRUE(m_dataset->GetAvailableSystemClassificationList(MEPDiscipline_None).empty());
    // Equal addresses would not reveal an empty or wrongly filled list, so one known entry is
    // looked up for plumbing, electrical and HVAC.
    EXPECT_EQ(m_dataset->GetAvailableSystemClassificationList(MEPDiscipline_Plumbing)
                  .count(MEPSystemClassification_SystemTypeDefault),
              1u);
    EXPECT_EQ(m_dataset->GetAvailableSystemClassificationList(MEPDiscipline_Electrical)
                  .count(MEPSystemClassification_CircuitDefault),
              1u);
    EXPECT_EQ(m_dataset->GetAvailableSystemClassificationList(MEPDiscipline_HVAC)
                  .count(MEPSystemClassificationDefinition::SupplyAir),
              1u);
}

// Adds category data and a component database to the base fixture, since the product queries need
// both: the categories say which codes to read and the database holds the components.
class ProductQueriesTest : public DatasetQueriesTest {
protected:
    // The category data is loaded before the database is written, and the recorders are cleared
    // last, so the warnings a test counts are its own.
    void SetUp() override {
        DatasetQueriesTest::SetUp();
        // The fourth field names the parent. P1 holds P1A and P1B, P1A holds P1A1, and P2 and the
        // electrical E1 stand on their own. The stream is a temporary, so the file is closed at
        // the end of this statement, before Load reads it.
        std::ofstream(m_dir.File("categories.txt"), std::ios::binary) << "discipline|2|Plumbing|给排水\n"
                                                                         "discipline|3|Electrical|电气\n"
                                                                         "category|P1|2||管件|Fittings\n"
                                                                         "category|P1A|2|P1|弯头|Elbow\n"
                                                                         "category|P1A1|2|P1A|45度弯头|45 Elbow\n"
                                                                         "category|P1B|2|P1|三通|Tee\n"
                                                                         "category|P2|2||阀门|Valve\n"
                                                                         "category|E1|3||桥架配件|Tray Fittings\n";
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("categories.txt")));
        // F1, E1, E2 and G1 are spread over three levels of P1, so a read can be told apart by
        // depth. E1 and E2 share the number 2001 and differ in version and material. P1B has no
        // component, and V1 has no attributes. E1 as a component id has nothing to do with the
        // category code E1.
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("Component.db"),
                                           {
                                               {L"F1", L"P1", 1, 1001, L"管件", L"T1", {{L"材质", L"PVC"}}},
                                               {L"E1", L"P1A", 1, 2001, L"弯头", L"T2", {{L"材质", L"PVC"}}},
                                               {L"E2", L"P1A", 2, 2001, L"弯头", L"T2", {{L"材质", L"钢"}}},
                                               {L"G1", L"P1A1", 1, 3001, L"45度弯头", L"T3", {{L"材质", L"PVC"}}},
                                               {L"V1", L"P2", 1, 4001, L"阀门", L"T4", {}},
                                           }));
        m_recorders.Clear();
    }
    // The category data lives in a static handler and would otherwise stay loaded for the tests
    // that follow.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    // The result of the search is not reported, so a caller has to check the handle before using
    // it.
    static tesk::OwnerPtr<IDuvoCategoryInfo> Category(const std::wstring& code) {
        tesk::OwnerPtr<IDuvoCategoryInfo> category;
        DuvoCategoryInfoUtilsHandler::Get().GetUtils()->FindCategoryByCode(code, category);
        return category;
    }
};

TEST_F(ProductQueriesTest, ProductListsByCodesReadTheFoundCategoriesWithTheirChildren) {
    // The unknown code in the middle is left out without a warning and does not stop P2 behind it
    // from being read.
    auto products = m_dataset->GetProjectProductList(Ids{L"P1", L"NONE", L"P2"});
    ASSERT_EQ(KeysOf(products), (Ids{L"P1", L"P2"}));
    // G1 sits two levels below P1, so the children are followed all the way down and not just one
    // step.
    EXPECT_EQ(IdsOf(products.at(L"P1")), (Ids{L"F1", L"E1", L"E2", L"G1"}));
    EXPECT_EQ(IdsOf(products.at(L"P2")), Ids{L"V1"});

    auto below = m_dataset->GetProjectProductList(Ids{L"P1A"});
    // Starting lower in the tree leaves out F1, which belongs to the parent.
    EXPECT_EQ(IdsOf(below.at(L"P1A")), (Ids{L"E1", L"E2", L"G1"}));
    EXPECT_TRUE(m_recorders.Warnings().empty());
}

TEST_F(ProductQueriesTest, ProductListsOfUnknownCodesDoNotReadTheDatabase) {
    // The component library warns about a missing database; nothing must reach it.
    auto dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_dir.WFile("missing.db"), L"", L"");
    EXPECT_TRUE(dataset->GetProjectProductList(Ids{L"NONE", L"ALSO-NONE"}).empty());
    EXPECT_TRUE(dataset->GetProjectProductList(Ids{}).empty());
    std::map<std::wstring, std::wstring> conditions;
    // The overload for a single code follows the same rule as the one for a list, even when
    // children are asked for.
    EXPECT_TRUE(dataset->GetProjectProductList(L"NONE", conditions, true).empty());
    EXPECT_TRUE(m_recorders.Warnings().empty());

    // A known code does reach it.
    dataset->GetProjectProductList(Ids{L"NONE", L"P2"});
    // Gives the silence above its meaning: the missing database does produce a warning as soon as
    // one code is found, so an earlier read would have been seen.
    EXPECT_FALSE(m_recorders.Warnings().empty());
}

TEST_F(ProductQueriesTest, ProductListByOneCodeHoldsTheConditionsAndTheChildFlag) {
    // One row is a query by code with its attribute conditions and child flag, and the ids
    // expected in order.
    struct Case {
        const char* what;
        std::wstring code;
        std::map<std::wstring, std::wstring> conditions;
        bool withChildren;
        Ids ids;
    };
    // A condition compares an attribute of the component. P1 with children has F1, E1, E2 and G1;
    // asking for PVC drops E2, which has the other material. P1A without children and with that
    // other material leaves E2 alone. A known category without products gives an empty list.
    const std::vector<Case> cases = {
        {"own category", L"P1", {}, false, {L"F1"}},
        {"with children", L"P1", {}, true, {L"F1", L"E1", L"E2", L"G1"}},
        {"condition", L"P1", {{L"材质", L"PVC"}}, true, {L"F1", L"E1", L"G1"}},
        {"condition without children", L"P1A", {{L"材质", L"钢"}}, false, {L"E2"}},
        {"category without products", L"P1B", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row is const, so the call works on a copy, and the comparison afterwards shows that
        // the conditions were not changed.
        std::map<std::wstring, std::wstring> conditions = c.conditions;
        EXPECT_EQ(IdsOf(m_dataset->GetProjectProductList(c.code, conditions, c.withChildren)), c.ids);
        EXPECT_EQ(conditions, c.conditions);
    }
}

TEST_F(ProductQueriesTest, OneProductGivesItsVersionsOrWarnsWithoutCategory) {
    auto fittings = Category(L"P1");
    ASSERT_TRUE(fittings);
    // The components numbered 2001 belong to P1A, yet the query starts at P1, so the children are
    // searched as well. The result is keyed by version, and an empty version list asks for all of
    // them.
    auto versions = m_dataset->GetOneProjectProduct(fittings.get(), 2001, {});
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions.at(1)->GetId(), L"E1");
    EXPECT_EQ(versions.at(2)->GetId(), L"E2");
    // Naming version 2 narrows the two found above to one.
    EXPECT_EQ(m_dataset->GetOneProjectProduct(fittings.get(), 2001, {2}).size(), 1u);
    EXPECT_TRUE(m_recorders.Warnings().empty());

    EXPECT_TRUE(m_dataset->GetOneProjectProduct(nullptr, 2001, {}).empty());
    const auto warnings = m_recorders.Warnings();
    // Has to be a fatal check, because the lines below index the first warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, L"pCategory为空");
    // The warning carries the qualified function name and the bare file name. Renaming the method
    // or moving it to another source file changes both the warning and this expectation.
    EXPECT_EQ(warnings[0].function, L"duvo::DuvoDataset::GetOneProjectProduct");
    EXPECT_EQ(warnings[0].file, L"DuvoProject.cpp");
}

TEST_F(ProductQueriesTest, DisciplinesComeFromTheCategoryData) {
    std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>> disciplines;
    ASSERT_TRUE(m_dataset->ReadDisciplineList(disciplines));
    // The keys are the English names, which is why Electrical comes first although the data lists
    // Plumbing first.
    ASSERT_EQ(KeysOf(disciplines), (Ids{L"Electrical", L"Plumbing"}));
    EXPECT_EQ(disciplines.at(L"Plumbing")->GetDisciplineId(), MEPDiscipline_Plumbing);
    // Only categories without a parent count as top ones, so P1A and P1B are absent; E1 is absent
    // because it belongs to the other discipline.
    EXPECT_EQ(KeysOf(disciplines.at(L"Plumbing")->GetTopCategories()), (Ids{L"P1", L"P2"}));
}

TEST_F(ProductQueriesTest, WithoutCategoryDataTheCategoryQueriesWarnAndFindNothing) {
    // The file exists but holds nothing except a comment line. Loading it fails and also discards
    // the categories from SetUp, which puts the queries below in the state without data.
    std::ofstream(m_dir.File("empty.txt"), std::ios::binary) << "# nothing\n";
    ASSERT_FALSE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("empty.txt")));
    // Anything the failed load reported is dropped, so that the count of three below covers the
    // queries alone.
    m_recorders.Clear();

    std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>> disciplines;
    EXPECT_FALSE(m_dataset->ReadDisciplineList(disciplines));
    // Two codes are asked for but one warning is expected: the category data is checked once per
    // call and not once per code.
    EXPECT_TRUE(m_dataset->GetProjectProductList(Ids{L"P1", L"P2"}).empty());
    std::map<std::wstring, std::wstring> conditions;
    EXPECT_TRUE(m_dataset->GetProjectProductList(L"P1", conditions, true).empty());

    const auto warnings = m_recorders.Warnings();
    ASSERT_EQ(warnings.size(), 3u);
    // The order is that of the calls above. Both overloads of GetProjectProductList report the
    // same qualified name, so it appears twice.
    const Ids functions = {L"duvo::DuvoDataset::ReadDisciplineList", L"duvo::DuvoDataset::GetProjectProductList",
                           L"duvo::DuvoDataset::GetProjectProductList"};
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].message, L"pInfoUtils为空！");
        EXPECT_EQ(warnings[i].function, functions[i]);
    }
}

}  // namespace
