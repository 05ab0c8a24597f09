/*
 * Tests what the design-data containers inherit from their common base: walking a category tree
 * down to its end categories, and adding, deleting and reading insulation series, sizing methods,
 * balancing methods and materials. Adds and deletes work on the file the container is bound to,
 * while reads take a path as an argument, so several tests bind one file and read another. The
 * tests run against files in a per-test folder. Category data and collaboration settings are
 * reached through static functions, so the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoDataset_DesignData.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoDataSetFactory.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;
using Codes = std::vector<std::wstring>;

// The category walk is for the containers; a test reaches it through a subclass.
class CategoryWalker : public DuvoBaseDesignData {
public:
    using DuvoBaseDesignData::getEndCategoryList;
};

// A category whose children are plain pointers it does not own. That lets a test build trees with
// null children and cycles, which owning pointers would not allow; the nodes must outlive the
// walk.
class FakeCategory : public IDuvoCategoryInfo {
public:
    explicit FakeCategory(std::wstring code) : m_code(std::move(code)) {}
    // Children are kept in a map by key, so they come back in key order, and a second child under
    // the same key replaces the first.
    void AddChild(const std::wstring& key, const IDuvoCategoryInfo* child) { m_children[key] = child; }

    MEPDisciplineId GetDisciplineId() const override { return MEPDiscipline_Plumbing; }
    std::wstring GetParentStandardCode() const override { return {}; }
    std::map<std::wstring, const IDuvoCategoryInfo*> GetChildCategories() const override { return m_children; }
    std::wstring GetStandardCode() const override { return m_code; }
    std::wstring GetEnglishName() const override { return m_code; }
    std::wstring GetName() const override { return m_code; }

private:
    std::wstring m_code;
    std::map<std::wstring, const IDuvoCategoryInfo*> m_children;
};

// Reduces a result to its codes so that it can be compared with a literal list in order. Each
// entry is dereferenced, so the list must hold no null.
Codes CodesOf(const std::vector<const IDuvoCategoryInfo*>& categories) {
    Codes codes;
    for (const auto* category : categories) codes.push_back(category->GetStandardCode());
    return codes;
}

// Sets nothing but the code. The reads below filter by plumbing and pipe and still find the
// series, so they rely on the values a new series starts with.
DataSetInsulationSerie Serie(const std::wstring& code) {
    DataSetInsulationSerie serie;
    serie.SetCode(code);
    return serie;
}

DataSetSizingMethod Sizing(const std::wstring& code) {
    DataSetSizingMethod method;
    method.SetCode(code);
    return method;
}

// Unlike the two helpers above, this one identifies the method by name and not by code.
DataSetBalancingMethod Balancing(const std::wstring& name) {
    DataSetBalancingMethod method;
    method.SetName(name);
    return method;
}

class BaseDesignDataTest : public test::RecordTest {
protected:
    // Runs after every test, also one stopped by a failed ASSERT, so that neither a loaded
    // category file nor a configured server reaches the next test. Most tests set up neither, so
    // both calls have to work with nothing to undo.
    void TearDown() override {
        DuvoCategoryInfoUtilsHandler::Reset();
        CollaborationProjectSettingForPS::Unconfigure();
    }

    // A container on the settings file, as after its first collection.
    static void Bind(DuvoBaseDesignData& data, const std::wstring& dataPath) { data.RebindPaths(dataPath, L""); }
};

TEST_F(BaseDesignDataTest, EndCategoriesOfTheHostTreeAreItsLeavesDepthFirst) {
    const std::filesystem::path file = m_dir.File("categories.txt");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before Load opens it. P1B is written before P1A, and P1A2 before P1A1, so
    // that an answer in file order would differ from the expected one.
    std::ofstream(file) << "discipline|2|Plumbing|给排水\n"
                           "category|P1|2||管件|Pipe Fittings\n"
                           "category|P1B|2|P1|三通|Tee\n"
                           "category|P1A|2|P1|弯头|Elbow\n"
                           "category|P1A2|2|P1A|90度弯头|90 Elbow\n"
                           "category|P1A1|2|P1A|45度弯头|45 Elbow\n"
                           "category|P2|2||阀门|Valve\n";
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(file.wstring()));
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    ASSERT_NE(utils, nullptr);

    // A category without children is its own end category, as P2 shows. For P1 the walk enters P1A
    // first and yields P1A1 and P1A2, then yields P1B; the inner nodes P1 and P1A do not appear.
    const struct {
        const wchar_t* code;
        Codes leaves;
    } cases[] = {
        {L"P2", {L"P2"}},
        {L"P1A", {L"P1A1", L"P1A2"}},
        {L"P1", {L"P1A1", L"P1A2", L"P1B"}},
    };
    CategoryWalker walker;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        tesk::OwnerPtr<IDuvoCategoryInfo> category;
        ASSERT_TRUE(utils->FindCategoryByCode(c.code, category));
        EXPECT_EQ(CodesOf(walker.getEndCategoryList(category.get())), c.leaves);
    }
    // A null start gives an empty list.
    EXPECT_TRUE(walker.getEndCategoryList(nullptr).empty());
}

TEST_F(BaseDesignDataTest, EndCategoriesSkipNullChildrenAndEndOnCycles) {
    // onlyNull: children that are all null.  a -> b -> {a, c}: a cycle with a leaf.
    // self -> self.  x -> y -> x2, where x2 is another object with x's code.
    FakeCategory onlyNull(L"N"), a(L"A"), b(L"B"), c(L"C"), self(L"S"), x(L"X"), y(L"Y"), x2(L"X");
    // Two null children make the node a parent without any real child. It must not be taken for a
    // leaf, so its expected list is empty and does not contain "N".
    onlyNull.AddChild(L"1", nullptr);
    onlyNull.AddChild(L"2", nullptr);
    a.AddChild(L"B", &b);
    b.AddChild(L"A", &a);
    b.AddChild(L"C", &c);
    b.AddChild(L"D", nullptr);
    self.AddChild(L"S", &self);
    x.AddChild(L"Y", &y);
    y.AddChild(L"X", &x2);
    x2.AddChild(L"Y", &y);

    // From a the walk reaches b, whose children are A, C and a null. A is already on the way down
    // and is dropped, the null is skipped, and C remains. In the x case no node is childless, so
    // the list stays empty once the walk recognises code X again on x2, a different object.
    const struct {
        const char* name;
        const IDuvoCategoryInfo* category;
        Codes leaves;
    } cases[] = {
        {"only null children", &onlyNull, {}},
        {"cycle through a parent", &a, {L"C"}},
        {"own child", &self, {}},
        {"cycle by code", &x, {}},
    };
    CategoryWalker walker;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(CodesOf(walker.getEndCategoryList(k.category)), k.leaves);
    }
    // The message contains the word for "cycle". A cycle has to leave a trace in the log and not
    // just end quietly.
    EXPECT_TRUE(m_recorders.AnyContains(L"循环"));
}

TEST_F(BaseDesignDataTest, AddsAndDeletesBeforeAnyCollectionAnswerFalseAndCreateNoFile) {
    // Left unbound on purpose: there is no settings file for the calls below to work on.
    MaterialData data;
    EXPECT_FALSE(data.AddInsulationSerie(Serie(L"i")));
    EXPECT_FALSE(data.AddSizingMethod(Sizing(L"s")));
    EXPECT_FALSE(data.AddBalancingMethod(Balancing(L"b")));
    EXPECT_FALSE(data.DeleteInsulationSeries({Serie(L"i")}));
    EXPECT_FALSE(data.DeleteSizingMethods({Sizing(L"s")}));
    EXPECT_FALSE(data.DeleteBalancingMethods({Balancing(L"b")}));
    // Looks at the whole folder instead of one path, so a status file or any other side product
    // would fail the test as well.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(BaseDesignDataTest, ReadsTakeTheirPathWhateverFileTheContainerIsOn) {
    // The writer and the reader are different container types, which shows that these operations
    // do not depend on the kind of container.
    SizeModuleData writer;
    Bind(writer, DataPath());
    const DataSetInsulationSerie serie = Serie(L"i");
    ASSERT_TRUE(writer.AddInsulationSerie(serie));
    ASSERT_TRUE(writer.AddSizingMethod(Sizing(L"s")));
    ASSERT_TRUE(writer.AddBalancingMethod(Balancing(L"b")));

    SystemTypeData reader;
    // Bound to a file that this test never writes. If a read used the bound path instead of its
    // argument, it would find nothing.
    Bind(reader, m_dir.WFile("other.zset"));
    std::vector<DataSetInsulationSerie> series;
    ASSERT_TRUE(reader.ReadInsulationSeries(DataPath(), MEPDiscipline_Plumbing, InsulationSerieType_Pipe, series));
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].GetId(), serie.GetId());
    std::vector<DataSetSizingMethod> sizings;
    EXPECT_TRUE(reader.ReadSizingMethods(DataPath(), SizingMethodType_Pipe, sizings));
    EXPECT_EQ(sizings.size(), 1u);
    std::vector<DataSetBalancingMethod> balancings;
    EXPECT_TRUE(reader.ReadBalancingMethods(DataPath(), MEPDiscipline_Plumbing, balancings));
    EXPECT_EQ(balancings.size(), 1u);

    // The container's own file holds nothing of it.
    EXPECT_FALSE(reader.ReadInsulationSeries(reader.BoundDatasetFilePath(), MEPDiscipline_Plumbing,
                                             InsulationSerieType_Pipe, series));
}

TEST_F(BaseDesignDataTest, LocalSettingsAreNeverLoggedNorSent) {
    test::LoopbackHttpServer server;
    // The cloud is fully configured here, so that a request could really be sent. Without this, a
    // request count of zero would prove nothing.
    CollaborationProjectSettingForPS::Configure({server.WideBaseUrl(), 5, L"proj-1", L"ds-1"});

    ConnectorData data;
    Bind(data, DataPath());
    const DataSetInsulationSerie serie = Serie(L"i");
    const DataSetSizingMethod sizing = Sizing(L"s");
    const DataSetBalancingMethod balancing = Balancing(L"b");
    ASSERT_TRUE(data.AddInsulationSerie(serie));
    ASSERT_TRUE(data.AddSizingMethod(sizing));
    ASSERT_TRUE(data.AddBalancingMethod(balancing));
    EXPECT_TRUE(data.DeleteInsulationSeries({serie}));
    EXPECT_TRUE(data.DeleteSizingMethods({sizing}));
    EXPECT_TRUE(data.DeleteBalancingMethods({balancing}));

    std::vector<DataSetInsulationSerie> series;
    // Everything added was deleted again, and a read that finds no entry answers false, not true
    // with an empty list.
    EXPECT_FALSE(data.ReadInsulationSeries(DataPath(), MEPDiscipline_Plumbing, InsulationSerieType_Pipe, series));
    std::vector<DataSetSizingMethod> sizings;
    EXPECT_FALSE(data.ReadSizingMethods(DataPath(), SizingMethodType_Pipe, sizings));
    std::vector<DataSetBalancingMethod> balancings;
    EXPECT_FALSE(data.ReadBalancingMethods(DataPath(), MEPDiscipline_Plumbing, balancings));

    // No status file means that none of the six changes was recorded as a local change waiting for
    // upload.
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(BaseDesignDataTest, MaterialsAreReadByPath) {
    auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
    // SetName takes a non-const reference, so the text needs a named variable; a literal would not
    // compile.
    std::wstring name = L"PPR";
    material->SetName(name);
    // The list read below filters by object type and discipline, so both must be set for the
    // material to be found.
    material->SetMEPType(MEPObjectType_Pipe);
    material->SetDisciplineId(MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), material.get()));

    // Never bound to a file: both reads work from the path they are given.
    MaterialData data;
    tesk::OwnerPtr<IProjectSettingMaterial> single;
    ASSERT_TRUE(data.ReadSingleMaterial(DataPath(), material->GetId(), single));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetId(), material->GetId());

    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials;
    ASSERT_TRUE(data.ReadMaterialList(DataPath(), MEPObjectType_Pipe, MEPDiscipline_Plumbing, materials));
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->GetName(), L"PPR");
}

}  // namespace
