/*
 * Converts between wide text, UTF-8 and a configurable code page, and offers small helpers for
 * trimming, formatting, time and comparison. UTF-8 is coded and decoded by hand, while the code
 * page goes through iconv. The code page name is process-wide behind a mutex; each thread keeps
 * its own pair of open converters and looks at the name again when a generation counter shows a
 * change.
 */
#include "tesk/StringUtil.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <mutex>
#include <vector>

namespace tesk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Values from D800 to DFFF are UTF-16 surrogates, not characters, so they are refused like values
// above 10FFFF.
bool isValidScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The value range picks the length: U+20AC is below 0x10000, so it takes three bytes, E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (!isValidScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct CodePage {
    std::mutex mutex;
    std::string name = "GBK";
    std::atomic<unsigned> generation{0};  // bumped by every change of the name
};
CodePage& codePage() {
    static CodePage cp;
    return cp;
}

// Converts with cd (reset first), replacing what the target cannot hold by `fallback`.
std::string iconvConvert(iconv_t cd, const char* data, std::size_t size, std::size_t unitSize,
                         const std::string& fallback) {
    // The converters are reused, so shift state left by an earlier text must be cleared.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended before the error check, because iconv may have converted good text ahead of the
        // point where it stopped.
        out.append(buffer, sizeof buffer - outLeft);
        if (rc == static_cast<std::size_t>(-1)) {
            // The buffer was merely full; iconv has already moved in and inLeft past the converted
            // part, so the next pass carries on from there.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one unit of input and mark it.
            std::size_t skip = std::min(unitSize, inLeft);
            in += skip;
            // The minimum matters when the input ends inside a unit: inLeft would otherwise wrap
            // around. At least one byte is skipped, so the loop ends.
            inLeft -= skip;
            out += fallback;
        }
    }
    return out;
}

// The converters of one thread for the code page in use: opening one costs far
// more than a short conversion, and record fields are converted by the thousand.
struct AnsiConverters {
    std::string name;
    // Differs from the shared counter's starting value of 0, so a thread's first call opens its
    // converters.
    unsigned generation = ~0u;
    iconv_t toAnsi = reinterpret_cast<iconv_t>(-1);
    iconv_t fromAnsi = reinterpret_cast<iconv_t>(-1);
    bool asciiSame = false;  // the code page stores ASCII as itself

    AnsiConverters() = default;
    AnsiConverters(const AnsiConverters&) = delete;
    AnsiConverters& operator=(const AnsiConverters&) = delete;
    ~AnsiConverters() { close(); }

    void close() {
        if (toAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(toAnsi);
        if (fromAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(fromAnsi);
        // Marks both as closed, so that a later close(), from use() or the destructor, does not
        // release them twice.
        toAnsi = fromAnsi = reinterpret_cast<iconv_t>(-1);
        asciiSame = false;
    }

    void use(const std::string& codePageName) {
        if (codePageName == name) return;
        close();
        // Stored before the opens are tried, so a name that iconv does not know is not tried again
        // until a different name is set. asciiSame then stays false.
        name = codePageName;
        toAnsi = iconv_open(name.c_str(), "UTF-32LE");
        fromAnsi = iconv_open("UTF-32LE", name.c_str());
        if (toAnsi == reinterpret_cast<iconv_t>(-1) || fromAnsi == reinterpret_cast<iconv_t>(-1)) return;
        std::u32string ascii;
        std::string expected;
        // All 128 codes are checked in both directions, as ToAnsi and FromAnsi skip iconv on the
        // strength of this flag. UTF-16, for one, fails: it stores "A" in two bytes.
        for (char32_t c = 0; c < 0x80; ++c) {
            ascii.push_back(c);
            expected.push_back(static_cast<char>(c));
        }
        asciiSame =
            iconvConvert(toAnsi, reinterpret_cast<const char*>(ascii.data()), ascii.size() * 4, 4, "?") == expected;
        if (asciiSame) {
            const std::string back = iconvConvert(fromAnsi, expected.data(), expected.size(), 1, "");
            asciiSame = back.size() == ascii.size() * 4 && std::memcmp(back.data(), ascii.data(), back.size()) == 0;
        }
    }
};

AnsiConverters& ansiConverters() {
    thread_local AnsiConverters converters;
    // While the number is unchanged, this load is the whole cost and the mutex is not touched.
    const unsigned generation = codePage().generation.load(std::memory_order_acquire);
    if (generation != converters.generation) {
        converters.use(StringUtil::AnsiCodePage());
        // This is the number read before the name. If the name changed in between, the stored
        // number is already old, and the next call checks again; storing a freshly read number
        // could hide that change.
        converters.generation = generation;
    }
    return converters;
}

}  // namespace

std::string StringUtil::ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) appendUtf8(out, static_cast<char32_t>(wc));
    return out;
}

// The lead byte gives the count of trailing bytes and the first payload bits. A refused sequence
// yields one U+FFFD and moves on by a single byte, so good text after the damage is still found.
std::wstring StringUtil::FromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // Stops reads past the end: for E2 82 alone, extra is 2 and 0 + 2 < 2 fails.
        bool ok = i + static_cast<std::size_t>(extra) < n || extra == 0;
        for (int k = 1; ok && k <= extra; ++k) {
            // Each trailing byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            if ((s[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[i + static_cast<std::size_t>(k)] & 0x3F);
        }
        // Smallest value for each count of trailing bytes, which rejects overlong forms: C0 AF
        // decodes to 0x2F, below 0x80.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[extra] || !isValidScalar(c)) {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

void StringUtil::SetAnsiCodePage(const std::string& iconvName) {
    std::lock_guard lock(codePage().mutex);
    // An empty name brings back the default.
    codePage().name = iconvName.empty() ? "GBK" : iconvName;
    // Raised after the name is stored, so a thread that sees the new number also finds the new
    // name.
    codePage().generation.fetch_add(1, std::memory_order_release);
}

std::string StringUtil::AnsiCodePage() {
    std::lock_guard lock(codePage().mutex);
    return codePage().name;
}

std::string StringUtil::ToAnsi(const std::wstring& text) {
    static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");
    AnsiConverters& converters = ansiConverters();
    // The cast to unsigned keeps a negative wchar_t from passing as ASCII.
    if (converters.asciiSame &&
        std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
        return std::string(text.begin(), text.end());
    }
    // Reached with no converter when iconv does not know the code page; the result is then empty,
    // even for ASCII text.
    if (converters.toAnsi == reinterpret_cast<iconv_t>(-1)) return {};
    return iconvConvert(converters.toAnsi, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t),
                        sizeof(wchar_t), "?");
}

std::wstring StringUtil::FromAnsi(const std::string& text) {
    AnsiConverters& converters = ansiConverters();
    if (converters.asciiSame &&
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::wstring(text.begin(), text.end());
    }
    if (converters.fromAnsi == reinterpret_cast<iconv_t>(-1)) return {};
    std::string raw = iconvConvert(converters.fromAnsi, text.data(), text.size(), 1, "");
    // Four bytes of UTF-32LE make one wchar_t. They are copied with memcpy, since the string's
    // bytes need not be aligned for wide characters.
    std::wstring out(raw.size() / sizeof(wchar_t), L'\0');
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(wchar_t));
    return out;
}

std::wstring StringUtil::ToWString(std::int64_t value) {
    return std::to_wstring(value);
}

std::wstring StringUtil::TrimSpace(const std::wstring& text) {
    // Only these six characters are trimmed; a full-width space (U+3000) stays.
    const wchar_t* spaces = L" \t\r\n\f\v";
    auto first = text.find_first_not_of(spaces);
    if (first == std::wstring::npos) return {};
    auto last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

std::wstring StringUtil::FormatWString(const wchar_t* format, ...) {
    if (!format) return {};
    std::vector<wchar_t> buffer(64);
    // vswprintf gives no length on overflow: grow until the text fits.
    while (buffer.size() <= (std::size_t{1} << 20)) {
        // vswprintf uses up the argument list, so each attempt must start it afresh.
        va_list args;
        va_start(args, format);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        // Sizes run 64, 256, 1024 and so on up to 1048576. A format that vswprintf rejects also
        // returns a negative number, so it goes through the same sizes before the empty result.
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

std::wstring StringUtil::CurrentTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's struct, so threads do not share a result.
    localtime_r(&now, &local);
    wchar_t buffer[32];
    std::size_t n = std::wcsftime(buffer, 32, L"%Y/%m/%d %T", &local);
    return std::wstring(buffer, n);
}

int StringUtil::StrICmp(const std::wstring& a, const std::wstring& b) {
    // Folding to lower case puts "_" (0x5F) before "B", which is compared as "b" (0x62).
    auto fold = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter text sorts first: "ab" against "ABC" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace tesk
