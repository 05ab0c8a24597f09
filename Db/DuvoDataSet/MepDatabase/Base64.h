#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding). The two global functions
// are exported for the host; the checking decoder is the library's own.
#include <string>

// The Base64 text of length bytes, without line breaks.
std::string base64_encode(unsigned char const* bytes, unsigned int length);
// The bytes the text stands for. White space is skipped; decoding stops at the
// first "=" or other character outside the alphabet. Never fails.
std::string base64_decode(std::string const& text);

namespace duvo {

// Decodes text into bytes, skipping white space. False, with bytes empty, for
// anything else that is no Base64: a character outside the alphabet, padding
// anywhere but at the end, a group cut short or a padding that does not fit.
bool DecodeBase64Checked(const std::string& text, std::string& bytes);

}  // namespace duvo
