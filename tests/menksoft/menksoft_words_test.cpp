// Menksoft -> Unicode on words: known conversions, each context rule at work (and not at
// work where its condition fails), spaces, and text around the Mongolian.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "menksoft_test_util.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace {

// One row of a conversion table. ExpectConversions turns both hex strings into UTF-16 with Units
// and converts the input with Legacy, so the expected outputs below hold for the older spelling
// only.
struct Case {
    const char* what;
    // Ordinary characters may stand among the glyph codes, as 0020 or 4E2D do in some rows. A
    // token that is not wholly hex, or is past 10FFFF, makes Units throw and ends the test with an
    // exception.
    const char* input;     // Menksoft units, hex
    // Put through Units and Hex before the comparison, so a code point past FFFF is compared as
    // its surrogates: 11660 becomes "D805 DE60".
    const char* expected;  // Unicode code points, hex
};

// The span takes its length from the array passed in, so a row can be added to a table without
// changing a count. A row that fails does not stop the ones after it.
void ExpectConversions(std::span<const Case> cases) {
    for (const Case& c : cases) {
        // The input is part of the trace because several rows share one description, such as
        // "isolate" or "initial"; the description alone would not tell which row failed.
        SCOPED_TRACE(std::string(c.what) + ": " + c.input);
        // Comparing hex rather than raw text makes a failure readable: joiners, variation
        // selectors and the different spaces would be invisible or look alike when printed.
        EXPECT_EQ(Hex(Legacy(Units(c.input))), Hex(Units(c.expected)));
    }
}

// Whole words, where several rules work on one chunk. The output need not have one unit per glyph:
// in the "missing space" row 7 glyphs give 9 units, since a 0020 is inserted after the second
// glyph and the last one, E26A, becomes 180E 1820.
TEST(MenksoftToUnicode, KnownWords) {
    const Case cases[] = {
        {"lone medial A wrapped in ZWJs", "E26C", "200D 1820 200D"},
        {"dotted masculine initial Q alone is G", "E2CF", "182D"},
        {"initial D alone is T", "E30E", "1832"},
        {"double-tooth I alone is Y+I", "E281", "200D 1836 1822 200D"},
        {"ornamental birga", "E23F", "11660"},
        {"suffix space", "E263", "202F"},
        {"bichig", "E2C1 E27F E317 E27E E2E8", "182A 1822 1834 1822 182D"},
        {"sig", "E2FD E27E E2E7", "1830 1822 182D 180B"},
        {"program", "E2C8 E326 E289 E2EF E327 E26C E2F3", "182B 1837 1823 182D 180D 1837 1820 182E"},
        {"egeshig + suffix", "E271 E2EB E277 E301 E27E E2E8 E263 E27A E2B9 E2A3",
         "1821 182D 1821 1830 1822 182D 202F 1822 1828 1826"},
        {"yin suffix", "E263 E321 E27E E2B5", "202F 1836 1822 1828"},
        {"naima", "E2B1 E26C E27E E2F5 E268", "1828 1820 1822 180C 182E 1820"},
        {"sayihan", "E2FD E26C E320 E27E E2D8 E26C E2B5", "1830 1820 1836 180B 1822 182C 1820 1828"},
        {"cholmonodo", "E315 E289 E2FB E2F5 E289 E2BA E288 E313 E285",
         "1834 1823 182F 182E 1823 1828 200D 1823 180B 1833 1823"},
        {"deng + suffix I", "E310 E2A9 E2BB E263 E282", "1833 180B 1826 1829 202F 1822"},
        {"uniye + suffix", "E2A2 E2B7 E27E E31F E274 E263 E308 E276 E321 E27E E2EB E277 E2B5",
         "1826 1828 1822 1836 180E 1821 202F 1832 1821 1836 1822 182D 1821 1828"},
        {"dotted medial N before a consonant", "E342 E2F4 E2B9 E30A", "183D 182E 1828 180B 1832"},
        {"long-tooth UE in a later syllable", "E34B E26C E302 E2A9 E326 E29E E2BB",
         "1840 1820 1830 1826 180B 1837 1825 1829"},
        {"medial W at the word end", "E342 E32C", "183D 1838 200D"},
        {"missing space between two words", "E34F E27B E2FE E291 E327 E2D6 E26A",
         "1842 1822 0020 1830 1824 1837 182C 180E 1820"},
        {"J after NNBSP is Y", "E263 E319 E27E E2B5", "202F 1836 1822 1828"},
        {"W between two consonants is EE", "E345 E329 E2BB", "183E 1827 1829"},
        {"EE between two vowels is W", "E266 E2B0 E268", "1820 1838 1820"},
    };
    ExpectConversions(cases);
}

// Many rows are near twins of others, differing in the one neighbour that a rule looks at. E27E
// after E26C gives 1822 180C before the M of "naima" above, but plain 1822 before E2B5 here. E2E7
// gives 182D 180B in "sig", whose only vowel is I, but bare 182D once an A or E stands in the
// chunk.
TEST(MenksoftToUnicode, ContextRulesHoldOnlyInTheirContext) {
    const Case cases[] = {
        {"I between A and a non-M keeps no FVS2", "E2B1 E26C E27E E2B5", "1828 1820 1822 1828"},
        {"UE FVS1 after one consonant: first syllable, FVS1 dropped", "E2C1 E2A9 E2B5", "182A 1826 1828"},
        // The first-syllable test counts units of the chunk's output, and a leading space
        // is one of them.
        {"UE FVS1 after space + consonant keeps FVS1", "0020 E2C1 E2A9 E2B5", "0020 182A 1826 180B 1828"},
        {"EE after a consonant stays EE", "E2C1 E2B0 E268", "182A 1827 1820"},
        {"N after a consonant gets no ZWJ", "E2F1 E2BA E268", "182E 1828 1820"},
        {"dotted N before a vowel loses FVS1", "E2F1 E2B9 E268", "182E 1828 1820"},
        {"Q before a consonant is G", "E2F1 E26C E2D8 E2B5", "182E 1820 182D 1828"},
        {"feminine Q before a consonant is G", "E2F1 E277 E2DF E2B5", "182E 1821 182D 1828"},
        {"feminine Q before a vowel stays Q", "E2F1 E277 E2DF E268", "182E 1821 182C 1820"},
        {"second final G in a masculine word: FVS2", "E2C1 E26C E2E8", "182A 1820 182D 180C"},
        {"final G in a masculine word: bare", "E2C1 E26C E2E7", "182A 1820 182D"},
        {"final G in a feminine word: bare", "E2C1 E277 E2E7", "182A 1821 182D"},
        {"medial G in a feminine word: no FVS3", "E2C1 E277 E2EF E2B5", "182A 1821 182D 1828"},
        // The gender scan reads the whole chunk, across an inserted space or punctuation:
        // the A of the first word makes the final G of "sig" masculine.
        {"gender across an inserted space", "E2C1 E268 E2FD E27E E2E7", "182A 1820 0020 1830 1822 182D"},
        {"gender across punctuation", "E2C1 E26C E236 E2FD E27E E2E7", "182A 1820 200D 1802 1830 1822 182D"},
        {"hooked Y before a non-I: no FVS1", "E2FD E26C E320 E26C E2B5", "1830 1820 1836 1820 1828"},
        {"W after a vowel stays W", "E2F1 E26C E32C E2B5", "182E 1820 1838 1828"},
    };
    ExpectConversions(cases);
}

// After an NNBSP the first letter of a suffix is the suffix's plain letter.
TEST(MenksoftToUnicode, SuffixLettersAfterNnbsp) {
    // E263 supplies the 202F. A glyph with nothing after it is read as isolate; a following E268
    // makes it initial and adds the closing 1820 to the output. The last two rows differ in the
    // leading E263 alone: with it E319 gives 1836, without it 1835, though an inserted space
    // stands before the glyph in both.
    const Case cases[] = {
        {"isolate", "E263 E27B", "202F 1822"},
        {"isolate", "E263 E27C", "202F 1822"},
        {"isolate", "E263 E282", "202F 1822"},
        {"isolate O read as U", "E263 E285", "202F 1824"},
        {"isolate", "E263 E28D", "202F 1824"},
        {"isolate OE read as UE", "E263 E296", "202F 1826"},
        {"isolate", "E263 E2A3", "202F 1826"},
        {"initial", "E263 E27E E268", "202F 1822 1820"},
        {"initial", "E263 E27F E268", "202F 1822 1820"},
        {"initial", "E263 E280 E268", "202F 1822 1820"},
        {"initial", "E263 E291 E268", "202F 1824 1820"},
        {"initial", "E263 E292 E268", "202F 1824 1820"},
        {"initial", "E263 E2AB E268", "202F 1826 1820"},
        {"initial", "E263 E2AC E268", "202F 1826 1820"},
        {"initial D without FVS1", "E263 E310 E268", "202F 1833 1820"},
        {"initial D without FVS1", "E263 E313 E268", "202F 1833 1820"},
        {"initial J read as Y", "E263 E319 E268", "202F 1836 1820"},
        {"initial J read as Y", "E263 E31A E268", "202F 1836 1820"},
        {"initial Y without FVS1", "E263 E321 E268", "202F 1836 1820"},
        // The chunk stays a suffix chunk after an inserted space.
        {"across an inserted space", "E263 E2C1 E268 E319 E27E E2B5", "202F 182A 1820 0020 1836 1822 1828"},
        {"without NNBSP J stays J", "E2C1 E268 E319 E27E E2B5", "182A 1820 0020 1835 1822 1828"},
    };
    ExpectConversions(cases);
}

TEST(MenksoftToUnicode, Spaces) {
    // E262 and 0020 are decided by the glyph that follows, E263 is not. So E319 gives 1835 after
    // E262, which stays 0020, while after E263 it gives 1836. With two spaces before E282 only the
    // second becomes 202F.
    const Case cases[] = {
        {"unknown space alone", "E262", "0020"},
        {"space alone", "0020", "0020"},
        {"suffix space before an ordinary letter", "E263 E2C1 E26C", "202F 182A 1820 200D"},
        {"unknown space before a suffix glyph is NNBSP", "E262 E282", "202F 1822"},
        {"space before a suffix glyph is NNBSP", "0020 E27E E2B5", "202F 1822 1828"},
        {"the same glyphs without the space", "E27E E2B5", "200D 1822 1828"},
        {"unknown space before J stays a space", "E262 E319 E27E E2B5", "0020 1835 1822 1828"},
        {"only the space next to the suffix", "0020 0020 E282", "0020 202F 1822"},
        {"space before Latin", "0020 0061", "0020 0061"},
    };
    ExpectConversions(cases);
}

// A plain or unknown space is NNBSP exactly before the glyphs that begin a suffix.
TEST(MenksoftToUnicode, SpaceBeforeEachGlyph) {
    // This list is narrower than the set of glyphs that change after E263: E27F and E319 are read
    // as suffix letters there, yet a plain space in front of them stays 0020. The two tables must
    // therefore be kept apart.
    const std::u16string suffixStarts = Units(
        "E267 E27B E27E E280 E282 E285 E289 E28A E28D E291 E292 E296 E29E E29F E2A3 E2AB E2AC "
        "E31F E321");
    // Both ends are included, 284 codes in all, so a glyph wrongly added to the suffix starts
    // fails here just as a missing one does.
    for (char16_t glyph = 0xE234; glyph <= 0xE34F; ++glyph) {
        // The two space glyphs are spaces themselves, not letters or punctuation that could follow
        // one.
        if (glyph == 0xE262 || glyph == 0xE263) continue;
        const char16_t expected = suffixStarts.find(glyph) != std::u16string::npos ? 0x202F : 0x0020;
        for (char16_t space : {char16_t{0x0020}, char16_t{0xE262}}) {
            // The braces build a string of two units. Only the first unit of the output is
            // compared, since what follows depends on the glyph: 0020 E282 gives 202F 1822, and
            // 202F is checked.
            const std::u16string out = Legacy(std::u16string{space, glyph});
            EXPECT_EQ(Hex(out.substr(0, 1)), Hex(std::u16string(1, expected))) << Hex(out);
        }
        // The suffix space is NNBSP before anything.
        EXPECT_EQ(Legacy(std::u16string{0xE263, glyph})[0], 0x202F);
    }
}

// The same glyph is converted differently by what follows it: E26A after E2C1 gives 180E 1820 at
// the end of the text, but plain 1820 when E2FD follows and a space is inserted. In the last row
// the punctuation E236 cuts E268 off from E2C1, so it gets the 200D of a glyph with no letter
// before it.
TEST(MenksoftToUnicode, WordBoundaries) {
    const Case cases[] = {
        // The word end is read with the next word's first glyph as its neighbour: final
        // A FVS1 comes out as a medial A, not as MVS + A.
        {"missing space after final A FVS1", "E2C1 E26A E2FD E268", "182A 1820 0020 1830 1820"},
        {"final A FVS1 at a real word end", "E2C1 E26A", "182A 180E 1820"},
        {"no space where the first glyph cannot end a word", "E26C E2FD", "200D 1820 1830"},
        {"punctuation splits positions but not the chunk", "E2C1 E236 E268", "182A 1802 200D 1820"},
    };
    ExpectConversions(cases);
}

TEST(MenksoftToUnicode, TextAroundMongolianIsUnchanged) {
    const std::u16string unchanged[] = {
        u"",
        u"Qandor 2002, plain ASCII.",
        u"蒙古文文档",
        u"\U0001F600 emoji",
        u"\u182E\u1823\u1829\u182D\u1824\u182F \u202F\u1822",    // Unicode Mongolian stays
        std::u16string{u'\xD800', u'x', u'\xDC00'},              // lone surrogates
        std::u16string{u'\xE233', u'\xE350', u'\0', u'\xF8FF'},  // just outside the glyph range
        u"\u200D\u180B\r\n\t",
    };
    for (const std::u16string& text : unchanged) {
        EXPECT_EQ(Hex(Legacy(text)), Hex(text));
    }

    // Glyphs are converted while their neighbours are copied. In the last row the first 200D is
    // the input's own and the second is added for E268, which the copied character cuts off from
    // E2C1. In the row before it the space becomes 202F although Latin stands in front, because
    // only the glyph behind it counts.
    const Case around[] = {
        {"word in brackets before CJK", "0028 E2C1 E26C E2E8 0029 0020 4E2D 6587",
         "0028 182A 1820 182D 180C 0029 0020 4E2D 6587"},
        {"suffix between Latin and an emoji", "0061 E263 E282 1F600", "0061 202F 1822 1F600"},
        {"a space between Latin and a suffix glyph is the suffix's NNBSP", "0078 0020 E282", "0078 202F 1822"},
        {"a non-glyph ends the word: each side converted apart", "E2C1 200D E268", "182A 200D 200D 1820"},
    };
    ExpectConversions(around);
}

TEST(MenksoftToUnicode, CountsTheGlyphsItConverts) {
    // The five that count are E2C1, E26C, E263, E282 and E234: the suffix space and punctuation
    // are glyphs too. The second 0020 stands before punctuation and stays a space.
    const std::u16string text = Units("0061 0062 0020 E2C1 E26C E263 E282 0020 E234 E350");
    const MenksoftConversion result = LegacyCounted(text);
    EXPECT_EQ(result.glyphsConverted, 5u);  // not the U+0020 spaces, not E350
    // The counting call and the plain one must give the same text.
    EXPECT_EQ(result.text, Legacy(text));
    EXPECT_EQ(LegacyCounted(u"plain text").glyphsConverted, 0u);
}

}  // namespace
