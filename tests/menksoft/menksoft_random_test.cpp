// Random mixes of glyphs, spaces and other text (fixed seed): the conversion always
// completes, leaves no glyph code behind, keeps every unit that is neither a glyph nor a
// space, in order, and converts the stretches between such units independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "menksoft_test_util.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace {

bool IsGlyph(char16_t unit) { return unit >= 0xE234 && unit <= 0xE34F; }
bool IsSpaceClass(char16_t unit) { return unit == 0x0020 || unit == 0xE262 || unit == 0xE263; }
bool IsChunkUnit(char16_t unit) { return IsGlyph(unit) || unit == 0x0020; }

// Glyphs whose output depends on their surroundings, or that change their neighbours'.
constexpr char16_t kContextGlyphs[] = {
    0xE264,
    0xE266,
    0xE268,
    0xE26A,
    0xE26C,
    0xE274,
    0xE277,
    0xE27B,
    0xE27E,
    0xE27F,
    0xE280,
    0xE281,
    0xE282,
    0xE285,
    0xE289,
    0xE28D,
    0xE291,
    0xE296,
    0xE2A3,
    0xE2A9,
    0xE2AB,
    0xE2AD,
    0xE2B0,
    0xE2B5,
    0xE2B7,
    0xE2B9,
    0xE2BA,
    0xE2C1,
    0xE2D8,
    0xE2DF,
    0xE2E7,
    0xE2E8,
    0xE2EF,
    0xE2F1,
    0xE2F5,
    0xE2FD,
    0xE30E,
    0xE310,
    0xE313,
    0xE319,
    0xE320,
    0xE321,
    0xE329,
    0xE32C,
    0xE345,
    0xE236,
    0xE23F,
    // and those that the spelling for today's fonts reads in context
    0xE27D,
    0xE292,
    0xE29C,
    0xE29D,
    0xE2AA,
    0xE2E9,
    0xE2EA,
    0xE2EB,
    0xE2EC,
    0xE2F6,
    0xE30C,
    0xE30D,
    0xE312,
    0xE314,
    0xE317,
};
constexpr char16_t kSpaces[] = {0x0020, 0xE262, 0xE263};
// Latin, CJK, an emoji's surrogates (also alone), Unicode Mongolian, controls, the
// neighbours of the glyph range.
constexpr char16_t kOtherUnits[] = {
    u'a', u'中', 0xD83D, 0xDE00, 0x1820, 0x202F, 0x200D, 0x180B, 0x0000, 0xE233, 0xE350,
};

template <std::size_t N>
char16_t Pick(std::mt19937& rng, const char16_t (&units)[N]) {
    return units[rng() % N];
}

std::u16string RandomText(std::mt19937& rng) {
    std::u16string text(rng() % 25, u'\0');
    for (char16_t& unit : text) {
        const std::uint32_t kind = rng() % 20;
        if (kind < 8) {
            unit = Pick(rng, kContextGlyphs);
        } else if (kind < 14) {
            unit = static_cast<char16_t>(0xE234 + rng() % (0xE34F - 0xE234 + 1));
        } else if (kind < 17) {
            unit = Pick(rng, kSpaces);
        } else {
            unit = Pick(rng, kOtherUnits);
        }
    }
    return text;
}

class MenksoftRandom : public testing::TestWithParam<UnicodeSpelling> {};

INSTANTIATE_TEST_SUITE_P(Spellings, MenksoftRandom, testing::Values(UnicodeSpelling::Current, UnicodeSpelling::Legacy));

TEST_P(MenksoftRandom, KeepsOtherTextAndConvertsEachStretchAlone) {
    const UnicodeSpelling spelling = GetParam();
    std::mt19937 rng(20020611);
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = RandomText(rng);
        SCOPED_TRACE(Hex(text));
        const MenksoftConversion whole = ConvertMenksoftToUnicodeCounted(text, spelling);

        const auto glyphs = std::count_if(text.begin(), text.end(), IsGlyph);
        ASSERT_EQ(whole.glyphsConverted, static_cast<std::size_t>(glyphs));
        ASSERT_TRUE(std::none_of(whole.text.begin(), whole.text.end(), IsGlyph)) << Hex(whole.text);

        // Rebuild the output from the stretches of glyphs and spaces, each converted on
        // its own, with the other units put back between them.
        std::u16string rebuilt;
        std::u16string stretch;
        const auto flush = [&] {
            const std::u16string converted = ConvertMenksoftToUnicode(stretch, spelling);
            const auto spacesIn = std::count_if(stretch.begin(), stretch.end(), IsSpaceClass);
            const auto spacesOut = std::count_if(converted.begin(), converted.end(),
                                                 [](char16_t u) { return u == 0x0020 || u == 0x202F; });
            EXPECT_GE(spacesOut, spacesIn) << Hex(stretch) << " -> " << Hex(converted);
            EXPECT_EQ(converted.empty(), stretch.empty()) << Hex(stretch);
            rebuilt += converted;
            stretch.clear();
        };
        for (char16_t unit : text) {
            if (IsChunkUnit(unit)) {
                stretch += unit;
            } else {
                flush();
                rebuilt += unit;
            }
        }
        flush();
        ASSERT_EQ(Hex(whole.text), Hex(rebuilt));
    }
}

}  // namespace

namespace {

TEST(MenksoftCut, FirstPlaceAtOrAfterWhereNoChunkOrPairIsSplit) {
    const struct {
        const char* text;
        std::size_t from;
        std::size_t cut;
    } cases[] = {
        {"E264 E266", 0, 0},            // the start is always a cut
        {"E264 E266 E268 0061", 1, 3},  // not inside a word's glyphs
        {"E264 E266 0020 E268", 1, 2},  // before a space: it starts a chunk
        {"E264 E262 E268", 1, 1},
        {"E264 E263 E268", 2, 3},
        {"E264 D83D DE00 0061", 2, 3},  // not inside a surrogate pair
        {"E264 E266", 1, 2},            // the end
        {"0061", 5, 1},                 // past the end: the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextMenksoftCut(Units(c.text), c.from), c.cut) << c.text << " from " << c.from;
    }
}

class MenksoftCutPieces : public testing::TestWithParam<UnicodeSpelling> {};

INSTANTIATE_TEST_SUITE_P(Spellings, MenksoftCutPieces,
                         testing::Values(UnicodeSpelling::Current, UnicodeSpelling::Legacy));

TEST_P(MenksoftCutPieces, ConvertingThePiecesGivesTheWhole) {
    const UnicodeSpelling spelling = GetParam();
    std::mt19937 rng(2002);
    for (int round = 0; round < 5000; ++round) {
        const std::u16string text = RandomText(rng);
        SCOPED_TRACE(Hex(text));
        const MenksoftConversion whole = ConvertMenksoftToUnicodeCounted(text, spelling);
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const std::size_t cut = NextMenksoftCut(text, from);
            ASSERT_GE(cut, from);
            ASSERT_LE(cut, text.size());
            const MenksoftConversion head =
                ConvertMenksoftToUnicodeCounted(std::u16string_view(text).substr(0, cut), spelling);
            const MenksoftConversion tail =
                ConvertMenksoftToUnicodeCounted(std::u16string_view(text).substr(cut), spelling);
            ASSERT_EQ(Hex(head.text + tail.text), Hex(whole.text)) << "cut at " << cut;
            ASSERT_EQ(head.glyphsConverted + tail.glyphsConverted, whole.glyphsConverted);
        }
    }
}

}  // namespace

namespace {

// The conversion's short way for plain letters gives exactly what taking every letter
// through all of its rules gives, in both spellings, on random text and on real words.
TEST_P(MenksoftRandom, ShortWayEqualsGlyphByGlyph) {
    const UnicodeSpelling spelling = GetParam();
    std::mt19937 rng(1982);
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = RandomText(rng);
        const MenksoftConversion fast = ConvertMenksoftToUnicodeCounted(text, spelling);
        const MenksoftConversion full = ConvertMenksoftToUnicodeGlyphByGlyph(text, spelling);
        ASSERT_EQ(Hex(fast.text), Hex(full.text)) << Hex(text);
        ASSERT_EQ(fast.glyphsConverted, full.glyphsConverted);
    }
    // Long runs without a space or another unit, which take more room than one word.
    std::u16string run(100000, u'\0');
    for (char16_t& unit : run) unit = static_cast<char16_t>(0xE234 + rng() % (0xE34F - 0xE234 + 1));
    EXPECT_EQ(ConvertMenksoftToUnicodeCounted(run, spelling).text,
              ConvertMenksoftToUnicodeGlyphByGlyph(run, spelling).text);
}

}  // namespace
