/*
 * Checks how DuvoDataset routes table ids to its six containers and how it handles paths, missing
 * containers and operations that only answer failure. A hand-written table states the expected
 * container and filter for each id and is compared with the lookup, the typed getters and
 * CollectData. The datasets point to files that do not exist, so loading adds nothing, and
 * sentinel objects placed beforehand reveal when containers are emptied. Collection empties all
 * containers first, then loads the requested tables in turn, which also binds each loaded
 * container to its paths. A subclass that drops one container reaches the warning paths.
 */
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesignDataTableMap.h"
#include "DuvoDataset_DesignData.h"
#include "DuvoProject.h"
#include "DuvoProjectSettingMaterial.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"
#include "Recorders.h"

namespace {

using namespace duvo;
using C = DesignDataContainer;

// Every table id the host may send, with the container that loads it and the
// filter of the load; the rows around the ends are ids that no container owns.
struct DispatchCase {
    std::int32_t id;
    C container;
    // The discipline and object type are compared only for containers other than ConnectionSerie
    // and CircuitTemplate; rows of those two hold 0 as filler.
    std::int32_t discipline;
    std::int32_t objectType;
    // Compared only for ConnectionSerie rows; -1 fills the others.
    std::int32_t connector;
    // True when a load must also fetch the serie groups; in the table below that is so for ids 24,
    // 25 and 34.
    bool groups;
};

// Written out in full instead of being derived from the map under test, so a wrong row there
// cannot confirm itself. A new table id needs a row here and a new size in the map test.
const DispatchCase kDispatch[] = {
    {-1, C::None, 0, 0, -1, false},
    {0, C::SystemType, 2, 1, -1, false},
    {1, C::SystemType, 1, 2, -1, false},
    {2, C::SystemType, 1, 1, -1, false},
    {3, C::SystemType, 3, 6, -1, false},
    {4, C::None, 0, 0, -1, false},
    {5, C::None, 0, 0, -1, false},
    {6, C::None, 0, 0, -1, false},
    {7, C::SizeModule, 2, 1, -1, false},
    {8, C::None, 0, 0, -1, false},
    {9, C::None, 0, 0, -1, false},
    {10, C::SizeModule, 1, 2, -1, false},
    {11, C::SizeModule, 3, 3, -1, false},
    {12, C::SizeModule, 3, 4, -1, false},
    {13, C::SizeModule, 3, 5, -1, false},
    {14, C::None, 0, 0, -1, false},
    {15, C::ConnectionSerie, 0, 0, 1, false},
    {16, C::ConnectionSerie, 0, 0, 2, false},
    {17, C::ConnectionSerie, 0, 0, 3, false},
    {18, C::ConnectionSerie, 0, 0, 4, false},
    {19, C::ConnectionSerie, 0, 0, 5, false},
    {20, C::ConnectionSerie, 0, 0, 11, false},
    {21, C::ConnectionSerie, 0, 0, 21, false},
    {22, C::ConnectionSerie, 0, 0, 22, false},
    {23, C::ConnectionSerie, 0, 0, 31, false},
    {24, C::MEPMaterialSerie, 2, 1, -1, true},
    {25, C::MEPMaterialSerie, 1, 2, -1, true},
    {26, C::MEPMaterialSerie, 3, 3, -1, false},
    {27, C::MEPMaterialSerie, 3, 4, -1, false},
    {28, C::Material, 2, 1, -1, false},
    {29, C::Material, 1, 2, -1, false},
    {30, C::Material, 3, 3, -1, false},
    {31, C::Material, 3, 4, -1, false},
    {32, C::CircuitTemplate, 0, 0, -1, false},
    {33, C::SizeModule, 1, 1, -1, false},
    {34, C::MEPMaterialSerie, 1, 1, -1, true},
    {35, C::Material, 1, 1, -1, false},
    {36, C::None, 0, 0, -1, false},
};

// None of the four paths exists, so a load brings in no rows. That is what lets an empty container
// after a collection be read as proof of the reset.
tesk::OwnerPtr<IDuvoDataset> NewDataset() {
    return DuvoDataset::Create(L"/no/such/settings.zset", L"/no/such/component.db", L"/no/such/combined.db",
                               L"/no/such/binary");
}

// Puts one material and one serie group in, so emptying shows.
void AddSentinels(IDuvoDataset& dataset) {
    // The two sentinels sit in different containers, so a reset that reached only one of them
    // would be caught.
    dataset.GetMaterialData()->AddMaterial(ProjectSettingMaterial::Create());
    dataset.GetMEPMaterialSerieData()->AddSerieGroup(ProjectSettingMEPMaterialSerieGroup::Create());
}

bool SentinelsPresent(const IDuvoDataset& dataset) {
    // Exactly one of each: a count of two would mean that sentinels were added twice without a
    // reset between.
    return dataset.GetMaterialData()->GetMaterialList().size() == 1 &&
           dataset.GetMEPMaterialSerieData()->GetSerieGroupList().size() == 1;
}

bool SentinelsGone(const IDuvoDataset& dataset) {
    // Not the plain opposite of SentinelsPresent: if only one container was emptied, both helpers
    // give false.
    return dataset.GetMaterialData()->GetMaterialList().empty() &&
           dataset.GetMEPMaterialSerieData()->GetSerieGroupList().empty();
}

// Calls the typed getter of one container kind; true when it answered non-null.
// The pointer it answers must be the container itself.
bool TypedGetterAnswers(IDuvoDataset& dataset, C kind, DuvoProjectSettingTableId id) {
    // A getter called with an id of its own kind also collects that table, so a call that answers
    // non-null changes the dataset.
    switch (kind) {
        case C::SystemType: {
            ISystemTypeData* p = dataset.GetSystemTypeData(id);
            if (p) {
                // The overload without an id returns the container without collecting, which makes
                // it a suitable reference for the comparison.
                EXPECT_EQ(p, dataset.GetSystemTypeData());
            }
            return p != nullptr;
        }
        case C::SizeModule: {
            ISizeModuleData* p = dataset.GetSizeModuleData(id);
            if (p) {
                EXPECT_EQ(p, dataset.GetSizeModuleData());
            }
            return p != nullptr;
        }
        case C::ConnectionSerie: {
            IConnectorData* p = dataset.GetConnectionSerieData(id);
            if (p) {
                EXPECT_EQ(p, dataset.GetConnectionSerieData());
            }
            return p != nullptr;
        }
        case C::MEPMaterialSerie: {
            IMEPMaterialSerieData* p = dataset.GetMEPMaterialSerieData(id);
            if (p) {
                EXPECT_EQ(p, dataset.GetMEPMaterialSerieData());
            }
            return p != nullptr;
        }
        case C::Material: {
            IMaterialData* p = dataset.GetMaterialData(id);
            if (p) {
                EXPECT_EQ(p, dataset.GetMaterialData());
            }
            return p != nullptr;
        }
        case C::CircuitTemplate:
        case C::None:
            // These two kinds have no typed getter to call here, so the caller must not expect a
            // true answer for them.
            return false;
    }
    // Reached only for a value that none of the cases lists.
    return false;
}

// The five kinds handled by TypedGetterAnswers; CircuitTemplate is left out because the helper can
// only answer false for it.
const C kTypedKinds[] = {C::SystemType, C::SizeModule, C::ConnectionSerie, C::MEPMaterialSerie, C::Material};

// Position and id must agree, so the row for id 28 stands at index 28. Ids run from 0 to 35
// without gaps, including those that no container owns.
TEST(DesignDataTableMap, HasOneRowPerTableIdInIdOrder) {
    ASSERT_EQ(DesignDataTableMap.size(), 36u);
    for (std::size_t i = 0; i < DesignDataTableMap.size(); ++i) {
        EXPECT_EQ(DesignDataTableMap[i].tableId, static_cast<std::int32_t>(i));
    }
}

// Runs every row of kDispatch through three stages: the lookup, the typed getters and a direct
// collection. The order within a row matters, because the getters of other kinds must be tried
// while the sentinels are still in place.
TEST(DatasetDispatch, EveryTableIdReachesItsContainerWithItsFilter) {
    for (const DispatchCase& c : kDispatch) {
        SCOPED_TRACE("table id " + std::to_string(c.id));
        const auto id = static_cast<DuvoProjectSettingTableId>(c.id);

        // The table row.
        const DesignDataTableEntry* entry = FindDesignDataTable(c.id);
        // Ids such as 4 and 14 have a row in the map, yet the lookup must answer null for them
        // just as it does for -1 and 36. Having a row is therefore not enough to be found.
        if (c.container == C::None) {
            EXPECT_EQ(entry, nullptr);
        } else {
            // An assertion, because the lines below dereference the entry.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->tableId, c.id);
            EXPECT_EQ(entry->container, c.container);
            if (c.container == C::ConnectionSerie) {
                // For id 20, for example, the connector type must be 11: the types are not
                // consecutive, so they cannot be computed from the id.
                EXPECT_EQ(entry->connectorType, c.connector);
            } else if (c.container != C::CircuitTemplate) {
                EXPECT_EQ(entry->discipline, c.discipline);
                EXPECT_EQ(entry->objectType, c.objectType);
            }
            // Checked for every owned id, so the flag must also be false for connection series and
            // the circuit template.
            EXPECT_EQ(entry->alsoSerieGroups, c.groups);
        }

        // Typed getters of the other kinds answer null and leave every container alone.
        auto dataset = NewDataset();
        ASSERT_TRUE(dataset);
        AddSentinels(*dataset);
        for (C kind : kTypedKinds) {
            // The matching getter would collect and empty the sentinels, which would spoil the
            // checks for the kinds after it, so it is left for later.
            if (kind == c.container) continue;
            EXPECT_FALSE(TypedGetterAnswers(*dataset, kind, id));
            // Asked after each getter, so the trace points to the id and a reset is noticed at the
            // first kind that causes it.
            EXPECT_TRUE(SentinelsPresent(*dataset));
        }

        // The container's own getter collects the table, which empties every container.
        if (c.container != C::None && c.container != C::CircuitTemplate) {
            // For id 28 this calls GetMaterialData(28), which must answer the material container.
            // The serie group sentinel must vanish too, although only the material table was asked
            // for.
            EXPECT_TRUE(TypedGetterAnswers(*dataset, c.container, id));
            EXPECT_TRUE(SentinelsGone(*dataset));
        }

        // A collection of the id alone empties every container, whatever the id.
        AddSentinels(*dataset);
        // For ids without a typed getter the earlier sentinels are still there beside the new
        // ones. That does no harm, since only emptiness is checked. Even an id like -1 that loads
        // nothing must cause the reset.
        dataset->CollectData(false, {id});
        EXPECT_TRUE(SentinelsGone(*dataset));
    }
}

TEST(DatasetDispatch, CollectDataWithAnEmptyListKeepsEverything) {
    auto dataset = NewDataset();
    AddSentinels(*dataset);
    // With nothing requested the reset is skipped as well, unlike a list holding only an unknown
    // id, which empties everything.
    dataset->CollectData(true, {});
    EXPECT_TRUE(SentinelsPresent(*dataset));
}

TEST(DatasetDispatch, NewDatasetHasSixEmptyContainers) {
    auto dataset = NewDataset();
    // Assertions, since the same pointers are dereferenced further down.
    ASSERT_NE(dataset->GetSystemTypeData(), nullptr);
    ASSERT_NE(dataset->GetConnectionSerieData(), nullptr);
    ASSERT_NE(dataset->GetSizeModuleData(), nullptr);
    ASSERT_NE(dataset->GetMaterialData(), nullptr);
    ASSERT_NE(dataset->GetMEPMaterialSerieData(), nullptr);
    ASSERT_NE(dataset->GetCircuitTemplateData(), nullptr);
    EXPECT_TRUE(dataset->GetSystemTypeData()->GetSystemTypeList().empty());
    EXPECT_TRUE(dataset->GetConnectionSerieData()->GetConnectionSerieList().empty());
    EXPECT_TRUE(dataset->GetSizeModuleData()->GetSizeList().empty());
    EXPECT_TRUE(dataset->GetMaterialData()->GetMaterialList().empty());
    EXPECT_TRUE(dataset->GetMEPMaterialSerieData()->GetSerieList().empty());
    EXPECT_TRUE(dataset->GetMEPMaterialSerieData()->GetSerieGroupList().empty());
    EXPECT_TRUE(dataset->GetCircuitTemplateData()->GetCircuitTemplateList().empty());
}

TEST(DatasetDispatch, CollectionGivesTheContainersTheDatasetPaths) {
    auto dataset = NewDataset();
    dataset->CollectData(false, {TableId_PlumbingPipeMaterial, TableId_CircuitTemplate});
    // Casts from the interface to the common base to read the bound paths. A cast to a reference
    // throws std::bad_cast if the container does not derive from that base, so the test would fail
    // instead of reading a null pointer.
    const auto& material = dynamic_cast<const DuvoBaseDesignData&>(*dataset->GetMaterialData());
    const auto& circuit = dynamic_cast<const DuvoBaseDesignData&>(*dataset->GetCircuitTemplateData());
    const auto& systemTypes = dynamic_cast<const DuvoBaseDesignData&>(*dataset->GetSystemTypeData());
    EXPECT_EQ(material.BoundDatasetFilePath(), L"/no/such/settings.zset");
    EXPECT_EQ(material.BoundComponentDbPath(), L"/no/such/component.db");
    EXPECT_EQ(circuit.BoundDatasetFilePath(), L"/no/such/settings.zset");
    // Circuit templates are bound to the dataset file only; the component path stays empty even
    // though the dataset has one.
    EXPECT_TRUE(circuit.BoundComponentDbPath().empty());
    // A container whose tables were not asked for has not collected.
    EXPECT_TRUE(systemTypes.BoundDatasetFilePath().empty());
}

// Four texts in a row can be swapped without a compile error, so each one is different and is read
// back through its own getter.
TEST(DatasetPaths, ConstructorTakesThePathsInHostOrder) {
    DuvoDataset dataset(L"data.zset", L"component.db", L"combined.db", L"binary");
    EXPECT_EQ(dataset.GetDatasetFilePath(), L"data.zset");
    EXPECT_EQ(dataset.GetComponentDbPath(), L"component.db");
    EXPECT_EQ(dataset.GetCombinedProductDbPath(), L"combined.db");
    EXPECT_EQ(dataset.GetBinaryFileFolder(), L"binary");
}

TEST(DatasetPaths, ResetPathAndResetTablesReplacesPathsAndEmptiesContainers) {
    DuvoDataset dataset(L"old.zset", L"old-component.db", L"old-combined.db", L"old-binary");
    // Collecting first binds these two containers to the old files, which the rebinding checks
    // below rely on.
    dataset.CollectData(false, {TableId_PlumbingPipeMaterial, TableId_CircuitTemplate});
    // Added after the collection, because a collection would have removed them.
    AddSentinels(dataset);

    // Does two things in one call: it replaces all four paths and empties the containers, so no
    // data from the old files stays next to the new paths.
    dataset.ResetPathAndResetTables(L"new.zset", L"new-component.db", L"new-combined.db", L"new-binary");
    EXPECT_EQ(dataset.GetDatasetFilePath(), L"new.zset");
    EXPECT_EQ(dataset.GetComponentDbPath(), L"new-component.db");
    EXPECT_EQ(dataset.GetCombinedProductDbPath(), L"new-combined.db");
    EXPECT_EQ(dataset.GetBinaryFileFolder(), L"new-binary");
    EXPECT_TRUE(SentinelsGone(dataset));

    // Later writes of containers that had collected go to the new files at once.
    const auto& material = dynamic_cast<const DuvoBaseDesignData&>(*dataset.GetMaterialData());
    const auto& circuit = dynamic_cast<const DuvoBaseDesignData&>(*dataset.GetCircuitTemplateData());
    const auto& groups = dynamic_cast<const DuvoBaseDesignData&>(*dataset.GetMEPMaterialSerieData());
    EXPECT_EQ(material.BoundDatasetFilePath(), L"new.zset");
    EXPECT_EQ(material.BoundComponentDbPath(), L"new-component.db");
    EXPECT_EQ(circuit.BoundDatasetFilePath(), L"new.zset");
    // Rebinding keeps the rule of each container: the circuit template still gets no component
    // path.
    EXPECT_TRUE(circuit.BoundComponentDbPath().empty());
    // One that never collected still has no file to write to.
    EXPECT_TRUE(groups.BoundDatasetFilePath().empty());
}

TEST(DatasetPaths, DatasetOnMissingFilesTouchesNothing) {
    auto dataset = NewDataset();
    dataset->CollectData(false, {TableId_PlumbingPipeSystemType, TableId_HVACPipeMaterial});
    // Collecting from absent files must not create them or their folder. The check relies on the
    // machine having no such folder beforehand.
    EXPECT_FALSE(std::filesystem::exists("/no/such"));
}

// A dataset that lost one container, to reach the warnings of a missing one.
class DatasetWithoutOne : public DuvoDataset {
public:
    // Names the containers whose absence is tested; a further one needs an enumerator, a case in
    // the constructor and a row in the message test.
    enum class Drop { Size, Material, Circuit };
    // The base constructor runs first and creates every container, then the chosen one is
    // released. From then on its plain getter must not be dereferenced.
    explicit DatasetWithoutOne(Drop drop) : DuvoDataset(L"d.zset", L"c.db", L"p.db", L"bin") {
        switch (drop) {
            case Drop::Size:
                m_sizeData.reset();
                break;
            case Drop::Material:
                m_materialData.reset();
                break;
            case Drop::Circuit:
                m_circuitTemplateData.reset();
                break;
        }
    }
};

TEST(DatasetWarnings, ResetDataTablesStopsAtTheFirstMissingContainer) {
    DatasetWithoutOne dataset(DatasetWithoutOne::Drop::Material);
    // Only the serie group is added here, as AddSentinels would also use the material container,
    // which is missing.
    dataset.GetMEPMaterialSerieData()->AddSerieGroup(ProjectSettingMEPMaterialSerieGroup::Create());
    duvo::test::RecordingScope rec;
    dataset.ResetDataTables();
    auto warnings = rec.Warnings();
    // One warning for one missing container; the message names the member that is empty.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].function, L"duvo::DuvoDataset::ResetDataTables");
    EXPECT_EQ(warnings[0].message, L"m_materialData为空！");
    EXPECT_EQ(warnings[0].file, L"DuvoProject.cpp");
    // Nothing was emptied.
    EXPECT_EQ(dataset.GetMEPMaterialSerieData()->GetSerieGroupList().size(), 1u);
}

TEST(DatasetWarnings, CollectDataStopsAtAMissingContainer) {
    DatasetWithoutOne dataset(DatasetWithoutOne::Drop::Size);
    duvo::test::RecordingScope rec;
    // The order is the point of the test: a table that loads, one whose container is missing, and
    // one that must no longer be reached.
    dataset.CollectData(false, {TableId_PlumbingPipeMaterial, TableId_PlumbingPipeSizeModule, TableId_CircuitTemplate});
    const std::vector<std::wstring> messages = rec.WarningMessages();
    // One collection warns twice: first from the reset it starts with, then from its own load
    // step. The failed reset therefore does not end the collection; the load step does.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], L"m_sizeData为空！");
    EXPECT_EQ(messages[1], L"m_sizeData为空！");
    auto warnings = rec.Warnings();
    EXPECT_EQ(warnings[0].function, L"duvo::DuvoDataset::ResetDataTables");
    EXPECT_EQ(warnings[1].function, L"duvo::DuvoDataset::CollectData");
    // The table before the missing container was loaded; the one after it was not.
    const auto& material = dynamic_cast<const DuvoBaseDesignData&>(*dataset.GetMaterialData());
    const auto& circuit = dynamic_cast<const DuvoBaseDesignData&>(*dataset.GetCircuitTemplateData());
    // The bound path serves as the trace of a load, since absent files give no rows to look for.
    EXPECT_EQ(material.BoundDatasetFilePath(), L"d.zset");
    EXPECT_TRUE(circuit.BoundDatasetFilePath().empty());
}

// Each case asks for a table of the very container that was dropped, so both the reset and the
// load step meet the gap.
TEST(DatasetWarnings, EachMissingContainerHasItsOwnMessage) {
    struct Case {
        DatasetWithoutOne::Drop drop;
        DuvoProjectSettingTableId table;
        const wchar_t* message;
    };
    const Case cases[] = {
        {DatasetWithoutOne::Drop::Size, TableId_HVACPipeSizeModule, L"m_sizeData为空！"},
        {DatasetWithoutOne::Drop::Material, TableId_HVACPipeMaterial, L"m_materialData为空！"},
        {DatasetWithoutOne::Drop::Circuit, TableId_CircuitTemplate, L"m_circuitTemplateData为空！"},
    };
    for (const Case& c : cases) {
        DatasetWithoutOne dataset(c.drop);
        duvo::test::RecordingScope rec;
        dataset.CollectData(false, {c.table});
        // The same text is expected twice, once from the reset and once from the load; comparing
        // whole vectors also rules out any third warning.
        EXPECT_EQ(rec.WarningMessages(), (std::vector<std::wstring>{c.message, c.message}));
    }
}

TEST(DatasetWarnings, IdsOutsideTheMapRaiseNoWarning) {
    auto dataset = NewDataset();
    duvo::test::RecordingScope rec;
    // -5 and 40 lie outside the 36 rows of the map. An id that belongs to no container is passed
    // over silently, in contrast to a missing container, which warns.
    dataset->CollectData(false, {static_cast<DuvoProjectSettingTableId>(-5), TableId_Reserved14,
                                 static_cast<DuvoProjectSettingTableId>(40)});
    // The typed getter follows the same rule: it answers null for an id it does not own and
    // records nothing.
    EXPECT_EQ(dataset->GetSystemTypeData(TableId_Reserved4), nullptr);
    EXPECT_TRUE(rec.Warnings().empty());
}

TEST(DatasetStubs, CloudAndQueryOperationsAnswerFailureAndChangeNothing) {
    auto dataset = NewDataset();
    std::wstring projectId = L"p";
    std::wstring lastUpdate = L"t";
    // Two different numbers that are unlikely as results, so an overwritten or swapped version
    // would be seen after the call.
    int cloud = 11;
    int local = 12;
    // The comparison answers undecided and leaves the project id and both version numbers as the
    // caller set them.
    EXPECT_EQ(dataset->CompareCloudVersion(projectId, cloud, local, lastUpdate), CompareVersion_Undecided);
    EXPECT_EQ(projectId, L"p");
    EXPECT_EQ(cloud, 11);
    EXPECT_EQ(local, 12);
    EXPECT_FALSE(dataset->SetLocalVersion(3));
    // Null is passed for the pointer arguments here and in the next call; both operations must
    // simply answer false.
    EXPECT_FALSE(dataset->SyncDataFromCloud(true, nullptr, nullptr));
    EXPECT_FALSE(dataset->SendModifiedDataToCloud(true, nullptr));
    EXPECT_TRUE(dataset->GetAvailableMaterialList(MEPObjectType_Pipe, MEPDiscipline_Plumbing).empty());
    std::vector<std::map<std::wstring, std::wstring>> names;
    // Fills a list owned by the caller; it was empty before the call and must still be empty after
    // it.
    dataset->GetSystemTypeNameIDs(names);
    EXPECT_TRUE(names.empty());
}

}  // namespace
