/*
 * Checks conversion between wide text, UTF-8 and the configurable ANSI code page, plus trimming,
 * case-insensitive comparison, time text and printf-style formatting. Malformed input must give
 * replacement characters instead of an exception. The code page is shared static state, so the
 * test that changes it also puts it back.
 */
#include <gtest/gtest.h>

#include "tesk/StringUtil.h"

using tesk::StringUtil;

TEST(StringUtil, Utf8RoundTripKeepsChineseAndAstralText) {
    const std::wstring text = L"给排水 系统 ∅25 \U0001F600 end";
    EXPECT_EQ(StringUtil::FromUtf8(StringUtil::ToUtf8(text)), text);
    EXPECT_EQ(StringUtil::ToUtf8(L"水"), std::string("\xE6\xB0\xB4"));
}

TEST(StringUtil, InvalidUtf8IsReplacedNotThrown) {
    struct Case {
        std::string input;
        std::wstring expected;
    };
    // Each rejected byte gives its own U+FFFD: the two bytes E6 B0 become two, and the three bytes
    // of the encoded surrogate become three.
    const Case cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},                            // stray byte
        {"\xE6\xB0", L"\uFFFD\uFFFD"},            // truncated sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::FromUtf8(c.input), c.expected) << c.input;
}

TEST(StringUtil, InvalidWideTextIsReplacedInUtf8) {
    std::wstring bad;
    bad += static_cast<wchar_t>(0xD800);
    // One past the last code point, 0x10FFFF. The value needs a wchar_t wider than 16 bits.
    bad += static_cast<wchar_t>(0x110000);
    EXPECT_EQ(StringUtil::ToUtf8(bad), std::string("\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(StringUtil, AnsiCodePageDefaultsToGbkAndIsConfigurable) {
    EXPECT_EQ(StringUtil::AnsiCodePage(), "GBK");
    EXPECT_EQ(StringUtil::ToAnsi(L"水管"), std::string("\xCB\xAE\xB9\xDC"));
    EXPECT_EQ(StringUtil::FromAnsi("\xCB\xAE\xB9\xDC"), L"水管");
    EXPECT_EQ(StringUtil::ToAnsi(L"a\U0001F600b"), "a?b");  // not in GBK

    StringUtil::SetAnsiCodePage("UTF-8");
    EXPECT_EQ(StringUtil::ToAnsi(L"水"), std::string("\xE6\xB0\xB4"));
    // A code page that does not store ASCII as itself converts plain ASCII text too.
    StringUtil::SetAnsiCodePage("UTF-16LE");
    // The length is given because the expected bytes contain zeros that would end a plain literal
    // early.
    EXPECT_EQ(StringUtil::ToAnsi(L"ab"), std::string("a\0b\0", 4));
    EXPECT_EQ(StringUtil::FromAnsi(std::string("a\0b\0", 4)), L"ab");
    // Restores the default, which the first check of this test and other GBK expectations depend
    // on.
    StringUtil::SetAnsiCodePage("GBK");
    EXPECT_EQ(StringUtil::ToAnsi(L"ab水"), std::string("ab\xCB\xAE"));
}

TEST(StringUtil, TrimTimeAndCaseFolding) {
    EXPECT_EQ(StringUtil::TrimSpace(L"  a b \t\n"), L"a b");
    EXPECT_EQ(StringUtil::TrimSpace(L"   "), L"");
    EXPECT_EQ(StringUtil::StrICmp(L"PVC-u", L"pvc-U"), 0);
    EXPECT_NE(StringUtil::StrICmp(L"Ä", L"ä"), 0);  // ASCII letters only
    const std::wstring now = StringUtil::CurrentTimeText();
    // Ten characters of date, a space and eight of time make 19; fatal because fixed positions are
    // read next.
    ASSERT_EQ(now.size(), 19u);
    EXPECT_EQ(now[4], L'/');
    EXPECT_EQ(now[13], L':');
}

TEST(StringUtil, FormatWStringFormatsNumbersAndGrowsForLongTexts) {
    EXPECT_EQ(StringUtil::FormatWString(L"(%d)", 2), L"(2)");
    EXPECT_EQ(StringUtil::FormatWString(L"(%d)", -15), L"(-15)");
    EXPECT_EQ(StringUtil::FormatWString(L"%ls-%d", L"管道", 7), L"管道-7");
    // The result has 5000 + 3 characters, so a small fixed buffer could not hold it.
    const std::wstring longText(5000, L'x');
    EXPECT_EQ(StringUtil::FormatWString(L"%ls(%d)", longText.c_str(), 1), longText + L"(1)");
    EXPECT_EQ(StringUtil::FormatWString(nullptr), L"");
}
