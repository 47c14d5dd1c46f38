/*
 * Checks that bytes turned into UTF-16 and back come out unchanged, whether or not they are valid
 * UTF-8, which the last test tries on random strings.
 */
#include <gtest/gtest.h>

#include <random>

#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

TEST(LosslessUtf8, ValidTextDecodesAsUtf8) {
    EXPECT_EQ(Utf16FromLosslessUtf8("a\xE6\x96\x87\xF0\x9F\x98\x80"), u"a文\U0001F600");
    EXPECT_EQ(LosslessUtf8FromUtf16(u"a文\U0001F600"), "a\xE6\x96\x87\xF0\x9F\x98\x80");
}

TEST(LosslessUtf8, InvalidBytesBecomeEscapes) {
    struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"\xFF", u"\xDCFF"},
        {"\xC0\x80", u"\xDCC0\xDC80"},                      // overlong NUL
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
        {"\xE6\x96", u"\xDCE6\xDC96"},                      // cut short
    };
    // Each byte that cannot be decoded becomes a lone surrogate of its own, 0xDC00 plus the byte:
    // E6 96 gives DCE6 DC96. Going back, each gives its byte again.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16FromLosslessUtf8(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(LosslessUtf8FromUtf16(c.text), c.bytes);
    }
}

TEST(LosslessUtf8, EveryByteStringSurvivesTheRoundTrip) {
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        // About three bytes in four are 0x80 or above, so broken sequences are common.
        for (char& byte : bytes) byte = static_cast<char>(random() % 4 ? 0x80 + random() % 0x80 : random() % 0x80);
        ASSERT_EQ(LosslessUtf8FromUtf16(Utf16FromLosslessUtf8(bytes)), bytes);
    }
}

}  // namespace
