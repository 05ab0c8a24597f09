/*
 * Checks how lists of fixed-size items and of floats are stored in one record field, and how
 * single items are laid out in bytes. The file tests write through Update and read back through
 * Read, each in its own session, so the values compared have gone through the file. Encoder and
 * decoder callbacks place an item's members at byte offsets, and the item size passed has to agree
 * with the definition file that the fixture writes. The RecordItem tests need no file and work
 * directly on byte arrays.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "MepTabulaUtil.h"
#include "RecordList.h"
#include "RecordStoreFixture.h"
#include "Recorders.h"

namespace {

using namespace duvo;

// One 16-byte test item: text[6] at 0, i16 at 6, i32 at 8, f32 at 12.
struct Entry {
    std::wstring text;
    std::int16_t small = 0;
    std::int32_t large = 0;
    float value = 0.0f;
    // Lets whole vectors be compared. Floats are compared exactly, so the test values are ones a
    // float holds without rounding.
    bool operator==(const Entry&) const = default;
};
// The cases below use 300 and 301 as literals; a changed limit stops the build here until they are
// adapted.
static_assert(MepTabulaUtil::MaxRecordListItems == 300);
// Must equal the item size declared for field 1611 in the test definition, or writing is refused.
constexpr std::size_t kEntrySize = 16;
constexpr short kEntries = 1611;
constexpr short kSizes = 1302;

// The four members fill the item without gaps: bytes 0-5, 6-7, 8-11 and 12-15. The decoder below
// repeats the same offsets, so both must change together.
void encodeEntry(RecordItemWriter& w, const Entry& e) {
    w.AnsiText(0, 6, e.text);
    w.Int16(6, e.small);
    w.Int32(8, e.large);
    w.Float(12, e.value);
}

Entry decodeEntry(const RecordItemReader& r) {
    return Entry{r.AnsiText(0, 6), r.Int16(6), r.Int32(8), r.Float(12)};
}

class RecordListFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_ddt = test::WriteTextFile(m_dir, "lists.ddt",
                                    "class LST\n"
                                    "field 1302 floatarray sizes\n"
                                    "field 1601 text name\n"
                                    "field 1611 items 16 entries\n"
                                    "field 1612 items 8 narrow\n");
        m_data = m_dir.WFile("lists.db");
    }

    // Runs fn on record "r1" inside an update session, then saves and closes.
    template <class Fn>
    void Update(Fn fn) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, true, true));
        // Fetches the record if an earlier Update made it and creates it otherwise, so a second
        // Update in a test overwrites fields of the same record.
        ASSERT_TRUE(tb.existRec("LST", L"r1") ? tb.fetchEqualRec("LST", L"r1") : tb.createRec("LST", L"r1"));
        fn(tb);
        // A failed save is reported without leaving the function, so that the session is still
        // closed.
        EXPECT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }

    template <class Fn>
    void Read(Fn fn) {
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(m_data, m_ddt, &tb, false, false));
        // Needs a record saved by an earlier Update. A failed assertion leaves only this helper:
        // fn does not run, but the calling test goes on.
        ASSERT_TRUE(tb.fetchEqualRec("LST", L"r1"));
        fn(tb);
        tb.closeDatabase();
    }

    test::TempDir m_dir;
    std::wstring m_ddt;
    std::wstring m_data;
};

std::vector<Entry> makeEntries(std::size_t n) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < n; ++i) {
        // Item 3 becomes "管3", -3, 300000, 3.5 and item 4 becomes "4", -4, 400000, 4.5. The texts
        // take at most three bytes in GBK, so they fit the six-byte field with its terminator.
        const auto k = static_cast<std::int32_t>(i);
        entries.push_back({i % 2 ? L"管" + std::to_wstring(i % 10) : std::to_wstring(i), static_cast<std::int16_t>(-k),
                           k * 100000, static_cast<float>(k) + 0.5f});
    }
    return entries;
}

TEST_F(RecordListFile, ItemListsKeepAtMostThreeHundredItems) {
    struct Case {
        std::size_t written;
        std::size_t stored;
        bool warns;
    };
    // Covers empty, one, exactly full and one too many; only the last is cut and warns.
    for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{300, 300, false}, Case{301, 300, true}}) {
        SCOPED_TRACE(c.written);
        // A stale list must not survive a shorter or empty write.
        Update([&](CTabula& tb) { WriteRecordItemList(&tb, kEntries, kEntrySize, makeEntries(5), encodeEntry); });
        // Recording begins after the stale list is written, so only warnings of the write under
        // test count.
        test::RecordingScope rec;
        const std::vector<Entry> entries = makeEntries(c.written);
        // Cutting 301 items to 300 still counts as success; the warning is the only sign of the
        // loss.
        Update([&](CTabula& tb) { EXPECT_TRUE(WriteRecordItemList(&tb, kEntries, kEntrySize, entries, encodeEntry)); });
        EXPECT_EQ(!rec.Warnings().empty(), c.warns);

        Read([&](CTabula& tb) {
            std::vector<Entry> back;
            const RecordListRead read = ReadRecordItemList(
                &tb, kEntries, kEntrySize, [&](const RecordItemReader& r) { back.push_back(decodeEntry(r)); });
            // Writing an empty list removes the field, so it reads back as Absent and not as a
            // list with no items.
            EXPECT_EQ(read, c.stored ? RecordListRead::Items : RecordListRead::Absent);
            EXPECT_EQ(tb.hasField(kEntries), c.stored > 0);
            EXPECT_EQ(back, std::vector<Entry>(entries.begin(), entries.begin() + static_cast<long>(c.stored)));
        });
    }
}

TEST_F(RecordListFile, FloatListsKeepAtMostThreeHundredValues) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{301}}) {
        SCOPED_TRACE(n);
        // Leaves two old values in the field; writing an empty list must clear them.
        Update([&](CTabula& tb) { WriteRecordFloatList(&tb, kSizes, {1.0f, 2.0f}); });
        std::vector<float> values;
        for (std::size_t i = 0; i < n; ++i) values.push_back(static_cast<float>(i) * 0.25f);
        test::RecordingScope rec;
        Update([&](CTabula& tb) { EXPECT_TRUE(WriteRecordFloatList(&tb, kSizes, values)); });
        EXPECT_EQ(!rec.Warnings().empty(), n > 300);

        Read([&](CTabula& tb) {
            std::vector<float> back;
            EXPECT_EQ(ReadRecordFloatList(&tb, kSizes, back), n ? RecordListRead::Items : RecordListRead::Absent);
            // Trims the expectation the same way as the store: of 301 values the first 300 stay,
            // ending with 299 * 0.25 = 74.75.
            values.resize(std::min<std::size_t>(n, 300));
            EXPECT_EQ(back, values);
        });
    }
}

TEST_F(RecordListFile, ListOfAnyRangeAndTrailingPartialItemIsDropped) {
    // An std::array of plain shorts shows that the writer takes other ranges than vectors of
    // structs. Each value uses two bytes of its 8-byte item, so three items take 24 bytes.
    const std::array<std::int16_t, 3> values{7, -8, 9};
    Update([&](CTabula& tb) {
        EXPECT_TRUE(
            WriteRecordItemList(&tb, 1612, 8, values, [](RecordItemWriter& w, std::int16_t v) { w.Int16(0, v); }));
    });
    Read([&](CTabula& tb) {
        std::vector<std::int16_t> back;
        ReadRecordItemList(&tb, 1612, 8, [&](const RecordItemReader& r) { back.push_back(r.Int16(0)); });
        EXPECT_EQ(back, (std::vector<std::int16_t>{7, -8, 9}));
        // Read with a larger item size: 24 bytes make one whole 16-byte item.
        std::size_t items = 0;
        // 24 / 16 leaves 8 bytes over, too few for a second item, so the callback runs once.
        ReadRecordItemList(&tb, 1612, 16, [&](const RecordItemReader&) { ++items; });
        EXPECT_EQ(items, 1u);
    });
}

TEST_F(RecordListFile, ItemSizeOtherThanDeclaredIsRefused) {
    Update([&](CTabula& tb) {
        // 12 differs from the 16 declared for this field; the write is refused and the field stays
        // absent.
        EXPECT_FALSE(WriteRecordItemList(&tb, kEntries, 12, makeEntries(2), [](RecordItemWriter&, const Entry&) {}));
        EXPECT_FALSE(tb.hasField(kEntries));
    });
}

TEST(RecordItem, LittleEndianLayout) {
    std::array<std::uint8_t, 10> item{};
    RecordItemWriter w(item);
    w.Int16(0, -2);
    // Offset 2 is not a multiple of four, nor is 6 below, so members need no alignment. The number
    // is stored low byte first as 04 03 02 01, and 1.0f, which is 0x3F800000, as 00 00 80 3F.
    w.Int32(2, 0x01020304);
    w.Float(6, 1.0f);
    EXPECT_TRUE(w.InBounds());
    EXPECT_EQ(item, (std::array<std::uint8_t, 10>{0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}));

    RecordItemReader r(item);
    EXPECT_EQ(r.Int16(0), -2);
    EXPECT_EQ(r.Int32(2), 0x01020304);
    EXPECT_EQ(r.Float(6), 1.0f);
}

TEST(RecordItem, AccessOutsideTheItemNeverTouchesItsNeighbours) {
    std::array<std::uint8_t, 12> bytes{};
    bytes.fill(0x55);
    // The item is the middle four bytes of twelve, so a stray write on either side would show up
    // as a changed 0x55.
    RecordItemWriter w(std::span<std::uint8_t>(bytes.data() + 4, 4));
    // Needs bytes 2 to 5 of a four-byte item. The next write starts right at the end, and the text
    // starts inside but runs past it.
    w.Int32(2, -1);
    w.Int16(4, -1);
    w.AnsiText(2, 6, L"abc");
    EXPECT_FALSE(w.InBounds());
    // Bytes inside the item are unchanged too: a write that does not fit is dropped whole, not cut
    // at the edge.
    for (std::uint8_t b : bytes) EXPECT_EQ(b, 0x55);

    const RecordItemReader r(std::span<const std::uint8_t>(bytes.data() + 4, 4));
    // Reads that do not fit give 0 or an empty text; this one would need byte 4, one past the end.
    EXPECT_EQ(r.Int32(1), 0);
    EXPECT_EQ(r.Float(8), 0.0f);
    EXPECT_EQ(r.AnsiText(2, 4), L"");
}

TEST(RecordItem, AnsiTextFieldIsPaddedTerminatedAndReadWithinTheField) {
    test::RecordingScope rec;
    std::array<std::uint8_t, 8> item{};
    item.fill(0x55);
    RecordItemWriter w(item);
    w.AnsiText(0, 6, L"管道材料");  // 8 bytes in GBK: cut to the first two characters
    // A third character would fill all six bytes and leave no room for the terminating NUL, so two
    // are kept and the rest of the field is zeroed. The 0x55 bytes behind the field stay as they
    // were.
    EXPECT_EQ(item, (std::array<std::uint8_t, 8>{0xB9, 0xDC, 0xB5, 0xC0, 0, 0, 0x55, 0x55}));
    EXPECT_EQ(RecordItemReader(item).AnsiText(0, 6), L"管道");

    // A field without any NUL (written elsewhere) ends at the field, not after it.
    const std::array<std::uint8_t, 6> full{'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(RecordItemReader(full).AnsiText(0, 4), L"abcd");
}

}  // namespace
