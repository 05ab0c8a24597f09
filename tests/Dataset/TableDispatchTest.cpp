#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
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
    for (const auto* g : dataset.GetMEPMaterialSerieData()->GetSerieGroupList()) {
        contents[C::MEPMaterialSerie].push_back(L"group:" + g->GetName());
    }
    for (const auto* m : dataset.GetMaterialData()->GetMaterialList()) contents[C::Material].push_back(m->GetName());
    for (const auto* t : dataset.GetCircuitTemplateData()->GetCircuitTemplateList()) {
        contents[C::CircuitTemplate].push_back(t->GetSystemTypeName());
    }
    return contents;
}

// The typed getter of the container; false when the kind has none (or the id is refused).
bool CollectWithTypedGetter(IDuvoDataset& dataset, C container, DuvoProjectSettingTableId id) {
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
        case C::CircuitTemplate:
        case C::None:
            return false;
    }
    return false;
}

class TableDispatchTest : public test::RecordTest {
protected:
    void SetUp() override {
        // One material for every (object type, discipline) that has a table, and one
        // (cable, electrical) that no table asks for.
        struct Seed {
            const wchar_t* name;
            DuvoProjectSettingMEPObjectType type;
            MEPDisciplineId discipline;
        };
        const Seed seeds[] = {
            {L"plumbing pipe material", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
            {L"duct material", MEPObjectType_Duct, MEPDiscipline_HVAC},
            {L"tray material", MEPObjectType_CableTray, MEPDiscipline_Electrical},
            {L"conduit material", MEPObjectType_Conduit, MEPDiscipline_Electrical},
            {L"hvac pipe material", MEPObjectType_Pipe, MEPDiscipline_HVAC},
            {L"cable material", MEPObjectType_Cable, MEPDiscipline_Electrical},
        };
        for (const Seed& seed : seeds) {
            auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
            std::wstring name = seed.name;
            material->SetName(name);
            material->SetMEPType(seed.type);
            material->SetDisciplineId(seed.discipline);
            ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));
        }
        m_dataset = IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), m_dir.WFile("Component.db"),
                                                              m_dir.WFile("Combined.db"), m_dir.WFile("Binary"));
        ASSERT_TRUE(m_dataset);
    }

    tesk::OwnerPtr<IDuvoDataset> m_dataset;
};

struct DispatchCase {
    std::int32_t id;
    C container;
    std::int32_t discipline;  // pair filter
    std::int32_t objectType;  // pair filter
    std::int32_t connector;   // connection-serie filter
    Names names;              // what the container holds afterwards; every other container is empty
};

// Only materials are seeded so far: the other kinds find nothing here until their
// records are seeded too (extend SetUp and the names of their rows then).
const DispatchCase kCases[] = {
    {-1, C::None, 0, 0, -1, {}},
    {0, C::SystemType, 2, 1, -1, {}},
    {1, C::SystemType, 1, 2, -1, {}},
    {2, C::SystemType, 1, 1, -1, {}},
    {3, C::SystemType, 3, 6, -1, {}},
    {4, C::None, 0, 0, -1, {}},
    {5, C::None, 0, 0, -1, {}},
    {6, C::None, 0, 0, -1, {}},
    {7, C::SizeModule, 2, 1, -1, {}},
    {8, C::None, 0, 0, -1, {}},
    {9, C::None, 0, 0, -1, {}},
    {10, C::SizeModule, 1, 2, -1, {}},
    {11, C::SizeModule, 3, 3, -1, {}},
    {12, C::SizeModule, 3, 4, -1, {}},
    {13, C::SizeModule, 3, 5, -1, {}},
    {14, C::None, 0, 0, -1, {}},
    {15, C::ConnectionSerie, 0, 0, 1, {}},
    {16, C::ConnectionSerie, 0, 0, 2, {}},
    {17, C::ConnectionSerie, 0, 0, 3, {}},
    {18, C::ConnectionSerie, 0, 0, 4, {}},
    {19, C::ConnectionSerie, 0, 0, 5, {}},
    {20, C::ConnectionSerie, 0, 0, 11, {}},
    {21, C::ConnectionSerie, 0, 0, 21, {}},
    {22, C::ConnectionSerie, 0, 0, 22, {}},
    {23, C::ConnectionSerie, 0, 0, 31, {}},
    {24, C::MEPMaterialSerie, 2, 1, -1, {}},
    {25, C::MEPMaterialSerie, 1, 2, -1, {}},
    {26, C::MEPMaterialSerie, 3, 3, -1, {}},
    {27, C::MEPMaterialSerie, 3, 4, -1, {}},
    {28, C::Material, 2, 1, -1, {L"plumbing pipe material"}},
    {29, C::Material, 1, 2, -1, {L"duct material"}},
    {30, C::Material, 3, 3, -1, {L"tray material"}},
    {31, C::Material, 3, 4, -1, {L"conduit material"}},
    {32, C::CircuitTemplate, 0, 0, -1, {}},
    {33, C::SizeModule, 1, 1, -1, {}},
    {34, C::MEPMaterialSerie, 1, 1, -1, {}},
    {35, C::Material, 1, 1, -1, {L"hvac pipe material"}},
    {36, C::None, 0, 0, -1, {}},
    {40, C::None, 0, 0, -1, {}},
};

TEST_F(TableDispatchTest, EveryTableIdLoadsItsContainerWithItsFilter) {
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE("table id " + std::to_string(c.id));
        const auto id = static_cast<DuvoProjectSettingTableId>(c.id);
        const DesignDataTableEntry* entry = FindDesignDataTable(c.id);
        EXPECT_EQ(entry ? entry->container : C::None, c.container);
        if (entry) {
            EXPECT_EQ(entry->discipline, c.discipline);
            EXPECT_EQ(entry->objectType, c.objectType);
            EXPECT_EQ(entry->connectorType, c.connector);
        }

        // A sentinel shows that every collection empties the containers first.
        m_dataset->GetMaterialData()->AddMaterial(IDuvoDataSetFactory::Get()->CreateMaterial());
        m_dataset->CollectData(false, {id});
        Contents expected;
        if (!c.names.empty()) expected[c.container] = c.names;
        EXPECT_EQ(Read(*m_dataset), expected);

        if (CollectWithTypedGetter(*m_dataset, c.container, id)) {
            EXPECT_EQ(Read(*m_dataset), expected);
        }
    }
}

TEST_F(TableDispatchTest, SeveralTablesInOneCollectionAddUp) {
    m_dataset->CollectData(false, {TableId_PlumbingPipeMaterial, static_cast<DuvoProjectSettingTableId>(40),
                                   TableId_HVACPipeMaterial, TableId_PlumbingPipeMaterial});
    EXPECT_EQ(Read(*m_dataset)[C::Material],
              (Names{L"plumbing pipe material", L"hvac pipe material", L"plumbing pipe material"}));

    // An empty list keeps what the containers hold.
    m_dataset->CollectData(false, {});
    EXPECT_EQ(Read(*m_dataset)[C::Material].size(), 3u);

    // A typed getter refuses an id of another kind without emptying anything.
    EXPECT_EQ(m_dataset->GetMaterialData(TableId_PlumbingPipeSystemType), nullptr);
    EXPECT_EQ(Read(*m_dataset)[C::Material].size(), 3u);
}

}  // namespace
