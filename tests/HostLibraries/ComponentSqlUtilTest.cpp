/*
 * Checks how DuvoComponentSqlUtil reads components by category, version and property, and how it
 * renames their ids. The fixture writes six components into c.db and builds a small category tree
 * in memory; the rows carry just a category code, so which rows count as children is decided by
 * the category object passed in. Queries are compared by id and order, and renames are verified by
 * reading the rows again. Bad input, such as a null category, a cyclic tree or an unusable file,
 * must end in a defined result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoComponentSqlUtil.h"
#include "Recorders.h"
#include "TempDir.h"

using namespace duvo;

namespace {

using Handles = std::vector<DuvoComponentSqlUtil::ComponentHandle>;

// A category whose children a test wires up freely, cycles included.
class FakeCategory final : public IDuvoCategoryInfo {
public:
    explicit FakeCategory(std::wstring code) : m_code(std::move(code)) {}
    // Keeps the address of the child, not a copy, which is what makes cycles possible. The child
    // therefore has to outlive every walk over this category. Children are keyed by code, so a
    // second child with the same code replaces the first.
    void AddChild(const FakeCategory& child) { m_children[child.m_code] = &child; }

    // This and the other constant answers are fillers: the tests tell categories apart by code and
    // children.
    MEPDisciplineId GetDisciplineId() const override { return MEPDiscipline_Plumbing; }
    std::wstring GetParentStandardCode() const override { return L""; }
    std::map<std::wstring, const IDuvoCategoryInfo*> GetChildCategories() const override { return m_children; }
    std::wstring GetStandardCode() const override { return m_code; }
    std::wstring GetEnglishName() const override { return L""; }
    std::wstring GetName() const override { return L""; }

private:
    std::wstring m_code;
    std::map<std::wstring, const IDuvoCategoryInfo*> m_children;
};

// Keeps the order of the handles, so comparing the result also checks the read order.
std::vector<std::wstring> Ids(const Handles& components) {
    std::vector<std::wstring> ids;
    for (const auto& c : components) ids.push_back(c->GetId());
    return ids;
}

// Casting to a reference throws std::bad_cast if the handle holds another type, so a wrong type
// cannot pass unnoticed. The result refers to the object in the handle and must not be used after
// that is gone.
const DuvoProjectSettingComponent& AsStored(const DuvoComponentSqlUtil::ComponentHandle& handle) {
    return dynamic_cast<const DuvoProjectSettingComponent&>(*handle);
}

class ComponentDb : public ::testing::Test {
protected:
    // Builds the tree FIT, ELB, ELB45 from top to bottom and leaves VALVE outside it. The row
    // values are id, category code, version, published id, name, type id and properties. E1, E2
    // and E3 are versions 1, 2 and 3 of the published component 2001.
    void SetUp() override {
        m_elbows.AddChild(m_elbows45);
        m_fittings.AddChild(m_elbows);
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("c.db"),
                                           {
                                               {L"F1", L"FIT", 1, 1001, L"管件1", L"T1", {{L"材质", L"PVC"}}},
                                               {L"E1", L"ELB", 1, 2001, L"弯头", L"T2", {{L"材质", L"PVC"}}},
                                               {L"E2", L"ELB", 2, 2001, L"弯头", L"T2", {{L"材质", L"钢"}}},
                                               {L"E3", L"ELB", 3, 2001, L"弯头", L"T3", {}},
                                               {L"G1", L"ELB45", 1, 3001, L"45度弯头", L"T4", {}},
                                               {L"V1", L"VALVE", 1, 4001, L"阀门", L"T5", {}},
                                           }));
    }

    test::TempDir m_dir;
    std::wstring m_db = m_dir.WFile("c.db");
    test::RecordingScope m_rec;
    FakeCategory m_fittings{L"FIT"};
    FakeCategory m_elbows{L"ELB"};
    FakeCategory m_elbows45{L"ELB45"};
    FakeCategory m_valves{L"VALVE"};
};

}  // namespace

TEST_F(ComponentDb, ReadOneComponentGivesTheAskedVersionsOfOnePublishedComponent) {
    // An empty version list asks for all versions. The result is keyed by version, so at(2) is E2.
    auto all = DuvoComponentSqlUtil::ReadOneComponent(m_db, &m_elbows, 2001, {});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at(2)->GetId(), L"E2");
    const DuvoProjectSettingComponent& stored = AsStored(all.at(1));
    EXPECT_EQ(stored.GetCategoryCode(), L"ELB");
    EXPECT_EQ(stored.GetVersion(), 1);
    EXPECT_EQ(stored.GetPublicComponentId(), 2001);
    EXPECT_EQ(stored.GetName(), L"弯头");
    EXPECT_EQ(stored.GetTypeId(), L"T2");
    EXPECT_EQ(stored.GetProperties().at(L"材质"), L"PVC");

    // Version 7 is not stored and is simply left out of the result.
    auto some = DuvoComponentSqlUtil::ReadOneComponent(m_db, &m_elbows, 2001, {3, 7});
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some.at(3)->GetId(), L"E3");

    // Found below the category, not beside it.
    EXPECT_EQ(DuvoComponentSqlUtil::ReadOneComponent(m_db, &m_fittings, 3001, {}).size(), 1u);
    EXPECT_TRUE(DuvoComponentSqlUtil::ReadOneComponent(m_db, &m_valves, 2001, {}).empty());
    EXPECT_TRUE(DuvoComponentSqlUtil::ReadOneComponent(m_db, nullptr, 2001, {}).empty());
    // The whole warning list is compared, so the null category must warn exactly once and the
    // empty result for the valves must not warn at all.
    EXPECT_EQ(m_rec.WarningMessages(), std::vector<std::wstring>{L"pCategory为空"});
}

TEST_F(ComponentDb, ReadComponentListFillsOneEntryPerCategory) {
    std::map<std::wstring, Handles> byCode;
    // An entry that is already in the map is kept, and what is read goes behind it: kept, then F1.
    byCode[L"FIT"].push_back(tesk::MakeOwner<DuvoProjectSettingComponent>(L"kept", L"FIT"));
    // The null pointer is skipped without failing the call, which leaves three entries for four
    // pointers. Without children, FIT gets F1 but neither the elbows nor G1.
    ASSERT_TRUE(
        DuvoComponentSqlUtil::ReadComponentList(m_db, {&m_fittings, nullptr, &m_valves, &m_elbows45}, byCode, false));
    ASSERT_EQ(byCode.size(), 3u);
    EXPECT_EQ(Ids(byCode.at(L"FIT")), (std::vector<std::wstring>{L"kept", L"F1"}));
    EXPECT_EQ(Ids(byCode.at(L"VALVE")), std::vector<std::wstring>{L"V1"});
    EXPECT_EQ(Ids(byCode.at(L"ELB45")), std::vector<std::wstring>{L"G1"});

    std::map<std::wstring, Handles> withChildren;
    // With children, the components of ELB and ELB45 are filed under the code that was asked for,
    // here FIT.
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentList(m_db, {&m_fittings}, withChildren, true));
    EXPECT_EQ(Ids(withChildren.at(L"FIT")), (std::vector<std::wstring>{L"F1", L"E1", L"E2", L"E3", L"G1"}));

    std::map<std::wstring, Handles> none;
    // A category without components still gets an entry; at() would throw if it were missing.
    FakeCategory empty(L"NONE");
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentList(m_db, {&empty}, none, true));
    EXPECT_TRUE(none.at(L"NONE").empty());
}

TEST_F(ComponentDb, CopiesOutliveTheReadList) {
    DuvoComponentSqlUtil::ComponentHandle copy;
    {
        Handles list;
        ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &m_valves, {}, list, true));
        ASSERT_EQ(list.size(), 1u);
        // The list and its handles are destroyed at the end of this block, so the clone has to own
        // its data. It must also keep the concrete type, or AsStored would throw below.
        copy = list[0]->Clone();
    }
    EXPECT_EQ(copy->GetId(), L"V1");
    EXPECT_EQ(AsStored(copy).GetPublicComponentId(), 4001);
}

TEST_F(ComponentDb, ConditionsMatchPropertiesExactlyAsBoundTexts) {
    const std::wstring quote = L"O'Brien \"x\"";
    const std::wstring injection = L"x' OR '1'='1";
    const std::wstring drop = L"'); DROP TABLE Component; --";
    // Writing to c.db again adds to the rows of SetUp: V1 is still found at the end of this test.
    ASSERT_TRUE(test::WriteComponentDb(m_dir.File("c.db"),
                                       {
                                           {L"Q1", L"ODD", 1, 0, L"", L"", {{L"名称", quote}, {L"it's", L"a%_b"}}},
                                           {L"Q2", L"ODD", 1, 0, L"", L"", {{L"名称", injection}, {L"it's", L"aXYb"}}},
                                           {L"Q3", L"ODD", 1, 0, L"", L"", {{L"名称", drop}}},
                                       }));
    FakeCategory odd(L"ODD");
    struct Case {
        const char* what;
        DuvoComponentSqlUtil::TextMap conditions;
        std::vector<std::wstring> expected;
    };
    // Q2 holds aXYb, which the pattern a%_b would match if % and _ worked as wildcards, so finding
    // Q1 alone proves a literal comparison. In the case with two conditions, Q1 meets the first
    // and Q2 the second; joining them with "or" would return both, while the expected result is
    // empty.
    const Case cases[] = {
        {"no condition", {}, {L"Q1", L"Q2", L"Q3"}},
        {"quotes in the value", {{L"名称", quote}}, {L"Q1"}},
        {"injection is a plain text", {{L"名称", injection}}, {L"Q2"}},
        {"always-true text matches nothing", {{L"名称", L"' OR '1'='1"}}, {}},
        {"statement text is a plain text", {{L"名称", drop}}, {L"Q3"}},
        {"quote in the key, LIKE signs literal", {{L"it's", L"a%_b"}}, {L"Q1"}},
        {"all conditions must hold", {{L"名称", quote}, {L"it's", L"aXYb"}}, {}},
        {"unknown property", {{L"' OR 1=1 --", L""}}, {}},
    };
    for (const Case& c : cases) {
        Handles found;
        // Finding nothing is a success, so the return value and the ids are checked separately.
        EXPECT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &odd, c.conditions, found, false))
            << c.what;
        EXPECT_EQ(Ids(found), c.expected) << c.what;
    }
    // The statement text did not run.
    Handles valves;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &m_valves, {}, valves, false));
    EXPECT_EQ(Ids(valves), std::vector<std::wstring>{L"V1"});
}

TEST_F(ComponentDb, CyclicChildCategoriesAreWalkedOnce) {
    // The cycle runs from ELB to FIT and back, and ELB is also its own child. A walk that does not
    // remember visited categories would not end. F1 comes before E1 although the walk starts at
    // ELB, which matches the order in which the rows were written.
    FakeCategory a(L"ELB");
    FakeCategory b(L"FIT");
    a.AddChild(b);
    b.AddChild(a);
    a.AddChild(a);
    Handles found;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &a, {{L"材质", L"PVC"}}, found, true));
    EXPECT_EQ(Ids(found), (std::vector<std::wstring>{L"F1", L"E1"}));
}

TEST_F(ComponentDb, UnusableDatabasesFailCleanly) {
    // Covers four ways to be unusable: no file, a file with plain text, a file of zero bytes and a
    // directory. Each temporary stream is closed at the end of its statement, so the files are
    // complete before the calls.
    std::ofstream(m_dir.File("text.db")) << "not a database, just text\n";
    std::ofstream(m_dir.File("empty.db"));
    std::filesystem::create_directory(m_dir.File("folder.db"));
    for (const char* name : {"missing.db", "text.db", "empty.db", "folder.db"}) {
        const std::wstring path = m_dir.WFile(name);
        Handles list;
        std::map<std::wstring, Handles> byCode;
        EXPECT_FALSE(DuvoComponentSqlUtil::ReadComponentListWithCondition(path, &m_valves, {}, list, true)) << name;
        EXPECT_FALSE(DuvoComponentSqlUtil::ReadComponentList(path, {&m_valves}, byCode, true)) << name;
        // This call has no success flag, so a failure shows as an empty result.
        EXPECT_TRUE(DuvoComponentSqlUtil::ReadOneComponent(path, &m_valves, 4001, {}).empty()) << name;
        EXPECT_FALSE(DuvoComponentSqlUtil::UpdateAllComponentId(path, {{L"V1", L"V9"}}, {})) << name;
        EXPECT_TRUE(list.empty()) << name;
    }
    // Neither the reads nor the update may create the file they did not find.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.db")));
    Handles list;
    EXPECT_FALSE(DuvoComponentSqlUtil::ReadComponentListWithCondition(L"", &m_valves, {}, list, true));
    EXPECT_FALSE(m_rec.Warnings().empty());
}

TEST_F(ComponentDb, UpdateAllComponentIdRenamesIdsAndTypeIds) {
    // E1 and E2 swap ids, which would clash if the rows were renamed one after the other. The
    // empty new id for G1 is ignored, and NOPE matches no row without making the call fail.
    ASSERT_TRUE(DuvoComponentSqlUtil::UpdateAllComponentId(
        m_db, {{L"E1", L"E2"}, {L"E2", L"E1"}, {L"V1", L"V9"}, {L"G1", L""}, {L"NOPE", L"N1"}},
        {{L"T2", L"T20"}, {L"T5", L"T2"}}));

    Handles elbows;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &m_elbows, {}, elbows, true));
    // The rows keep their places: the first one was E1 and now reads E2, and G1 still has its old
    // id.
    ASSERT_EQ(Ids(elbows), (std::vector<std::wstring>{L"E2", L"E1", L"E3", L"G1"}));
    // Swapped ids keep their own rows and properties.
    EXPECT_EQ(AsStored(elbows[0]).GetVersion(), 1);
    EXPECT_EQ(AsStored(elbows[0]).GetProperties().at(L"材质"), L"PVC");
    EXPECT_EQ(AsStored(elbows[1]).GetProperties().at(L"材质"), L"钢");
    EXPECT_EQ(AsStored(elbows[0]).GetTypeId(), L"T20");
    EXPECT_EQ(AsStored(elbows[2]).GetTypeId(), L"T3");

    Handles valves;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &m_valves, {}, valves, true));
    ASSERT_EQ(Ids(valves), std::vector<std::wstring>{L"V9"});
    // V1 had T5, which becomes T2. It must not go on to T20 through the other entry, so each old
    // value is replaced once.
    EXPECT_EQ(AsStored(valves[0]).GetTypeId(), L"T2");
}

TEST_F(ComponentDb, UpdateAllComponentIdChangesNothingOnAClash) {
    // F1 belongs to a row that is not renamed itself, so this is a real clash, unlike a swap. The
    // type rename from T1 to X would be valid on its own, and F1 still having T1 shows that it was
    // not kept either.
    EXPECT_FALSE(DuvoComponentSqlUtil::UpdateAllComponentId(m_db, {{L"V1", L"V9"}, {L"E1", L"F1"}}, {{L"T1", L"X"}}));
    Handles all;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadComponentListWithCondition(m_db, &m_fittings, {}, all, true));
    EXPECT_EQ(Ids(all), (std::vector<std::wstring>{L"F1", L"E1", L"E2", L"E3", L"G1"}));
    EXPECT_EQ(AsStored(all[0]).GetTypeId(), L"T1");
    // With nothing to rename the call succeeds.
    EXPECT_TRUE(DuvoComponentSqlUtil::UpdateAllComponentId(m_db, {}, {}));
}
