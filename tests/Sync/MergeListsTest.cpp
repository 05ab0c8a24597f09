// The change lists of a merge: cloud ids split into created, removed and
// edited per table and per ConfigTree group, local ids read from the log.
#include <gtest/gtest.h>

#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "MergeTestSupport.h"

namespace {

using namespace duvo;
using IdList = std::vector<std::wstring>;

// Builds change data in memory, or writes entries into a log on disk, and checks which of three id
// lists every id ends up in. The cloud tests wrap rows made by Rows in a table object for the add
// and del sides, so they touch no files. The local test writes through WriteLocalChangeStatus and
// reads back through one session on the log. Two conventions differ between them: the cloud
// functions take created, removed, edited and replace what the lists held, while the local one
// takes created, edited, removed and appends.
web::json::value Rows(const std::string& table, const std::vector<std::string>& ids, const char* group = nullptr) {
    web::json::value object = web::json::value::object();
    web::json::value rows = web::json::value::array();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Indexing one past the end grows a web::json array, and the null element becomes an
        // object on its first key, so rows need no separate setup.
        rows[i]["ID"] = web::json::value::string(ids[i]);
        if (group) rows[i]["groupName"] = web::json::value::string(group);
    }
    object[table] = rows;
    return object;
}

// Rows are paired one to one by id: a pair is an edit, an unpaired add row a creation, an unpaired
// del row a removal. With a added twice and removed once, the single pair makes a edited and the
// second row makes it created as well.
TEST(MergeChangeLists, CloudIdsOfOneTableAreSplitByWhereTheyStand) {
    struct Case {
        const char* label;
        std::vector<std::string> add;
        std::vector<std::string> del;
        IdList created;
        IdList removed;
        IdList edited;
    };
    for (const Case& c : {
             Case{"both sides", {"a", "b", "c"}, {"c", "d"}, {L"a", L"b"}, {L"d"}, {L"c"}},
             Case{"added twice", {"a", "a"}, {"a"}, {L"a"}, {}, {L"a"}},
             Case{"removed twice", {"a"}, {"a", "a"}, {}, {L"a"}, {L"a"}},
             Case{"letter case", {"a"}, {"A"}, {L"a"}, {L"A"}, {}},
             Case{"only removed", {}, {"x", "y"}, {}, {L"x", L"y"}, {}},
         }) {
        SCOPED_TRACE(c.label);
        // Filled beforehand to show that the function clears the lists instead of appending to
        // them.
        IdList created = {L"stale"}, removed = {L"stale"}, edited = {L"stale"};
        EXPECT_TRUE(MepTabulaUtil::GetCloudChangedIdList(Rows("PipeType", c.add), Rows("PipeType", c.del), L"PipeType",
                                                         created, removed, edited));
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(edited, c.edited);
    }
    // A table found on neither side is no failure: the call returns true and leaves the lists
    // empty.
    IdList created, removed, edited;
    EXPECT_TRUE(MepTabulaUtil::GetCloudChangedIdList(Rows("PipeType", {"a"}), Rows("PipeType", {"b"}), L"DuctType",
                                                     created, removed, edited));
    EXPECT_TRUE(created.empty() && removed.empty() && edited.empty());
}

TEST(MergeChangeLists, ConfigTreeIdsGoToTheGroupOfTheirFirstRow) {
    // n1 stands under cableTray on the add side and under electricLinePipe on the del side. The
    // add side decides, so its edit is filed under cableTray and the other group keeps just n3.
    web::json::value add = Rows("ConfigTree", {"n1", "n2"}, "cableTray");
    add["ConfigTree"][2]["ID"] = web::json::value::string("lost");  // no group: dropped
    web::json::value del = Rows("ConfigTree", {"n1", "n3"}, "electricLinePipe");
    ConfigTreeIdMap created, removed, edited;
    ASSERT_TRUE(MepTabulaUtil::GetCloudConfigTreeChangedIdList(add, del, created, removed, edited));
    EXPECT_EQ(created, (ConfigTreeIdMap{{L"cableTray", {L"n2"}}}));
    EXPECT_EQ(removed, (ConfigTreeIdMap{{L"electricLinePipe", {L"n3"}}}));
    EXPECT_EQ(edited, (ConfigTreeIdMap{{L"cableTray", {L"n1"}}}));

    // Unlike the single-table function, this one returns false when ConfigTree is on neither side.
    // It still clears the maps, which hold the results of the call above.
    EXPECT_FALSE(MepTabulaUtil::GetCloudConfigTreeChangedIdList(Rows("PipeType", {"a"}), web::json::value::object(),
                                                                created, removed, edited));
    EXPECT_TRUE(created.empty() && removed.empty() && edited.empty());
}

class MergeLocalListsTest : public test::MergeTest {};

TEST_F(MergeLocalListsTest, LocalIdsOfOneClassTypeAndDisciplineAreAppendedByStatus) {
    struct Entry {
        const char* classCode;
        const wchar_t* id;
        int status;
        int mepType;
        int discipline;
    };
    // The three other- entries each miss the query in one field and have status 1, so a filter
    // that ignored that field would let them into created.
    for (const Entry& e : {Entry{"SYS", L"c1", 1, 1, 2}, Entry{"SYS", L"e1", 2, 1, 2}, Entry{"SYS", L"r1", 3, 1, 2},
                           Entry{"SYS", L"other-type", 1, 2, 2}, Entry{"SYS", L"other-discipline", 1, 1, 1},
                           Entry{"SMS", L"other-class", 1, 1, 2}, Entry{"SYS", L"c2", 1, 1, 2}}) {
        ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), e.classCode, e.id, e.status,
                                                          e.mepType, e.discipline));
    }
    TabulaSession log = MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), false, false);
    ASSERT_TRUE(log);
    // One element stands in the list beforehand, since callers may collect several queries in it;
    // c1 and c2 follow in the order they were written.
    IdList created = {L"before"}, edited, removed;
    ASSERT_TRUE(MepTabulaUtil::GetLocalChangedIdList(log.get(), 1, 2, "SYS", created, edited, removed));
    EXPECT_EQ(created, (IdList{L"before", L"c1", L"c2"}));
    EXPECT_EQ(edited, (IdList{L"e1"}));
    EXPECT_EQ(removed, (IdList{L"r1"}));

    // One list serves as all three outputs, because a refused call must write to none of them.
    // Discipline 0 and a null session are refused with a logged message each.
    IdList untouched = {L"kept"};
    EXPECT_FALSE(MepTabulaUtil::GetLocalChangedIdList(log.get(), 1, 0, "SYS", untouched, untouched, untouched));
    EXPECT_FALSE(MepTabulaUtil::GetLocalChangedIdList(nullptr, 1, 2, "SYS", untouched, untouched, untouched));
    EXPECT_EQ(untouched, (IdList{L"kept"}));
    EXPECT_TRUE(m_recorders.AnyContains(L"disicplineType 非法"));
    EXPECT_TRUE(m_recorders.AnyContains(L"tb_statusTabula 为空"));
}

}  // namespace
