/*
 * Builds connection series in memory, stores them through the MEP record code and checks both the
 * raw bytes in the file and what the list readers return. The fixture first loads category data
 * and writes a component database, because the readers resolve a stored fitting through both.
 * Tests then go from a series builder to a store helper that positions a "COS" record, and on to a
 * reader or to a decoder of binary field 1611. The decoder works from fixed offsets, so a layout
 * error shared by writer and reader still shows. The last tests rename component ids inside stored
 * records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ComponentDbFixture.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoProjectSettingComponent.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// Input for one fitting. The defaults let a test name just a category and a component:
// {L"2001010", L"pe-1"} becomes an elbow in the elbow group with bounds 1.0 to 2.0, and later
// checks rely on those two bounds.
struct Fitting {
    std::wstring category;
    std::wstring componentId;
    FittingPartType part = FittingPart_Elbow;
    RoutingPreferenceRuleGroupType group = RuleGroup_Elbow;
    double min = 1.0;
    double max = 2.0;
};

// One stored item as the file holds it, decoded independently of the record code.
struct StoredItem {
    std::string category;
    std::int32_t part = 0;
    std::int32_t group = 0;
    std::string componentId;
    // The file keeps bounds as 4-byte floats although fittings are given doubles, so comparisons
    // must use the narrowed value.
    float min = 0;
    float max = 0;
};

// The third column of a category row refers to a discipline row's number. Code 9999999 is
// deliberately absent from the rows, since one test uses it as an unknown category.
constexpr char kCategories[] =
    "discipline|1|HVAC|HVAC\n"
    "discipline|2|Plumbing|Plumbing\n"
    "discipline|3|Electrical|Electrical\n"
    "category|2001000|2||Pipe Fittings|Pipe Fittings\n"
    "category|2001010|2|2001000|Pipe Elbow|Pipe Elbow\n"
    "category|2001020|2|2001000|Pipe Tee|Pipe Tee\n"
    "category|1001010|1||Duct Elbow|Duct Elbow\n"
    "category|1001020|1||Duct Tee|Duct Tee\n"
    "category|3001010|3||Tray Elbow|Tray Elbow\n"
    "category|3001020|3||Tray Tee|Tray Tee\n"
    "category|3002010|3||Conduit Elbow|Conduit Elbow\n"
    "category|3002020|3||Conduit Tee|Conduit Tee\n";

// Shared setup and helpers. A test normally builds with Serie, persists with Store, then looks at
// the result through ReadByConnector (the code under test) or StoredItems (the independent
// decoder).
class ConnectionSerieRecordsTest : public test::RecordTest {
protected:
    void SetUp() override {
        {
            // The inner scope destroys the stream before Load runs, so the buffered text is
            // flushed and the file closed by the time it is read.
            std::ofstream out(m_dir.File("categories.txt"), std::ios::binary);
            out << kCategories;
        }
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("categories.txt")));
        std::vector<test::ComponentRow> rows;
        // Component ids paired with the category they belong to. The id "missing" must stay out of
        // this list, because a test needs a component that cannot be found.
        for (const auto& [id, code] : std::vector<std::pair<std::wstring, std::wstring>>{{L"pe-1", L"2001010"},
                                                                                         {L"pe-2", L"2001010"},
                                                                                         {L"pt-1", L"2001020"},
                                                                                         {L"de-1", L"1001010"},
                                                                                         {L"dt-1", L"1001020"},
                                                                                         {L"te-1", L"3001010"},
                                                                                         {L"tt-1", L"3001020"},
                                                                                         {L"ce-1", L"3002010"},
                                                                                         {L"ct-1", L"3002020"}}) {
            // The reference is filled before the next emplace_back, which may reallocate the
            // vector and invalidate it.
            test::ComponentRow& row = rows.emplace_back();
            row.id = id;
            row.categoryCode = code;
        }
        ASSERT_TRUE(test::WriteComponentDb(m_dir.File("components.db"), rows));
    }
    // The category data is reached through static calls and outlives the fixture object, so it is
    // dropped here to keep one test's categories from reaching the next.
    void TearDown() override { DuvoCategoryInfoUtilsHandler::Reset(); }

    std::wstring ComponentDb() const { return m_dir.WFile("components.db"); }

    // Builds an unsaved series with its fittings in the given order. Nothing is checked here, so a
    // test can pass ids or codes that the writer will turn down.
    static tesk::OwnerPtr<IProjectSettingConnectionSerie> Serie(const std::wstring& name,
                                                                DuvoProjectSettingMEPObjectType type,
                                                                MEPConnectorType connector,
                                                                const std::vector<Fitting>& fittings) {
        auto serie = IDuvoDataSetFactory::Get()->CreateConnectionSerie();
        std::wstring text = name;
        serie->SetName(text);
        serie->SetObjectType(type);
        serie->SetConnectionType(connector);
        for (const Fitting& f : fittings) {
            // Clone supplies a separately owned component, so the fitting does not depend on the
            // temporary it is made from.
            tesk::OwnerPtr<IDuvoProjectSettingComponent> component =
                DuvoProjectSettingComponent(f.componentId, f.category).Clone();
            serie->AddFitting(f.part, f.group, component, f.min, f.max);
        }
        return serie;
    }

    // Writes the serie into its "COS" record, as the MEP material serie writer does.
    bool Store(const IProjectSettingConnectionSerie* serie, const std::wstring& id) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true)) return false;
        // An existing record is fetched and updated in place, otherwise a new one is made. This
        // lets a test write a second series over the record of a first by passing the first one's
        // id.
        const bool positioned = tb.existRec("COS", id) ? tb.fetchEqualRec("COS", id) : tb.createRec("COS", id);
        const bool written = positioned && MepTabulaUtil::write_connection_serie_att(&tb, serie);
        // The save depends on the record being positioned, not on the writer's success. A writer
        // that leaves out one fitting answers false, yet its other changes must reach the file for
        // the tests to see them.
        if (positioned) tb.saveRec();
        tb.closeDatabase();
        return written;
    }
    // Stores under the series' own id; the two-argument form is for writing over another record.
    bool Store(const IProjectSettingConnectionSerie* serie) const { return Store(serie, serie->GetId()); }

    // Decodes field 1611 of one record. If the session cannot be opened, present keeps its earlier
    // value, so callers must initialise it. Otherwise it tells whether the record and its field
    // were found, which separates a removed field from an empty result.
    std::vector<StoredItem> StoredItems(const std::wstring& id, bool* present = nullptr) const {
        std::vector<StoredItem> items;
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false)) return items;
        CByteBuffer bytes;
        const bool found = tb.fetchEqualRec("COS", id) && tb.getBinaryArray(1611, bytes);
        if (present) *present = found;
        // Items are 106 bytes: category at 0 (50 bytes), part at 50, group at 54, component id at
        // 58 (40 bytes), min at 98, max at 102. With 212 bytes the loop runs at 0 and 106; a
        // remainder shorter than an item is ignored.
        for (int at = 0; found && at + 106 <= bytes.dataLen(); at += 106) {
            const unsigned char* p = bytes.data() + at;
            StoredItem item;
            // Reads up to the first zero byte, so the category must be terminated inside its 50
            // bytes. The test that stores an unterminated category compares raw bytes instead of
            // calling this decoder.
            item.category = reinterpret_cast<const char*>(p);
            // Copied rather than read through a cast pointer, because offsets such as 50 and 98
            // are not multiples of four and the buffer position gives no alignment guarantee.
            std::memcpy(&item.part, p + 50, 4);
            std::memcpy(&item.group, p + 54, 4);
            item.componentId = reinterpret_cast<const char*>(p + 58);
            std::memcpy(&item.min, p + 98, 4);
            std::memcpy(&item.max, p + 102, 4);
            items.push_back(item);
        }
        tb.closeDatabase();
        return items;
    }

    // Keeps the stored order, so comparing the result checks order as well as content.
    static std::vector<std::string> Ids(const std::vector<StoredItem>& items) {
        std::vector<std::string> ids;
        for (const auto& item : items) ids.push_back(item.componentId);
        return ids;
    }

    // The scan's own answer is dropped; callers judge by the number of series returned. The scan
    // selects by connector, so a test that changes the connector must read with the new one.
    std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> ReadByConnector(MEPConnectorType connector) const {
        std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
        MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), connector, series);
        return series;
    }
};

// One series to store and read back. The connector doubles as the key of the read, so it must
// differ between cases that share a file.
struct RoundTripCase {
    const char* label;
    DuvoProjectSettingMEPObjectType type;
    MEPConnectorType connector;
    std::vector<Fitting> fittings;
};

// Fittings must come back in the order given, with component, category, part and group intact. The
// second case list entries put the tee before the elbow for cable trays, so sorting by category
// would be noticed.
TEST_F(ConnectionSerieRecordsTest, EveryKindRoundTripsWithFittingsOfTwoCategories) {
    const std::vector<RoundTripCase> cases = {
        {"pipe",
         MEPObjectType_Pipe,
         MEPConnector_Pipe1,
         {{L"2001010", L"pe-1", FittingPart_Elbow, RuleGroup_Elbow, 10.0, 20.0},
          {L"2001020", L"pt-1", FittingPart_Tee, RuleGroup_Tee, 15.0, 150.0},
          {L"2001010", L"pe-2", FittingPart_Elbow, RuleGroup_VerticalInsideBend, 0.5, 30.0}}},
        {"duct",
         MEPObjectType_Duct,
         MEPConnector_Duct,
         {{L"1001010", L"de-1", FittingPart_Elbow, RuleGroup_Elbow, 100.0, 2000.0},
          {L"1001020", L"dt-1", FittingPart_Tee, RuleGroup_Tee, 100.0, 2000.0}}},
        {"cable tray",
         MEPObjectType_CableTray,
         MEPConnector_CableTray2,
         {{L"3001020", L"tt-1", FittingPart_Tee, RuleGroup_Tee, 50.0, 600.0},
          {L"3001010", L"te-1", FittingPart_Elbow, RuleGroup_Elbow, 50.0, 600.0}}},
        {"conduit",
         MEPObjectType_Conduit,
         MEPConnector_Conduit,
         {{L"3002010", L"ce-1", FittingPart_Elbow, RuleGroup_Elbow, 16.0, 50.0},
          {L"3002020", L"ct-1", FittingPart_Cross, RuleGroup_Cross, 16.0, 50.0}}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto serie = Serie(L"serie", c.type, c.connector, c.fittings);
        ASSERT_TRUE(Store(serie.get()));

        auto read = ReadByConnector(c.connector);
        // Earlier cases are still in the file. Exactly one result is expected because the four
        // cases use four different connectors.
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0]->GetId(), serie->GetId());
        EXPECT_EQ(read[0]->GetName(), L"serie");
        EXPECT_EQ(read[0]->GetObjectType(), c.type);
        EXPECT_EQ(read[0]->GetConnectionType(), c.connector);
        const auto products = read[0]->GetProducts();
        // Fatal on a mismatch, since the loop below indexes c.fittings by the position in
        // products.
        ASSERT_EQ(products.size(), c.fittings.size());
        for (std::size_t i = 0; i < products.size(); ++i) {
            ASSERT_NE(products[i].m_pComponent, nullptr);
            EXPECT_EQ(products[i].m_pComponent->GetId(), c.fittings[i].componentId);
            EXPECT_EQ(products[i].m_pComponent->GetCategoryCode(), c.fittings[i].category);
            EXPECT_EQ(products[i].m_partType, c.fittings[i].part);
            EXPECT_EQ(products[i].m_ruleGroupType, c.fittings[i].group);
            // The stored bounds come back, narrowed to float.
            EXPECT_EQ(products[i].m_min, static_cast<float>(c.fittings[i].min));
            EXPECT_EQ(products[i].m_max, static_cast<float>(c.fittings[i].max));
        }
    }
}

// Pins the stored form of a single item byte by byte, including the unused bytes after both texts.
TEST_F(ConnectionSerieRecordsTest, FittingItemLayout) {
    // 0.1 has no exact float form, so it exercises the narrowing from double, while 10.0 converts
    // exactly.
    auto serie = Serie(L"s", MEPObjectType_Pipe, MEPConnector_Pipe1,
                       {{L"2001010", L"pe-1", FittingPart_Transition, RuleGroup_VerticalUpTee, 10.0, 0.1}});
    ASSERT_TRUE(Store(serie.get()));

    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false));
    ASSERT_TRUE(tb.fetchEqualRec("COS", serie->GetId()));
    CByteBuffer bytes;
    ASSERT_TRUE(tb.getBinaryArray(1611, bytes));
    tb.closeDatabase();
    // Fatal because the final comparison reads 106 bytes from the buffer.
    ASSERT_EQ(bytes.dataLen(), 106);

    // Starting from zeros makes the padding part of the check: bytes 7 to 49 after the category
    // and 62 to 97 after the id must be zero.
    std::vector<unsigned char> expected(106, 0);
    std::memcpy(expected.data(), "2001010", 7);
    // The numbers 4 and 29 are written out instead of using the enumerators, so renumbering an
    // enum fails here rather than silently changing what the file means.
    const unsigned char part[] = {4, 0, 0, 0};
    const unsigned char group[] = {29, 0, 0, 0};
    std::memcpy(expected.data() + 50, part, 4);
    std::memcpy(expected.data() + 54, group, 4);
    std::memcpy(expected.data() + 58, "pe-1", 4);
    const unsigned char ten[] = {0x00, 0x00, 0x20, 0x41};    // 10.0f little endian
    const unsigned char tenth[] = {0xCD, 0xCC, 0xCC, 0x3D};  // 0.1f little endian
    std::memcpy(expected.data() + 98, ten, 4);
    std::memcpy(expected.data() + 102, tenth, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes.data(), bytes.data() + 106), expected);
}

// An empty name leaves the stored name alone, whereas an empty fitting list deletes field 1611.
// The two empties are treated differently on purpose of the record: one means no change, the other
// means no fittings.
TEST_F(ConnectionSerieRecordsTest, WriterKeepsOldNameAndRemovesEmptyFittingList) {
    auto serie = Serie(L"first", MEPObjectType_Pipe, MEPConnector_Pipe1, {{L"2001010", L"pe-1"}});
    ASSERT_TRUE(Store(serie.get()));
    bool present = false;
    StoredItems(serie->GetId(), &present);
    ASSERT_TRUE(present);

    auto emptied = Serie(L"", MEPObjectType_Pipe, MEPConnector_Pipe2, {});
    // Written under the first series' id, as the new object has an id of its own and would
    // otherwise create a second record.
    ASSERT_TRUE(Store(emptied.get(), serie->GetId()));
    StoredItems(serie->GetId(), &present);
    EXPECT_FALSE(present);

    // Finding the record under Pipe2 proves that the second write took effect, so the surviving
    // name is not just the result of a write that did nothing.
    auto read = ReadByConnector(MEPConnector_Pipe2);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), L"first");
    EXPECT_TRUE(read[0]->GetProducts().empty());
}

// A null component anywhere in the list must reject the whole write before a field is set. Store
// saves the positioned record even after a refusal, so a check made halfway through would leave a
// half-changed record.
TEST_F(ConnectionSerieRecordsTest, WriterRefusesAFittingWithoutComponentBeforeSettingAnything) {
    auto stored = Serie(L"stored", MEPObjectType_Pipe, MEPConnector_Pipe1, {{L"2001010", L"pe-1"}});
    ASSERT_TRUE(Store(stored.get()));

    auto withNull = Serie(L"changed", MEPObjectType_Duct, MEPConnector_Duct, {{L"2001010", L"pe-2"}});
    tesk::OwnerPtr<IDuvoProjectSettingComponent> none;
    // The null follows a valid fitting, so a writer that checks and stores item by item would
    // already have touched the list.
    withNull->AddFitting(FittingPart_Tee, RuleGroup_Tee, none, 1.0, 2.0);
    EXPECT_FALSE(Store(withNull.get(), stored->GetId()));
    EXPECT_TRUE(m_recorders.AnyContains(L"fittingList[i].m_pComponent为空"));

    // Reading by the old connector also shows that the refused series' duct connector was not
    // stored.
    auto read = ReadByConnector(MEPConnector_Pipe1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), L"stored");
    EXPECT_EQ(read[0]->GetObjectType(), MEPObjectType_Pipe);
    EXPECT_EQ(Ids(StoredItems(stored->GetId())), std::vector<std::string>{"pe-1"});
}

// Text that is too long costs just its own fitting: the writer answers false and logs the id, but
// name and remaining fittings are stored.
TEST_F(ConnectionSerieRecordsTest, WriterLeavesOutOnlyTheFittingsWhoseTextsDoNotFit) {
    // Both texts miss by one character, because a terminator must fit too. The id field has 40
    // bytes, so 40 characters fail and the 39 of the last fitting pass; the category field has 50
    // bytes, so 50 characters fail.
    const std::wstring longId(40, L'x');
    const std::wstring longCode(50, L'9');
    auto serie = Serie(L"kept", MEPObjectType_Pipe, MEPConnector_Pipe1,
                       {{L"2001010", L"pe-1"},
                        {L"2001010", longId},
                        {longCode, L"long-code"},
                        {L"2001020", L"pt-1", FittingPart_Tee, RuleGroup_Tee},
                        {L"2001010", std::wstring(39, L'y')}});
    EXPECT_FALSE(Store(serie.get()));
    EXPECT_TRUE(m_recorders.AnyContains(L"未保存该管件: " + longId));
    EXPECT_TRUE(m_recorders.AnyContains(L"未保存该管件: long-code"));

    EXPECT_EQ(Ids(StoredItems(serie->GetId())), (std::vector<std::string>{"pe-1", "pt-1", std::string(39, 'y')}));
    auto read = ReadByConnector(MEPConnector_Pipe1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), L"kept");
}

// Skipping happens on reading, not on writing. The writer accepts five items, and the reader drops
// the one with FittingPart_None, the one with an unknown component and the one with an unknown
// category.
TEST_F(ConnectionSerieRecordsTest, ReaderSkipsNegativeAndUnknownItems) {
    auto serie = Serie(L"s", MEPObjectType_Pipe, MEPConnector_Pipe1,
                       {{L"2001010", L"pe-1"},
                        {L"2001010", L"pe-2", FittingPart_None},
                        {L"2001010", L"missing"},
                        {L"9999999", L"pt-1"},
                        {L"2001020", L"pt-1", FittingPart_Tee}});
    ASSERT_TRUE(Store(serie.get()));
    // Confirms that the missing fittings were really in the file, so their absence below is the
    // reader's doing.
    EXPECT_EQ(StoredItems(serie->GetId()).size(), 5u);

    auto read = ReadByConnector(MEPConnector_Pipe1);
    ASSERT_EQ(read.size(), 1u);
    std::vector<std::wstring> ids;
    for (const auto& product : read[0]->GetProducts()) ids.push_back(product.m_pComponent->GetId());
    // pt-1 is stored twice but expected once: the copy under 9999999 is dropped although the
    // component itself exists.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"pe-1", L"pt-1"}));
}

TEST_F(ConnectionSerieRecordsTest, WithoutCategoryDataSeriesReadWithoutFittings) {
    auto serie = Serie(L"s", MEPObjectType_Pipe, MEPConnector_Pipe1, {{L"2001010", L"pe-1"}});
    ASSERT_TRUE(Store(serie.get()));
    // This failed load must also discard the categories that SetUp loaded; if they stayed, pe-1
    // would still resolve and the product list would not be empty.
    EXPECT_FALSE(DuvoCategoryInfoUtilsHandler::Load(m_dir.WFile("no-such-file.txt")));

    auto read = ReadByConnector(MEPConnector_Pipe1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), L"s");
    EXPECT_TRUE(read[0]->GetProducts().empty());
}

// Contrasts the two scans. The one by object type fills a map, clears it first and answers false
// when nothing matches; the one by connector appends to a vector and answers true even then.
TEST_F(ConnectionSerieRecordsTest, ScansByObjectTypeAndByConnectorType) {
    auto pipe1 = Serie(L"p1", MEPObjectType_Pipe, MEPConnector_Pipe1, {});
    auto pipe2 = Serie(L"p2", MEPObjectType_Pipe, MEPConnector_Pipe2, {});
    auto pipe3 = Serie(L"p3", MEPObjectType_Pipe, MEPConnector_Pipe3, {});
    // A duct series on a pipe connector separates the filters: the type scan must pass it over,
    // the connector scan must return it.
    auto ductOnPipe1 = Serie(L"d", MEPObjectType_Duct, MEPConnector_Pipe1, {});
    for (const auto* s : {pipe1.get(), pipe2.get(), pipe3.get(), ductOnPipe1.get()}) ASSERT_TRUE(Store(s));
    // A record without object type.
    const std::wstring untyped = L"untyped";
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("COS", untyped));
        tb.setWsz(1601, L"u");
        // Stores the connector directly as its number; the value 1 is what makes this record turn
        // up in the Pipe1 scan below.
        tb.setShort(1105, 1);
        tb.saveRec();
        tb.closeDatabase();
    }

    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>> byType;
    // A leftover entry that must be gone after the scan, otherwise the key comparison fails.
    byType.emplace(L"stale", IDuvoDataSetFactory::Get()->CreateConnectionSerie());
    EXPECT_TRUE(MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), MEPObjectType_Pipe,
                                                      {{MEPConnector_Pipe1, L"a"}, {MEPConnector_Pipe2, L"b"}},
                                                      byType));
    std::vector<std::wstring> keys;
    for (const auto& entry : byType) keys.push_back(entry.first);
    // The map iterates in key order, and nothing fixes which of the two ids sorts first, so the
    // expectation is sorted too. p3 is missing because its connector was not asked for.
    std::vector<std::wstring> expected = {pipe1->GetId(), pipe2->GetId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(byType[pipe2->GetId()]->GetConnectionType(), MEPConnector_Pipe2);

    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>> none;
    EXPECT_FALSE(MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), MEPObjectType_Conduit,
                                                       {{MEPConnector_Conduit, L""}}, none));

    std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> byConnector;
    // A placeholder at index 0 that the scan must leave in place; the name loop therefore starts
    // at 1.
    byConnector.push_back(IDuvoDataSetFactory::Get()->CreateConnectionSerie());
    EXPECT_TRUE(
        MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), MEPConnector_Pipe1, byConnector));
    std::vector<std::wstring> names;
    for (std::size_t i = 1; i < byConnector.size(); ++i) names.push_back(byConnector[i]->GetName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"d", L"p1", L"u"}));

    std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> kept;
    kept.push_back(IDuvoDataSetFactory::Get()->CreateConnectionSerie());
    // No stored series uses the duct connector, not even the duct one, so the answer is true and
    // the vector keeps its single placeholder.
    EXPECT_TRUE(MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), MEPConnector_Duct, kept));
    EXPECT_EQ(kept.size(), 1u);
}

TEST_F(ConnectionSerieRecordsTest, ScansOfAMissingFileFail) {
    std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
    EXPECT_FALSE(
        MepTabulaUtil::ReadConectionSerieList(DataPath(), DdtPath(), ComponentDb(), MEPConnector_Pipe1, series));
    // Replacement has to write, yet it must not bring a missing settings file into being.
    EXPECT_FALSE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {{L"a", L"b"}}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("settings.zset")));
}

// The map goes from old component id to new one; expected lists the ids left in the record, in
// stored order.
struct ReplaceCase {
    const char* label;
    std::vector<Fitting> stored;
    std::map<std::wstring, std::wstring> map;
    std::vector<std::string> expected;
};

// One impossible rename turns the answer to false without holding back the others: A becomes B, C
// stays because its 40-character replacement lacks room for the terminator, and the update time is
// still written.
TEST_F(ConnectionSerieRecordsTest, ReplacementMakesEveryRenameThatFitsAndStillStampsTheHeader) {
    auto serie = Serie(L"s", MEPObjectType_Pipe, MEPConnector_Pipe1, {{L"2001010", L"A"}, {L"2001010", L"C"}});
    ASSERT_TRUE(Store(serie.get()));
    const std::wstring longId(40, L'z');

    EXPECT_FALSE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {{L"A", L"B"}, {L"C", longId}}));
    EXPECT_TRUE(m_recorders.AnyContains(L"未替换: C -> " + longId));
    EXPECT_EQ(Ids(StoredItems(serie->GetId())), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
}

// A record is rewritten only when one of its ids changes. That rewrite drops items with
// FittingPart_None, while an unmatched record keeps them, as {"A", "N"} and {"A", "D"} show. An
// empty new id is ignored and does not make the answer false.
TEST_F(ConnectionSerieRecordsTest, ReplacementRenamesIdsAndStampsTheHeader) {
    const std::vector<ReplaceCase> cases = {
        {"one renamed", {{L"2001010", L"A"}, {L"2001010", L"C"}}, {{L"A", L"B"}}, {"B", "C"}},
        {"no match keeps negative item",
         {{L"2001010", L"A"}, {L"2001010", L"N", FittingPart_None}},
         {{L"X", L"Y"}},
         {"A", "N"}},
        {"negative item dropped from a changed record",
         {{L"2001010", L"A"}, {L"2001010", L"N", FittingPart_None}, {L"2001010", L"C"}},
         {{L"C", L"D"}},
         {"A", "D"}},
        {"empty new id renames nothing",
         {{L"2001010", L"A"}, {L"2001010", L"C"}},
         {{L"A", L""}, {L"C", L"D"}},
         {"A", "D"}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto serie = Serie(L"s", MEPObjectType_Pipe, MEPConnector_Pipe1, c.stored);
        ASSERT_TRUE(Store(serie.get()));
        const auto before = StoredItems(serie->GetId());

        EXPECT_TRUE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), c.map));
        const auto after = StoredItems(serie->GetId());
        EXPECT_EQ(Ids(after), c.expected);
        // The category and the default bounds 1.0 and 2.0 must survive the rename, since just the
        // id may change.
        for (const StoredItem& item : after) {
            EXPECT_EQ(item.category, "2001010");
            EXPECT_EQ(item.min, 1.0f);
            EXPECT_EQ(item.max, 2.0f);
        }
        EXPECT_FALSE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
        // The next case needs a fresh file; otherwise the update time left by this one would
        // satisfy its check, and old records would remain.
        std::filesystem::remove(m_dir.File("settings.zset"));
    }
}

TEST_F(ConnectionSerieRecordsTest, ReplacementCopiesKeptItemsByteForByte) {
    // Item 0 fills its whole category field (no terminator) and carries bytes
    // after its id's terminator; item 1 is the one renamed.
    std::vector<unsigned char> items(2 * 106, 0);
    std::fill_n(items.begin(), 50, static_cast<unsigned char>('7'));
    items[50] = 1;
    items[54] = 2;
    // Seven bytes: the id "A", its terminator, "tail" and the literal's own terminator. Decoding
    // and encoding the item again as text would lose what follows the first zero.
    std::memcpy(items.data() + 58, "A\0tail", 7);
    const float bounds[] = {3.0f, 4.0f};
    std::memcpy(items.data() + 98, bounds, 8);
    unsigned char* second = items.data() + 106;
    std::memcpy(second, "2001010", 7);
    second[50] = 3;
    std::memcpy(second + 58, "C", 1);
    std::memcpy(second + 98, bounds, 8);
    {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(tb.createRec("COS", L"raw"));
        // Bypasses the series writer, which would not produce such bytes, and stores two items of
        // 106 bytes directly.
        ASSERT_TRUE(tb.setBinaryArray(1611, items.data(), 2, 106));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    ASSERT_TRUE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {{L"C", L"D"}}));

    std::vector<unsigned char> expected = items;
    // Offset 164 is the first id byte of item 1, the single byte allowed to differ.
    expected[106 + 58] = 'D';
    CTabula tb;
    ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, false, false));
    ASSERT_TRUE(tb.fetchEqualRec("COS", L"raw"));
    CByteBuffer bytes;
    ASSERT_TRUE(tb.getBinaryArray(1611, bytes));
    tb.closeDatabase();
    // The stored length is used here, so an added or lost item fails the comparison as well.
    EXPECT_EQ(std::vector<unsigned char>(bytes.data(), bytes.data() + bytes.dataLen()), expected);
}

// Replacement is not tied to an object type or connector: one call changes id A in both a pipe and
// a duct record.
TEST_F(ConnectionSerieRecordsTest, ReplacementReachesEveryRecordAndRefusesBadMaps) {
    auto first = Serie(L"a", MEPObjectType_Pipe, MEPConnector_Pipe1, {{L"2001010", L"A"}});
    auto second = Serie(L"b", MEPObjectType_Duct, MEPConnector_Duct, {{L"1001010", L"A"}, {L"1001010", L"Z"}});
    ASSERT_TRUE(Store(first.get()));
    ASSERT_TRUE(Store(second.get()));

    // An empty map is refused before any stamping, so the update time is still empty although two
    // records were already stored.
    EXPECT_FALSE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {}));
    EXPECT_TRUE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
    // The scan is still made (and stamped) without the rename that cannot be stored.
    EXPECT_FALSE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {{L"A", std::wstring(40, L'n')}}));
    EXPECT_FALSE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
    EXPECT_EQ(Ids(StoredItems(first->GetId())), std::vector<std::string>{"A"});

    // Two renames in one call, with the second record needing both: {"A", "Z"} becomes {"pe-1",
    // "Y"}.
    EXPECT_TRUE(MepTabulaUtil::ReplaceFittingComponentId(DataPath(), DdtPath(), {{L"A", L"pe-1"}, {L"Z", L"Y"}}));
    EXPECT_EQ(Ids(StoredItems(first->GetId())), std::vector<std::string>{"pe-1"});
    EXPECT_EQ(Ids(StoredItems(second->GetId())), (std::vector<std::string>{"pe-1", "Y"}));
    EXPECT_FALSE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
}

}  // namespace
