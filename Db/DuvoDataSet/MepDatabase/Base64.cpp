/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Both decoders
 * collect 6-bit values in a group of four and share the helpers that classify characters and join
 * the bits. They differ in how they treat bad text: one keeps what it has read so far, the other
 * returns nothing unless the whole text is well formed.
 */
#include "Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The position of a character is its 6-bit value. SextetOf computes the inverse by ranges, so the
// two must change together.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kNotInAlphabet = -1;

// The 6-bit value of a character, or kNotInAlphabet.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return kNotInAlphabet;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Appends the bytes of count (2 to 4) sextets.
void AppendGroup(const std::array<int, 4>& s, std::size_t count, std::string& bytes) {
    // "TWFu" has the sextets 19, 22, 5 and 46: 19 << 2 plus the top two bits of 22 gives 77 ("M"),
    // and the next two lines give 97 ("a") and 110 ("n").
    bytes.push_back(static_cast<char>((s[0] << 2) | ((s[1] & 0x30) >> 4)));
    if (count > 2) bytes.push_back(static_cast<char>(((s[1] & 0x0F) << 4) | ((s[2] & 0x3C) >> 2)));
    if (count > 3) bytes.push_back(static_cast<char>(((s[2] & 0x03) << 6) | s[3]));
}

}  // namespace

std::string base64_encode(unsigned char const* bytes, unsigned int length) {
    std::string text;
    if (!bytes || length == 0) return text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((static_cast<std::size_t>(length) + 2) / 3 * 4);
    for (unsigned int at = 0; at < length; at += 3) {
        const unsigned int left = length - at;
        const std::uint32_t b0 = bytes[at];
        const std::uint32_t b1 = left > 1 ? bytes[at + 1] : 0;
        const std::uint32_t b2 = left > 2 ? bytes[at + 2] : 0;
        text.push_back(kAlphabet[b0 >> 2]);
        text.push_back(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        // Missing bytes count as zero bits and their characters become padding: the single byte
        // "M" (77) gives "TQ==".
        text.push_back(left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
        text.push_back(left > 2 ? kAlphabet[b2 & 63] : '=');
    }
    return text;
}

std::string base64_decode(std::string const& text) {
    std::string bytes;
    std::array<int, 4> group{};
    std::size_t count = 0;
    for (char c : text) {
        if (IsWhiteSpace(c)) continue;
        const int sextet = SextetOf(c);
        if (sextet == kNotInAlphabet) break;
        group[count++] = sextet;
        if (count == 4) {
            AppendGroup(group, 4, bytes);
            count = 0;
        }
    }
    // A single character left over carries only 6 bits, too few for a byte, and is dropped.
    if (count >= 2) {
        for (std::size_t i = count; i < 4; ++i) group[i] = 0;
        AppendGroup(group, count, bytes);
    }
    return bytes;
}

namespace duvo {

bool DecodeBase64Checked(const std::string& text, std::string& bytes) {
    // Cleared before text is read, so the two arguments must not be the same string.
    bytes.clear();
    std::string decoded;
    std::array<int, 4> group{};
    std::size_t count = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (IsWhiteSpace(c)) continue;
        // Nothing may follow the padding that ended the text.
        if (padding > 0 && (c != '=' || count + padding == 4)) return false;
        if (c == '=') {
            // Padding only completes a group of two or three characters.
            if (count < 2) return false;
            ++padding;
            continue;
        }
        const int sextet = SextetOf(c);
        if (sextet == kNotInAlphabet) return false;
        group[count++] = sextet;
        if (count == 4) {
            AppendGroup(group, 4, decoded);
            count = 0;
        }
    }
    // "TQ==" arrives here with two characters and two paddings and yields one byte; "TQ=" adds up
    // to three and is refused.
    if (padding > 0) {
        // A padded group must be four characters long.
        if (count + padding != 4) return false;
        AppendGroup(group, count, decoded);
    } else if (count != 0) {
        // A group cut short without its padding: the sender always pads.
        return false;
    }
    bytes = std::move(decoded);
    return true;
}

}  // namespace duvo
