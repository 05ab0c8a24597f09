#pragma once
// Text conversions at the edges: wide text in memory, UTF-8 for JSON, HTTP and
// the record store, and the configurable "ANSI" code page for fixed fields.
#include <cstdint>
#include <string>

namespace tesk {

class StringUtil {
public:
    // Invalid input never throws: bad sequences become U+FFFD (or '?' in a code page).
    static std::string ToUtf8(const std::wstring& text);
    static std::wstring FromUtf8(const std::string& text);

    // The system code page used for "ANSI" text; default "GBK".
    static void SetAnsiCodePage(const std::string& iconvName);
    static std::string AnsiCodePage();
    static std::string ToAnsi(const std::wstring& text);
    static std::wstring FromAnsi(const std::string& text);

    static std::wstring ToWString(std::int64_t value);
    static std::wstring TrimSpace(const std::wstring& text);
    // printf-style formatting of wide text (swprintf conversions); an unusable
    // format gives an empty text.
    static std::wstring FormatWString(const wchar_t* format, ...);
    // Local time as "%Y/%m/%d %T".
    static std::wstring CurrentTimeText();
    // Case-insensitive compare of ASCII letters only; <0, 0, >0.
    static int StrICmp(const std::wstring& a, const std::wstring& b);
};

}  // namespace tesk
