/*
 * Tests the category data behind a process-wide handler: a text file of disciplines and categories
 * is loaded, and the utilities object taken from the handler answers lookups and lists. Most tests
 * write a small tree to a temporary folder, load it and compare codes, names and order; two use
 * the shipped data. Because the loaded data is shared by the whole process, the fixture resets the
 * handler after each test. Faulty input is covered at two levels: a file with nothing usable gives
 * no utilities at all, while single bad entries are dropped with a warning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DuvoCategoryInfoUtilsHandler.h"
#include "Recorders.h"
#include "TempDir.h"
#include "tesk/StringUtil.h"

using namespace duvo;

namespace {

using CategoryHandle = tesk::OwnerPtr<IDuvoCategoryInfo>;

// Goes through UTF-8, so a path with non-ASCII characters survives the change to wide text.
std::wstring Wide(const std::filesystem::path& path) {
    return tesk::StringUtil::FromUtf8(path.string());
}

// The unnamed stream is closed at the end of its statement, so the content is on disk before the
// path is handed to the loader. Binary mode keeps the line ends as the test wrote them.
std::wstring WriteFile(const test::TempDir& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name), std::ios::binary) << text;
    return dir.WFile(name);
}

// Walks the map in key order but takes each code from the category itself, so one comparison
// checks both the order and the entries.
std::vector<std::wstring> Codes(const std::map<std::wstring, const IDuvoCategoryInfo*>& categories) {
    std::vector<std::wstring> codes;
    for (const auto& entry : categories) codes.push_back(entry.second->GetStandardCode());
    return codes;
}

// Gives an empty handle both when no data is loaded and when the code is unknown; callers that
// dereference the result must know the code exists.
CategoryHandle Find(const std::wstring& code) {
    CategoryHandle category;
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (utils) utils->FindCategoryByCode(code, category);
    return category;
}

class CategoryData : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the handler lets go of this test's data while the
    // folder and the recorder still exist.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    test::TempDir m_dir;
    test::RecordingScope m_rec;
};

// A discipline line holds id, key and name; a category line holds code, discipline id, parent
// code, name and English name. P1B stands before P1A to show that children are sorted by code
// rather than kept in file order, and one line ends in \r\n to show that both line ends are read.
const char* const kSmallTree =
    "# test tree\n"
    "discipline|2|Plumbing|给排水\r\n"
    "discipline|3|Electrical|电气\n"
    "category|P1|2||管件|Pipe Fittings\n"
    "category|P1B|2|P1|三通|Tee\n"
    "category|P1A|2|P1|弯头|Elbow\n"
    "category|P1A1|2|P1A|45度弯头|45 Elbow\n"
    "category|P2|2||阀门|Valve\n"
    "category|E1|3||桥架配件|Cable Tray Fittings\n";

}  // namespace

TEST_F(CategoryData, ShippedFileHoldsThreeDisciplinesAndTheCombinationCategories) {
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(Wide(test::SourcePath("data/categories.txt"))));
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    ASSERT_NE(utils, nullptr);

    std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>> disciplines;
    ASSERT_TRUE(utils->ReadDisciplineList(disciplines));
    ASSERT_EQ(disciplines.size(), 3u);
    EXPECT_EQ(disciplines.at(L"HVAC")->GetDisciplineId(), MEPDiscipline_HVAC);
    EXPECT_EQ(disciplines.at(L"Plumbing")->GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(disciplines.at(L"Electrical")->GetDisciplineId(), MEPDiscipline_Electrical);
    for (const auto& entry : disciplines) EXPECT_FALSE(entry.second->GetTopCategories().empty()) << entry.first;

    for (const wchar_t* code : {L"16353515", L"16302510", L"16352020", L"16352030"}) {
        EXPECT_TRUE(utils->HasCategory(code)) << code;
    }
    CategoryHandle valve = Find(L"16301512");
    ASSERT_TRUE(valve);
    EXPECT_EQ(valve->GetName(), L"蝶阀");
    EXPECT_EQ(valve->GetParentStandardCode(), L"16301510");
    // The shipped file must load without a single dropped entry.
    EXPECT_TRUE(m_rec.Warnings().empty());
}

TEST_F(CategoryData, DefaultFileComesFromTheEnvironmentOrBesideTheLibrary) {
    const std::wstring ownFile = WriteFile(m_dir, "own.txt", kSmallTree);
    ::setenv("DUVO_CATEGORY_DATA", tesk::StringUtil::ToUtf8(ownFile).c_str(), 1);
    // Get loads the default file only when nothing is loaded, so the handler has to be emptied
    // first. The variable must stay set until Get has run.
    DuvoCategoryInfoUtilsHandler::Reset();
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    ::unsetenv("DUVO_CATEGORY_DATA");
    ASSERT_NE(utils, nullptr);
    EXPECT_EQ(utils->GetDataFilePath(), ownFile);

    // Without this second reset Get would still return the data of own.txt.
    DuvoCategoryInfoUtilsHandler::Reset();
    const std::filesystem::path beside = std::filesystem::path(DUVO_BINARY_DIR) / "bin" / "data" / "categories.txt";
    EXPECT_EQ(std::filesystem::path(tesk::StringUtil::ToUtf8(DuvoCategoryInfoUtilsHandler::DefaultDataPath())), beside);
    utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    ASSERT_NE(utils, nullptr);
    EXPECT_TRUE(utils->HasCategory(L"16301000"));
}

TEST_F(CategoryData, LooksUpByCodeWithTextsAndOrderedChildren) {
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(WriteFile(m_dir, "c.txt", kSmallTree)));
    CategoryHandle fittings = Find(L"P1");
    ASSERT_TRUE(fittings);
    EXPECT_EQ(fittings->GetStandardCode(), L"P1");
    EXPECT_EQ(fittings->GetName(), L"管件");
    EXPECT_EQ(fittings->GetEnglishName(), L"Pipe Fittings");
    EXPECT_EQ(fittings->GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(fittings->GetParentStandardCode(), L"");
    // P1A1 must not appear here: the map holds direct children only.
    EXPECT_EQ(Codes(fittings->GetChildCategories()), (std::vector<std::wstring>{L"P1A", L"P1B"}));
    const IDuvoCategoryInfo* elbow = fittings->GetChildCategories().at(L"P1A");
    EXPECT_EQ(Codes(elbow->GetChildCategories()), std::vector<std::wstring>{L"P1A1"});
    EXPECT_TRUE(elbow->GetChildCategories().at(L"P1A1")->GetChildCategories().empty());

    // A miss empties the caller's handle.
    CategoryHandle miss = Find(L"P1");
    ASSERT_TRUE(miss);
    // Codes are case-sensitive: P1 exists, p1 does not. The handle is filled beforehand so that
    // the check below can tell an emptied handle from an untouched one.
    EXPECT_FALSE(DuvoCategoryInfoUtilsHandler::Get().GetUtils()->FindCategoryByCode(L"p1", miss));
    EXPECT_FALSE(miss);
}

TEST_F(CategoryData, ListsDisciplinesAndCategoriesParentFirst) {
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(WriteFile(m_dir, "c.txt", kSmallTree)));
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();

    std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>> disciplines;
    // A leftover entry: the read must replace the map's content, not add to it, or the size below
    // would be 3.
    disciplines[L"stale"] = nullptr;
    ASSERT_TRUE(utils->ReadDisciplineList(disciplines));
    ASSERT_EQ(disciplines.size(), 2u);
    EXPECT_EQ(disciplines.at(L"Plumbing")->GetName(), L"给排水");
    EXPECT_EQ(Codes(disciplines.at(L"Plumbing")->GetTopCategories()), (std::vector<std::wstring>{L"P1", L"P2"}));

    std::vector<CategoryHandle> all;
    ASSERT_TRUE(utils->ReadCategoryList(MEPDiscipline_Plumbing, all));
    std::vector<std::wstring> order;
    for (const auto& c : all) order.push_back(c->GetStandardCode());
    // Each category is followed by its whole subtree before its next sibling: P1A1 comes directly
    // after P1A and before P1B.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"P1", L"P1A", L"P1A1", L"P1B", L"P2"}));

    tesk::OwnerPtr<IDuvoDisciplineInfo> hvac;
    EXPECT_FALSE(utils->FindDiscipline(MEPDiscipline_HVAC, hvac));
    EXPECT_FALSE(utils->ReadCategoryList(MEPDiscipline_HVAC, all));
    // The failed read leaves the list as it was, with the five Plumbing categories. This differs
    // from FindCategoryByCode, which empties its handle on a miss.
    EXPECT_EQ(all.size(), 5u);
}

TEST_F(CategoryData, HandedOutCategoriesOutliveAReload) {
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(WriteFile(m_dir, "c.txt", kSmallTree)));
    CategoryHandle fittings = Find(L"P1");
    ASSERT_TRUE(fittings);
    // The handler drops its data while `fittings` is still held.
    DuvoCategoryInfoUtilsHandler::Reset();
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(WriteFile(m_dir, "other.txt", "discipline|1|HVAC|暖通\n")));
    EXPECT_FALSE(Find(L"P1"));
    // Children are handed out as plain pointers, so holding the parent must be enough to keep them
    // alive after the reload.
    EXPECT_EQ(fittings->GetChildCategories().at(L"P1B")->GetName(), L"三通");
}

TEST_F(CategoryData, UnusableFilesGiveNoUtilities) {
    struct Case {
        const char* name;
        std::string content;
        bool write;
    };
    // The binary text needs its explicit length because its first byte is NUL, which would
    // otherwise end the string at once. The last two files are readable text but yield no usable
    // discipline: one has none, the other has an id that isn't a number and an empty key.
    const Case cases[] = {
        {"missing.txt", "", false},
        {"empty.txt", "", true},
        {"binary.txt", std::string("\x00\xff\xfe|||\x01\n\x89PNG", 11), true},
        {"categories-only.txt", "category|A|1||风管|Duct\n", true},
        {"bad-discipline.txt", "discipline|x|HVAC|暖通\ndiscipline|1||暖通\n", true},
    };
    for (const Case& c : cases) {
        const std::wstring path = c.write ? WriteFile(m_dir, c.name, c.content) : m_dir.WFile(c.name);
        EXPECT_FALSE(DuvoCategoryInfoUtilsHandler::Load(path)) << c.name;
        // After a failed Load, Get must not fall back to the default file, which would hide the
        // failure.
        EXPECT_EQ(DuvoCategoryInfoUtilsHandler::Get().GetUtils(), nullptr) << c.name;
    }
    EXPECT_FALSE(m_rec.Warnings().empty());
}

TEST_F(CategoryData, FaultyEntriesAndParentCyclesAreLeftOut) {
    const std::string text = std::string(kSmallTree) +
                             "category|P1|2||重复|Duplicate\n"        // code already taken
                             "category|X1|9||无专业|No discipline\n"  // discipline not listed
                             "category|X2|2|NOPE|无上级|No parent\n"  // parent missing
                             "category|X3|3|P1|跨专业|Cross\n"        // parent of another discipline
                             "category|X4|2|X4|自身|Self\n"           // its own parent
                             "category|X5|2|X6|环甲|Cycle A\n"
                             "category|X6|2|X5|环乙|Cycle B\n"
                             "category|X7|2|X6|环下|Below cycle\n"
                             "category|X8|2|P2|正常|Fine\n"
                             "category|broken line\n";
    // Load still succeeds: one bad entry costs only itself and the categories that depend on it.
    ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(WriteFile(m_dir, "faulty.txt", text)));
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    // X5 and X6 name each other as parent and X7 hangs below X6, so none of the three reaches a
    // top category. X7 is dropped although its own line is well formed.
    for (const wchar_t* code : {L"X1", L"X2", L"X3", L"X4", L"X5", L"X6", L"X7"}) {
        EXPECT_FALSE(utils->HasCategory(code)) << code;
    }
    // The first entry with a code wins; the later duplicate must not change its name.
    EXPECT_EQ(Find(L"P1")->GetName(), L"管件");
    EXPECT_EQ(Codes(Find(L"P2")->GetChildCategories()), std::vector<std::wstring>{L"X8"});
    // X3 named P1 as its parent but belongs to another discipline, so it must not turn up among
    // the children.
    EXPECT_EQ(Codes(Find(L"P1")->GetChildCategories()), (std::vector<std::wstring>{L"P1A", L"P1B"}));
    // One warning for each dropped entry: the duplicate P1, X1 to X7 and the broken line make 9.
    // X8 is fine and gives none.
    EXPECT_EQ(m_rec.Warnings().size(), 9u);

    // Every kept category hangs below a discipline, so a full walk ends.
    std::vector<CategoryHandle> all;
    ASSERT_TRUE(utils->ReadCategoryList(MEPDiscipline_Plumbing, all));
    // The five Plumbing categories of the small tree plus X8.
    EXPECT_EQ(all.size(), 6u);
}
