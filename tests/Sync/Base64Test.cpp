// The Base64 codec: the exported pair and the checking decoder the download uses.
#include <gtest/gtest.h>

#include <string>

#include "Base64.h"

namespace {

// Passes the length explicitly, so zero bytes inside the data are encoded like others.
std::string Encode(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

TEST(Base64, EncodesWithPaddingAndRoundTripsEveryLength) {
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("f"), "Zg==");
    EXPECT_EQ(Encode("fo"), "Zm8=");
    EXPECT_EQ(Encode("foo"), "Zm9v");
    EXPECT_EQ(Encode("foobar"), "Zm9vYmFy");
    std::string bytes;
    // Pass n works on n bytes, so the lengths 0 to 299 meet each remainder by three and with it
    // each form of padding.
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        const std::string text = Encode(bytes);
        // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 =
        // 8.
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(base64_decode(text), bytes);
        std::string checked;
        EXPECT_TRUE(duvo::DecodeBase64Checked(text, checked));
        EXPECT_EQ(checked, bytes);
        // The step 37 is odd, so the low eight bits run through all 256 byte values before they
        // repeat.
        bytes.push_back(static_cast<char>(n * 37 + 11));
    }
}

// Padding is optional here and ends the data, as do "-" and "_". A single character left over, as
// in "Zm9vY", carries six bits, too few for a byte, and is dropped.
TEST(Base64, LenientDecoderSkipsWhiteSpaceAndStopsAtWhatItCannotRead) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"Zg", "f"},
        {"Zg==", "f"},
        {"Zm8", "fo"},
        {"Zm9v\r\nYmFy", "foobar"},
        {" Zm9v YmFy ", "foobar"},
        {"Zg==Zm9v", "f"},
        {"Zm9v-YmFy", "foo"},
        {"Zm9v_YmFy", "foo"},
        {"Zm9vY", "foo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes);
    }
}

// Without white space the text must come in full groups of four, with padding only at the end.
TEST(Base64, CheckingDecoderRefusesWhatIsNoBase64) {
    const struct {
        const char* text;
        bool valid;
        std::string bytes;
    } cases[] = {
        {"", true, ""},           {"Zm9v\nYmFy\n", true, "foobar"},
        {"Zg==", true, "f"},      {"Zm8 =", true, "fo"},
        {"Zg", false, ""},        {"Zg=", false, ""},
        {"Zg===", false, ""},     {"Z===", false, ""},
        {"=Zg=", false, ""},      {"Zg==Zm9v", false, ""},
        {"Zm9v-YmFy", false, ""}, {"Zm9vYmF@", false, ""},
        {"Zm9vY", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand to prove that the output is replaced even on refusal, and no partial
        // result remains.
        std::string bytes = "left over";
        EXPECT_EQ(duvo::DecodeBase64Checked(c.text, bytes), c.valid);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
