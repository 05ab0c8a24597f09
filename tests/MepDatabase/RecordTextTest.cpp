/*
 * Checks how wide text becomes GBK bytes in a fixed-size buffer, how record timestamps are
 * spelled, and how a CWsz becomes a std::wstring. The conversion runs over a table of cases, each
 * against a buffer prefilled with a marker byte so that stray writes show. The other tests call
 * the functions directly and compare the results with known text or with a second route to the
 * same value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "MepTabulaUtil.h"
#include "Recorders.h"

namespace {

using duvo::MepTabulaUtil;

struct AnsiCase {
    const char* name;
    const wchar_t* text;
    // Counts bytes, not characters, and must not exceed the 16 bytes that the test body allocates.
    int size;
    std::vector<unsigned char> expected;  // bytes written, terminator included
    bool warns;
};

class WideToAnsiCases : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(WideToAnsiCases, WritesTerminatedTextCutBetweenCharacters) {
    const AnsiCase& c = GetParam();
    duvo::test::RecordingScope rec;
    // No expected byte equals 0xAA, so a position that was never written can be told from one that
    // was.
    std::vector<unsigned char> buffer(16, 0xAA);
    char* out = MepTabulaUtil::WideToAnsi(c.text, reinterpret_cast<char*>(buffer.data()), c.size);

    EXPECT_EQ(out, reinterpret_cast<char*>(buffer.data()));
    // Fatal, because the next check builds a range of this length from the buffer.
    ASSERT_LE(c.expected.size(), buffer.size());
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + static_cast<long>(c.expected.size())),
              c.expected);
    // Nothing is written past the converted text and its terminator.
    for (std::size_t i = c.expected.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAA) << "byte " << i;
    EXPECT_EQ(!rec.Warnings().empty(), c.warns);
}

// Each Chinese character here takes two bytes. Two of them plus the terminator need 2 * 2 + 1 = 5.
// "DN15管" needs 4 + 2 + 1 = 7, so with size 6 the last character is dropped whole and one byte
// stays unused.
INSTANTIATE_TEST_SUITE_P(
    RecordText, WideToAnsiCases,
    ::testing::Values(AnsiCase{"Ascii", L"DN15", 8, {'D', 'N', '1', '5', 0}, false},
                      AnsiCase{"GbkFitsExactly", L"管道", 5, {0xB9, 0xDC, 0xB5, 0xC0, 0}, false},
                      // Room for 5 bytes: the third character would need bytes 5 and 6.
                      AnsiCase{"CutBeforeSplitCharacter", L"管道材料", 6, {0xB9, 0xDC, 0xB5, 0xC0, 0}, true},
                      AnsiCase{"CutAsciiThenGbk", L"DN15管", 6, {'D', 'N', '1', '5', 0}, true},
                      AnsiCase{"CutAscii", L"abcdef", 4, {'a', 'b', 'c', 0}, true},
                      AnsiCase{"OnlyTerminatorFits", L"管", 1, {0}, true}, AnsiCase{"EmptyText", L"", 4, {0}, false},
                      AnsiCase{"NullText", nullptr, 4, {0}, false},
                      AnsiCase{"ZeroSizeWritesNothing", L"abc", 0, {}, false}),
    [](const ::testing::TestParamInfo<AnsiCase>& param) { return std::string(param.param.name); });

TEST(RecordText, FreeAndMemberWideToAnsiAgree) {
    // Zero-filled so that memcmp can compare all 8 bytes although the text and its terminator take
    // only 5.
    char a[8] = {};
    char b[8] = {};
    duvo::WideToAnsi(L"ab管", a, sizeof a);
    MepTabulaUtil::WideToAnsi(L"ab管", b, sizeof b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_STREQ(a, "ab\xB9\xDC");
}

TEST(RecordText, TimeTextFormat) {
    EXPECT_EQ(duvo::FormatRecordTimeText(2025, 1, 7, 9, 5, 3), L"2025/01/07 09:05:03");
    EXPECT_EQ(duvo::FormatRecordTimeText(2024, 3, 5, 14, 7, 9), L"2024/03/05 14:07:09");
}

TEST(RecordText, CurrentTimeTextMatchesItsParts) {
    // The two clock readings bracket the call, so the returned parts must fall between them, give
    // or take a second.
    const std::time_t before = std::time(nullptr);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::wstring text = duvo::GetCurrentTimeText(year, month, day, hour, minute, second);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(text, duvo::FormatRecordTimeText(year, month, day, hour, minute, second));
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Lets mktime work out daylight saving itself; a fixed 0 would shift the result by an hour in
    // summer time.
    parts.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&parts);
    EXPECT_GE(stamped, before - 1);
    EXPECT_LE(stamped, after + 1);
}

TEST(RecordText, ToWStringStopsAtTerminator) {
    EXPECT_EQ(MepTabulaUtil::ToWString(CWsz()), L"");
    EXPECT_EQ(MepTabulaUtil::ToWString(CWsz(L"管道系统")), L"管道系统");
    // The explicit length keeps the embedded null in the source text; built from a plain pointer,
    // it would already end after "ab".
    EXPECT_EQ(MepTabulaUtil::ToWString(CWsz(std::wstring(L"ab\0cd", 5))), L"ab");
}

}  // namespace
