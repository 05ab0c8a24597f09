// Value classes of Tabkit and the wide/UTF-8 text conversions.

#include <cstring>
#include <cwchar>

#include "Tabula.h"
#include "TabulaInternal.h"

namespace tabkit {

namespace {

// The lead byte tells the length of the sequence, and each following byte carries six bits,
// highest first. U+20AC takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC.
void putUnit(std::string& out, std::uint32_t cp) {
    // Generalised UTF-8 (up to six bytes), so any 31-bit unit round-trips.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x200000) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x4000000) {
        out.push_back(static_cast<char>(0xF8 | (cp >> 24)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 18) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // One bit is left for the lead byte, so 0x7FFFFFFF becomes FD BF BF BF BF BF. Bit 31 would
        // be lost here; appendUtf8 replaces such units before the call.
        out.push_back(static_cast<char>(0xFC | ((cp >> 30) & 0x01)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 24) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 18) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one generalised UTF-8 sequence at bytes[i]; false when malformed.
bool takeUnit(const unsigned char* s, std::size_t n, std::size_t& i, std::uint32_t& cp) {
    // The caller makes sure that i < n. On failure i keeps its value, so the caller decides how
    // far to skip, but cp may already have been overwritten.
    const unsigned char b = s[i];
    int extra = 0;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else if ((b & 0xFC) == 0xF8) {
        extra = 4;
        cp = b & 0x03;
    } else if ((b & 0xFE) == 0xFC) {
        extra = 5;
        cp = b & 0x01;
    } else {
        // Reached by a continuation byte without a lead (80 to BF) and by FE and FF.
        return false;
    }
    // i + extra is the index of the last byte needed. E2 as the first of two bytes needs index 2,
    // so the sequence is cut off and refused.
    if (i + static_cast<std::size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = s[i + static_cast<std::size_t>(k)];
        if ((c & 0xC0) != 0x80) return false;
        // Overlong forms pass: C1 81 gives (1 << 6) | 1 = 0x41. isValidUtf8 has to reject them
        // itself from the length used.
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

void appendUtf8(std::string& out, const wchar_t* text, std::size_t length) {
    if (!text) return;
    // Most texts are ASCII: copy that part directly.
    const std::size_t start = out.size();
    // Sized for one byte per unit, which is exact when the whole text is ASCII; the function then
    // ends without a further resize.
    out.resize(start + length);
    char* dst = out.data() + start;
    std::size_t i = 0;
    // The cast turns a negative wchar_t into a large number, so it leaves this loop and is handled
    // below.
    while (i < length && static_cast<std::uint32_t>(text[i]) < 0x80) {
        dst[i] = static_cast<char>(text[i]);
        ++i;
    }
    if (i == length) return;
    // The unused tail must go before putUnit appends, or its bytes would stand between the ASCII
    // part and the rest. For "aé" one byte is kept, then C3 A9 follows.
    out.resize(start + i);
    out.reserve(start + length + length / 2);
    for (; i < length; ++i) {
        std::uint32_t cp = static_cast<std::uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            cp &= 0xFFFF;
            // Two surrogates are joined into one code point: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. A surrogate without its partner is encoded alone in three
            // bytes, and fromUtf8 gives it back unchanged.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < length) {
                const std::uint32_t lo = static_cast<std::uint32_t>(text[i + 1]) & 0xFFFF;
                if (lo >= 0xDC00 && lo < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        } else if (cp >= 0x80000000u) {
            cp = 0xFFFD;  // negative wchar_t: no text unit
        }
        putUnit(out, cp);
    }
}

std::string toUtf8(const wchar_t* text, std::size_t length) {
    std::string out;
    appendUtf8(out, text, length);
    return out;
}

std::wstring fromUtf8(const char* bytes, std::size_t length) {
    std::wstring out;
    if (!bytes) return out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    // No sequence yields more units than it has bytes, so length is enough for the ASCII run. The
    // string is cut back to that run before decoding goes on.
    out.resize(length);
    std::size_t i = 0;
    while (i < length && s[i] < 0x80) {
        out[i] = static_cast<wchar_t>(s[i]);
        ++i;
    }
    if (i == length) return out;
    out.resize(i);
    while (i < length) {
        std::uint32_t cp = 0;
        // A malformed sequence costs one byte and gives one replacement character. This keeps the
        // loop moving and lets it resume at the next byte: E2 41 becomes U+FFFD and "A".
        if (!takeUnit(s, length, i, cp)) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            ++i;
            continue;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            // Splits what appendUtf8 joined: 0x1F600 - 0x10000 = 0xF600, whose upper bits give
            // D83D and whose lower ten bits give DE00.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            } else if (cp > 0x10FFFF) {
                // A surrogate pair reaches no further than U+10FFFF, so larger units cannot be
                // kept in 16-bit text.
                out.push_back(static_cast<wchar_t>(0xFFFD));
            } else {
                out.push_back(static_cast<wchar_t>(cp));
            }
        } else {
            // A 32-bit wchar_t takes the unit as it is, even above U+10FFFF, which completes the
            // round trip with putUnit.
            out.push_back(static_cast<wchar_t>(cp));
        }
    }
    return out;
}

bool isValidUtf8(const char* bytes, std::size_t length) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        std::uint32_t cp = 0;
        const std::size_t start = i;
        if (!takeUnit(s, length, i, cp)) return false;
        const std::size_t len = i - start;
        // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
        if (len > 4 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        // A code point that would fit a shorter form is overlong: C0 80 decodes to 0 but uses two
        // bytes, so it is refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    }
    return true;
}

std::wstring widenNarrow(const char* narrow) {
    if (!narrow) return std::wstring();
    const std::size_t n = std::strlen(narrow);
    // The text is read as UTF-8 only if all of it is strictly valid; otherwise each byte becomes
    // the character of the same number. C3 A9 gives "é" by the first way, and a lone E9 gives it
    // by the second.
    if (isValidUtf8(narrow, n)) return fromUtf8(narrow, n);
    std::wstring out;
    out.reserve(n);
    // Without the step through unsigned char, E9 would be sign-extended where char is signed and
    // no longer be 0xE9.
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(narrow[i])));
    return out;
}

}  // namespace tabkit

// --- CWsz ------------------------------------------------------------------------

CWsz::CWsz(const wchar_t* text) : m_text(text ? text : L"") {}

CWsz::CWsz(const wchar_t* text, int length) {
    if (!text) return;
    // A negative length takes the text up to its terminator; otherwise length is an upper limit
    // and an earlier zero ends the text.
    if (length < 0) {
        m_text = text;
    } else {
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(length) && text[n] != L'\0') ++n;
        m_text.assign(text, n);
    }
}

CWsz::CWsz(const std::wstring& text) : m_text(text) {}

CWsz::CWsz(std::wstring&& text) noexcept : m_text(std::move(text)) {}

// The second argument has no effect on the result.
CWsz::CWsz(const char* narrow, int /*zero*/) : m_text(tabkit::widenNarrow(narrow)) {}

CWsz& CWsz::operator=(const wchar_t* text) {
    // Null counts as empty text, since assigning a null pointer to a std::wstring is undefined.
    m_text = text ? text : L"";
    return *this;
}

CWsz& CWsz::operator=(const std::wstring& text) {
    m_text = text;
    return *this;
}

// --- CWszArray ----------------------------------------------------------------

void CWszArray::append(const wchar_t* text) {
    m_items.emplace_back(text ? text : L"");
}

void CWszArray::append(const std::wstring& text) {
    m_items.push_back(text);
}

void CWszArray::append(const CWsz& text) {
    m_items.push_back(text.str());
}

int CWszArray::find(const wchar_t* text) const {
    // Null looks for an empty item. The comparison is exact, including case, and the first of
    // several equal items wins.
    const wchar_t* wanted = text ? text : L"";
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == wanted) return static_cast<int>(i);
    }
    return -1;
}

int CWszArray::find(const std::wstring& text) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == text) return static_cast<int>(i);
    }
    return -1;
}

const wchar_t* CWszArray::wszAt(int index) const {
    // A bad index gives an empty text, not null, so the result can be used without a test. For a
    // valid index the pointer belongs to the item and lasts only until that item or the array is
    // changed.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return L"";
    return m_items[static_cast<std::size_t>(index)].c_str();
}

// --- CByteBuffer ------------------------------------------------------------------

CByteBuffer::CByteBuffer(const void* bytes, std::size_t length) {
    setData(bytes, length);
}

void CByteBuffer::setData(const void* bytes, std::size_t length) {
    // Null or zero length empties the buffer, so earlier contents do not remain after a call with
    // no data.
    if (!bytes || length == 0) {
        m_bytes.clear();
        return;
    }
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    m_bytes.assign(p, p + length);
}

// --- CFloatArray --------------------------------------------------------------

CFloatArray::CFloatArray(const float* values, int count) {
    // Null values or a count of zero or less leave the array empty.
    if (values && count > 0) m_values.assign(values, values + count);
}

float CFloatArray::valueAt(int index) const {
    // An index outside the array reads as 0.0f, which a caller cannot tell from a stored zero.
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size()) return 0.0f;
    return m_values[static_cast<std::size_t>(index)];
}
