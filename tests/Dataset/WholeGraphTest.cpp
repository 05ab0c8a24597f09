// A system type with everything it refers to, written through the containers of
// one dataset and read back through a second dataset on the same files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoProjectSettingComponent.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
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
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// One fitting of a connection serie. SetUp also stores its component id and category code in the
// component database, so both sides of the graph use the same ids.
struct FittingRow {
    FittingPartType part;
    RoutingPreferenceRuleGroupType group;
    const wchar_t* componentId;
    const wchar_t* categoryCode;
};

// One MEP material serie with its size module, material, connection serie and group.
struct SerieRow {
    const wchar_t* id;
    const wchar_t* name;
    double minSize, maxSize;
    PreferredJunctionType junction;
    // Belongs to the serie alone. The material and size module take their times from the constants
    // below, so a time read from the wrong record would differ.
    std::int64_t createTime;
    const wchar_t* moduleId;
    const wchar_t* moduleName;
    double roughness;
    // The first number of a size equals the second less twice the fourth: 20.0 - 2 * 1.9 = 16.2 in
    // the first row. Keep that relation when adding sizes.
    std::vector<ProjectSettingPipeSize> sizes;
    const wchar_t* materialId;
    const wchar_t* materialName;
    const wchar_t* connectionId;
    const wchar_t* connectionName;
    std::vector<FittingRow> fittings;
    // Both rows name the same group id, so the two series share one group and the test expects a
    // single group record at the end.
    const wchar_t* groupId;
    const wchar_t* groupName;
};

// Built once on the first call and kept for the rest of the program, so the returned reference and
// the literals inside stay valid. The names hold non-ASCII text on purpose of comparison: it must
// come back from the files unchanged. The order of the rows matters, because the series are
// compared by index.
const std::vector<SerieRow>& Series() {
    static const std::vector<SerieRow> series{
        {L"serie-ppr",
         L"PPR 热熔 S5",
         20.0,
         110.0,
         PreferredJunction_Tee,
         1700000000001,
         L"module-ppr",
         L"PPR 管 S5",
         0.007,
         {{16.2f, 20.0f, 15.0f, 1.9f}, {20.4f, 25.0f, 20.0f, 2.3f}},
         L"material-ppr",
         L"PPR",
         L"conn-ppr",
         L"PPR 热熔连接",
         {{FittingPart_Elbow, RuleGroup_Elbow, L"comp-ppr-elbow", L"16301010"},
          {FittingPart_Tee, RuleGroup_Tee, L"comp-ppr-tee", L"16301020"}},
         L"group-water",
         L"给水管组"},
        {L"serie-steel",
         L"镀锌钢管 螺纹",
         15.0,
         150.0,
         PreferredJunction_Tap,
         1700000000002,
         L"module-steel",
         L"镀锌钢管",
         0.15,
         {{15.75f, 21.25f, 15.0f, 2.75f}},
         L"material-steel",
         L"镀锌钢",
         L"conn-steel",
         L"螺纹连接",
         {{FittingPart_Elbow, RuleGroup_Elbow, L"comp-steel-elbow", L"16301010"}},
         L"group-water",
         L"给水管组"},
    };
    return series;
}

constexpr std::int64_t kMaterialTime = 1690000000000;
// Differs from kMaterialTime by 500, so the two records cannot be mixed up unnoticed.
constexpr std::int64_t kModuleTime = 1690000000500;

// Makes a string of a literal pointer so that + can join it to another literal; two plain pointers
// cannot be added.
std::wstring W(const wchar_t* text) {
    return std::wstring(text);
}

IDuvoDataSetFactory& Factory() {
    return *IDuvoDataSetFactory::Get();
}

// Sets the fields every plumbing-pipe setting of this graph shares.
template <class Setting>
void SetCommonFields(Setting& setting, std::wstring id, std::wstring name, std::int64_t createTime) {
    // The id and name arrive by value, so callers can pass the literal pointers of a SerieRow and
    // the setters still get named strings.
    setting.SetId(id);
    setting.SetName(name);
    setting.SetMEPType(MEPObjectType_Pipe);
    setting.SetDisciplineId(MEPDiscipline_Plumbing);
    setting.SetCreateTime(createTime);
}

// Builds a new object on each call. The copy added to the material container and the one nested in
// a size module are separate objects tied only by their id.
tesk::OwnerPtr<IProjectSettingMaterial> Material(const SerieRow& row) {
    auto material = Factory().CreateMaterial();
    SetCommonFields(*material, row.materialId, row.materialName, kMaterialTime);
    return material;
}

tesk::OwnerPtr<IProjectSettingSizeModule> SizeModule(const SerieRow& row) {
    auto module = Factory().CreateSizeModule();
    SetCommonFields(*module, row.moduleId, row.moduleName, kModuleTime);
    module->SetRoughness(row.roughness);
    // Sizes are added in row order, and ExpectSameSizeModule compares them by index, so the order
    // must survive storage too.
    for (const auto& size : row.sizes) module->AddPipeSize(size);
    module->SetMaterial(Material(row));
    return module;
}

// The time is a parameter because the same group is built in two roles: with 0 when nested in a
// serie, and with a real time for its own record.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Group(const SerieRow& row, std::int64_t createTime) {
    auto group = Factory().CreateMEPMaterialSerieGroup();
    SetCommonFields(*group, row.groupId, row.groupName, createTime);
    return group;
}

// Assembles one serie with its size module, connection serie and group from a single row. It is
// called both for the serie container and for the system type, which therefore hold separate
// objects with equal ids.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Serie(const SerieRow& row) {
    auto serie = Factory().CreateMEPMaterialSerie();
    SetCommonFields(*serie, row.id, row.name, row.createTime);
    serie->SetMinSize(row.minSize);
    serie->SetMaxSize(row.maxSize);
    serie->SetJunctionType(row.junction);
    auto module = SizeModule(row);
    serie->SetSizeModule(module);

    auto connection = Factory().CreateConnectionSerie();
    std::wstring text = row.connectionId;
    connection->SetId(text);
    text = row.connectionName;
    connection->SetName(text);
    connection->SetConnectionType(MEPConnector_Pipe1);
    connection->SetObjectType(MEPObjectType_Pipe);
    // The component carries just an id and a category code, the two fields that
    // ExpectSameConnectionSerie reads back from it.
    for (const FittingRow& f : row.fittings) {
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component(
            new DuvoProjectSettingComponent(f.componentId, f.categoryCode));
        // The stored range comes back as the reader's default range.
        connection->AddFitting(f.part, f.group, component, 1.0, 1000000.0);
    }
    serie->SetConnectionSerie(connection);
    // A group's create time stays with its own record; through a serie it reads as 0.
    serie->SetSerieGroup(Group(row, 0));
    return serie;
}

// Builds the root of the graph, with the series nested in the order of Series(). The test later
// reads them back in that order.
tesk::OwnerPtr<IProjectSettingSystemType> SystemType() {
    auto systemType = Factory().CreateSystemType();
    std::wstring text = L"system-water";
    systemType->SetId(text);
    text = L"生活给水系统";
    systemType->SetName(text);
    text = L"J";
    systemType->SetCode(text);
    text = L"市政直供，低区";
    systemType->SetDescription(text);
    systemType->SetCreateTime(1700000000100);
    systemType->SetDisciplineId(MEPDiscipline_Plumbing);
    systemType->SetMEPType(MEPObjectType_Pipe);
    // Set from a plain number through a cast. The test needs only that the same value comes back.
    systemType->SetClassification(static_cast<MEPSystemClassification>(22));
    for (const SerieRow& row : Series()) {
        auto serie = Serie(row);
        systemType->AddSystemMaterialSerie(serie);
    }
    return systemType;
}

// ASSERT_TRUE leaves only this helper when the setting is missing, which keeps the lines below
// from dereferencing null. The caller carries on with its other checks. The macro also needs the
// function to return void, as do the helpers below.
void ExpectSameMaterial(const IProjectSettingMaterial* expected, const IProjectSettingMaterial* actual) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetMEPType(), expected->GetMEPType());
    EXPECT_EQ(actual->GetDisciplineId(), expected->GetDisciplineId());
    EXPECT_EQ(actual->GetCreateTime(), expected->GetCreateTime());
}

void ExpectSameSizeModule(const IProjectSettingSizeModule* expected, const IProjectSettingSizeModule* actual) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetMEPType(), expected->GetMEPType());
    EXPECT_EQ(actual->GetDisciplineId(), expected->GetDisciplineId());
    EXPECT_EQ(actual->GetCreateTime(), expected->GetCreateTime());
    // Compared exactly, without a tolerance, as are the sizes below. A value such as 0.007 must
    // therefore come back from storage bit for bit.
    EXPECT_EQ(actual->GetRoughness(), expected->GetRoughness());
    const auto& sizes = actual->GetPipeSizeList();
    // Must be fatal: the loop indexes the expected list by the length of the actual one.
    ASSERT_EQ(sizes.size(), expected->GetPipeSizeList().size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const ProjectSettingPipeSize& e = expected->GetPipeSizeList()[i];
        EXPECT_EQ(sizes[i].ID, e.ID) << i;
        EXPECT_EQ(sizes[i].OD, e.OD) << i;
        EXPECT_EQ(sizes[i].DN, e.DN) << i;
        EXPECT_EQ(sizes[i].Thickness, e.Thickness) << i;
    }
    ExpectSameMaterial(expected->GetMaterial(), actual->GetMaterial());
}

void ExpectSameConnectionSerie(const IProjectSettingConnectionSerie* expected,
                               const IProjectSettingConnectionSerie* actual) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetConnectionType(), expected->GetConnectionType());
    EXPECT_EQ(actual->GetObjectType(), expected->GetObjectType());
    const auto fittings = actual->GetProducts();
    const auto wanted = expected->GetProducts();
    ASSERT_EQ(fittings.size(), wanted.size());
    for (std::size_t i = 0; i < fittings.size(); ++i) {
        EXPECT_EQ(fittings[i].m_partType, wanted[i].m_partType) << i;
        EXPECT_EQ(fittings[i].m_ruleGroupType, wanted[i].m_ruleGroupType) << i;
        // Both sides should show 1.0 to 1000000.0. Giving a fitting another range in Serie would
        // break this check, since reading yields the default range.
        EXPECT_EQ(fittings[i].m_min, wanted[i].m_min) << i;
        EXPECT_EQ(fittings[i].m_max, wanted[i].m_max) << i;
        // Stops at the first fitting without a component, so later fittings go unchecked in that
        // run. The index printed with the failure tells which one it was.
        ASSERT_TRUE(fittings[i].m_pComponent) << i;
        EXPECT_EQ(fittings[i].m_pComponent->GetId(), wanted[i].m_pComponent->GetId()) << i;
        EXPECT_EQ(fittings[i].m_pComponent->GetCategoryCode(), wanted[i].m_pComponent->GetCategoryCode()) << i;
    }
}

// For a group reached through a serie, the create time compared here is 0 on both sides. The real
// time is checked separately at the end of the test.
void ExpectSameGroup(const IProjectSettingMEPMaterialSerieGroup* expected,
                     const IProjectSettingMEPMaterialSerieGroup* actual) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetMEPType(), expected->GetMEPType());
    EXPECT_EQ(actual->GetDisciplineId(), expected->GetDisciplineId());
    EXPECT_EQ(actual->GetCreateTime(), expected->GetCreateTime());
}

void ExpectSameSerie(const IProjectSettingMEPMaterialSerie* expected, const IProjectSettingMEPMaterialSerie* actual) {
    ASSERT_TRUE(actual);
    // The nested helpers report lines shared by both series, so the trace adds which serie was
    // being compared. It comes after the null check on purpose of order only; it reads the
    // expected side.
    SCOPED_TRACE(expected->GetName());
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetMEPType(), expected->GetMEPType());
    EXPECT_EQ(actual->GetDisciplineId(), expected->GetDisciplineId());
    EXPECT_EQ(actual->GetMinSize(), expected->GetMinSize());
    EXPECT_EQ(actual->GetMaxSize(), expected->GetMaxSize());
    EXPECT_EQ(actual->GetJunctionType(), expected->GetJunctionType());
    EXPECT_EQ(actual->GetCreateTime(), expected->GetCreateTime());
    ExpectSameSizeModule(expected->GetSizeModule(), actual->GetSizeModule());
    ExpectSameConnectionSerie(expected->GetConnectionSerie(), actual->GetConnectionSerie());
    ExpectSameGroup(expected->GetSerieGroup(), actual->GetSerieGroup());
}

void ExpectSameSystemType(const IProjectSettingSystemType* expected, const IProjectSettingSystemType* actual) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->GetId(), expected->GetId());
    EXPECT_EQ(actual->GetName(), expected->GetName());
    EXPECT_EQ(actual->GetCode(), expected->GetCode());
    EXPECT_EQ(actual->GetDescription(), expected->GetDescription());
    EXPECT_EQ(actual->GetCreateTime(), expected->GetCreateTime());
    EXPECT_EQ(actual->GetDisciplineId(), expected->GetDisciplineId());
    EXPECT_EQ(actual->GetMEPType(), expected->GetMEPType());
    EXPECT_EQ(actual->GetClassification(), expected->GetClassification());
    // SystemType() adds no cable specs, so the list must be empty after reading and not filled
    // from other records.
    EXPECT_TRUE(actual->GetCableSpecTypeList().empty());
    const auto series = actual->GetSystemMaterialSerieList();
    const auto wanted = expected->GetSystemMaterialSerieList();
    ASSERT_EQ(series.size(), wanted.size());
    // Pairs the series by position, so a reader that returned both in another order would fail on
    // their ids.
    for (std::size_t i = 0; i < series.size(); ++i) ExpectSameSerie(wanted[i], series[i]);
}

// Prepares only the component database. The settings tables get their rows from the writing
// dataset inside the test.
class WholeGraphTest : public test::RecordTest {
protected:
    // The directory comes from the base class, which is constructed first, so it can be used in
    // this initializer.
    WholeGraphTest() : m_componentDb(m_dir.WFile("components.db")) {}

    void SetUp() override {
        std::vector<test::ComponentRow> rows;
        for (const SerieRow& row : Series()) {
            for (const FittingRow& f : row.fittings) {
                // One row per fitting, three in all: two for the first serie and one for the
                // second. The name joins the serie name and a suffix, for example "PPR 热熔 S5 管件".
                rows.push_back({f.componentId, f.categoryCode, 1, 0, W(row.name) + L" 管件", L"", {}});
            }
        }
        // Has to name the same file as m_componentDb, because the datasets look in that path for
        // the components.
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("components.db"), rows));
    }

    // Each call opens a new dataset on the same four paths. The writer and the reader share no
    // object, so what the reader returns must have come through the files.
    tesk::OwnerPtr<IDuvoDataset> Dataset() const {
        return Factory().CreateDataset(DataPath(), m_componentDb, m_dir.WFile("combined.db"), m_dir.WFile("files"));
    }

    std::wstring m_componentDb;
};

TEST_F(WholeGraphTest, SystemTypeWithTwoSeriesComesBackFieldByFieldThroughASecondDataset) {
    auto writer = Dataset();
    // Each container learns the files when it collects a table.
    writer->CollectData(false, {TableId_PlumbingPipeSystemType, TableId_PlumbingPipeSizeModule,
                                TableId_PlumbingPipeMEPMaterialSerie, TableId_PlumbingPipeMaterial});
    // The parts go into their own containers first and the system type that refers to them goes in
    // last.
    for (const SerieRow& row : Series()) {
        writer->GetMaterialData()->AddMaterial(Material(row));
        writer->GetSizeModuleData()->AddSizeModule(SizeModule(row));
    }
    // Stored once for both rows, as they share the group. The series added next carry a copy of it
    // with create time 0, and the check near the end shows that this copy must not overwrite the
    // time set here.
    writer->GetMEPMaterialSerieData()->AddSerieGroup(Group(Series()[0], 1695000000000));
    for (const SerieRow& row : Series()) writer->GetMEPMaterialSerieData()->AddSerie(Serie(row));
    writer->GetSystemTypeData()->AddSystemType(SystemType());
    // The expected side is what the writer holds after adding, not a fresh SystemType(). The list
    // holds pointers to the writer's settings, so the writer must stay in scope until the last
    // comparison.
    const auto written = writer->GetSystemTypeData()->GetSystemTypeList();
    ASSERT_EQ(written.size(), 1u);

    auto reader = Dataset();
    // No CollectData call is needed on the reader: the getter with a table id loads that table
    // itself.
    ISystemTypeData* systemTypes = reader->GetSystemTypeData(TableId_PlumbingPipeSystemType);
    ASSERT_TRUE(systemTypes);
    const auto read = systemTypes->GetSystemTypeList();
    ASSERT_EQ(read.size(), 1u);
    ExpectSameSystemType(written[0], read[0]);

    // The parts live in their own tables too.
    const auto series = reader->GetMEPMaterialSerieData(TableId_PlumbingPipeMEPMaterialSerie)->GetSerieList();
    const auto wantedSeries = written[0]->GetSystemMaterialSerieList();
    ASSERT_EQ(series.size(), wantedSeries.size());
    // The serie table must return the series in the same order as the system type lists them, and
    // each again with its full set of parts.
    for (std::size_t i = 0; i < series.size(); ++i) ExpectSameSerie(wantedSeries[i], series[i]);
    // Called without an id, so it lists what the serie getter above has just collected. Moving it
    // before that call would leave it without the plumbing groups.
    const auto groups = reader->GetMEPMaterialSerieData()->GetSerieGroupList();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetCreateTime(), 1695000000000);
    // Each size module was written on its own and again as part of a serie and of the system type.
    // Equal ids must lead to one record each, so two rows give two modules, and likewise two
    // materials below.
    EXPECT_EQ(reader->GetSizeModuleData(TableId_PlumbingPipeSizeModule)->GetSizeList().size(), 2u);
    EXPECT_EQ(reader->GetMaterialData(TableId_PlumbingPipeMaterial)->GetMaterialList().size(), 2u);
    // The same object type under another discipline must stay empty. The getter is expected to
    // return a container with an empty list here, not null.
    EXPECT_TRUE(reader->GetSystemTypeData(TableId_HVACPipeSystemType)->GetSystemTypeList().empty());
}

}  // namespace
