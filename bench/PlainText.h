/*
 * Converts text between wide strings and bytes for the plain-SQLite sides of the benches. The
 * UTF-8 functions copy the leading ASCII run unit by unit and switch to encoding or decoding at
 * the first other character. AnsiText instead tests the whole text: pure ASCII is widened or
 * narrowed directly, anything else goes through iconv from its first character. All of it takes a
 * wchar_t as one 32-bit code point, which is also why the iconv side is named UTF-32LE.
 */
#pragma once
// Text conversions of the plain-SQLite floors, our own so that a floor does not
// move with the library it is compared with: UTF-8 with an ASCII fast path, and
// the ANSI code page through one iconv converter per direction with the same
// fast path (the code page keeps ASCII as itself).
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace duvo::bench {

inline std::string Utf8(const std::wstring& w) {
    std::string out(w.size(), '\0');
    std::size_t i = 0;
    // The cast to unsigned matters where wchar_t is signed: a negative value would otherwise pass
    // as ASCII.
    while (i < w.size() && static_cast<std::uint32_t>(w[i]) < 0x80) {
        out[i] = static_cast<char>(w[i]);
        ++i;
    }
    if (i == w.size()) return out;
    // Cuts the presized string back to the ASCII prefix, since the rest is appended and may need
    // up to four bytes per character.
    out.resize(i);
    for (; i < w.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(w[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For example U+4F4E gives E4 BD 8E: 4 from the top bits, 3D from the middle six, 0E
            // from the low six.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

inline std::wstring FromUtf8(const unsigned char* s, int n) {
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    int i = 0;
    while (i < n && s[i] < 0x80) {
        out[static_cast<std::size_t>(i)] = static_cast<wchar_t>(s[i]);
        ++i;
    }
    if (i == n) return out;
    out.resize(static_cast<std::size_t>(i));
    while (i < n) {
        std::uint32_t c = s[i];
        // The lead byte alone decides the length: E4 means two more bytes, and the mask 0F leaves
        // 4 as the top bits.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        // The test against n keeps a sequence cut off at the end from reading past the input.
        for (int k = 1; k <= extra && i + k < n; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += extra + 1;
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

inline std::wstring FromUtf8(const char* s, std::size_t n) {
    return FromUtf8(reinterpret_cast<const unsigned char*>(s), static_cast<int>(n));
}

// Owns both iconv descriptors and closes them, hence no copying. A conversion changes the
// descriptor's state, so one object must not convert on two threads at once.
class AnsiText {
public:
    explicit AnsiText(const std::string& codePage)
        : m_to(iconv_open(codePage.c_str(), "UTF-32LE")), m_from(iconv_open("UTF-32LE", codePage.c_str())) {}
    AnsiText(const AnsiText&) = delete;
    AnsiText& operator=(const AnsiText&) = delete;
    ~AnsiText() {
        iconv_close(m_to);
        iconv_close(m_from);
    }

    std::string To(const std::wstring& text) {
        if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
            return std::string(text.begin(), text.end());
        }
        return Convert(m_to, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    }

    std::wstring From(const char* bytes, std::size_t n) {
        if (std::all_of(bytes, bytes + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            return std::wstring(bytes, bytes + n);
        }
        const std::string raw = Convert(m_from, bytes, n);
        return std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    }

private:
    // The benches' texts all fit the code page.
    static std::string Convert(iconv_t cd, const char* data, std::size_t size) {
        // Puts the reused descriptor back to its initial state, so nothing of the previous text
        // carries over.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buffer[256];
        char* in = const_cast<char*>(data);
        while (size > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd, &in, &size, &outPtr, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            // E2BIG only means that the buffer is full: iconv has advanced in and size, and the
            // next round continues there. Another error ends the loop with what was converted so
            // far.
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        return out;
    }

    iconv_t m_to;
    iconv_t m_from;
};

}  // namespace duvo::bench
