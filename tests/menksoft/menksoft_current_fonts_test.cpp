// The spelling for today's fonts (the default): each change to the older spelling in the
// context where it applies, and the older spelling kept right beside it where it does not.
#include <gtest/gtest.h>

#include <string>

#include "menksoft_test_util.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace {

// One input with its expected result in both spellings, as hex units separated by spaces, which
// Units turns into a string.
struct Case {
    const char* what;
    const char* input;    // Menksoft units, hex
    // In the results 180B, 180C and 180D are the variation selectors FVS1 to FVS3, 180E is MVS,
    // 202F is NNBSP and 200D is ZWJ. A selector stands directly behind its letter, so before an
    // MVS: 182D 180D 180E 1820.
    const char* current;  // the default spelling, hex
    // Equal to the current spelling in rows that show where a change must not apply.
    const char* legacy;   // the older spelling, hex
};

TEST(MenksoftCurrentFonts, EachChangeInItsContext) {
    // Many rows come in pairs that differ in one glyph, to pin the condition and not just the
    // result. E313 behind E292 (1824) gives 1833 180B, but behind E26C (1820) a bare 1833.
    // Likewise E30D loses its 180B before E26A, which brings the MVS, and keeps it before the
    // plain E268. When a rule changes, keep both halves of its pair.
    const Case cases[] = {
        {"medial UE after a round consonant takes FVS1", "E2C1 E2AA E2B5", "182A 1826 180B 1828", "182A 1826 1828"},
        {"medial OE after M takes FVS1", "E2F1 E29C E2B5", "182E 1825 180B 1828", "182E 1825 1828"},
        {"medial OE after a round consonant takes FVS1", "E2C1 E29D E2B5", "182A 1825 180B 1828", "182A 1825 1828"},
        {"medial W before CH stays W", "E2C1 E32C E317 E268", "182A 1838 1834 1820", "182A 1827 1834 1820"},
        {"medial W between other consonants is EE", "E2C1 E32C E2B5", "182A 1827 1828", "182A 1827 1828"},
        {"looped D after round U takes FVS1", "E2C1 E292 E313 E268", "182A 1824 1833 180B 1820", "182A 1824 1833 1820"},
        {"looped D after another vowel stays bare", "E2C1 E26C E313 E268", "182A 1820 1833 1820",
         "182A 1820 1833 1820"},
        {"final D takes FVS1", "E2C1 E26C E312", "182A 1820 1833 180B", "182A 1820 1833"},
        {"dotted G after medial D takes FVS1", "E2C1 E26C E314 E2EA E268", "182A 1820 1833 182D 180B 1820",
         "182A 1820 1833 182D 1820"},
        {"dotted G after another consonant stays bare", "E2C1 E26C E301 E2EA E268", "182A 1820 1830 182D 1820",
         "182A 1820 1830 182D 1820"},
        {"G before MVS + A after medial D takes FVS3", "E2C1 E26C E314 E2E9 E26A", "182A 1820 1833 182D 180D 180E 1820",
         "182A 1820 1833 182D 180E 1820"},
        {"hooked Y before I takes no FVS1", "E2FD E26C E320 E27E E2D8 E26C E2B5", "1830 1820 1836 1822 182C 1820 1828",
         "1830 1820 1836 180B 1822 182C 1820 1828"},
        {"hooked Y before final I takes no FVS1", "E2FD E26C E320 E27B", "1830 1820 1836 1822",
         "1830 1820 1836 180B 1822"},
        {"space before a detached medial I: SPACE, ZWJ", "E2C1 E268 0020 E27E E2B5", "182A 1820 0020 200D 1822 1828",
         "182A 1820 202F 1822 1828"},
        {"space before a detached final I: SPACE, ZWJ", "E2C1 E268 0020 E27B", "182A 1820 0020 200D 1822",
         "182A 1820 202F 1822"},
        {"the suffix space stays NNBSP before I", "E2C1 E268 E263 E27B", "182A 1820 202F 1822", "182A 1820 202F 1822"},
        {"a space before another suffix glyph stays NNBSP", "0020 E282", "202F 1822", "202F 1822"},
        {"feminine G in a masculine word: FVS2 for FVS3", "E2C8 E326 E289 E2EF E327 E26C E2F3",
         "182B 1837 1823 182D 180C 1837 1820 182E", "182B 1837 1823 182D 180D 1837 1820 182E"},
        {"feminine G after medial I: FVS2", "E2C1 E277 E27E E2EF E2B5", "182A 1821 1822 182D 180C 1828",
         "182A 1821 1822 182D 1828"},
        {"feminine G in a feminine word elsewhere: bare", "E2C1 E277 E2EF E2B5", "182A 1821 182D 1828",
         "182A 1821 182D 1828"},
        {"feminine G before medial W: FVS2 and W", "E2C1 E277 E2EF E32C E2B5", "182A 1821 182D 180C 1838 1828",
         "182A 1821 182D 1827 1828"},
        {"feminine G before medial M (E2F6): FVS2", "E2C1 E277 E2EB E2F6 E268", "182A 1821 182D 180C 182E 1820",
         "182A 1821 182D 182E 1820"},
        {"feminine G before another M: bare", "E2C1 E277 E2EB E2F4 E268", "182A 1821 182D 182E 1820",
         "182A 1821 182D 182E 1820"},
        // No selector that today's fonts leave undefined (and draw as a box).
        {"T FVS1 before MVS + A loses FVS1", "E295 E30D E26A", "1825 1832 180E 1820", "1825 1832 180B 180E 1820"},
        {"T FVS1 at the start before MVS + E", "E30C E274", "200D 1832 180E 1821", "200D 1832 180B 180E 1821"},
        {"I FVS1 before MVS + A loses FVS1", "E2C1 E27D E26A", "182A 1822 180E 1820", "182A 1822 180B 180E 1820"},
        {"T FVS1 before a plain final A keeps it", "E295 E30D E268", "1825 1832 180B 1820", "1825 1832 180B 1820"},
        {"feminine G after I before MVS + A: no FVS2", "E2C1 E27F E2F0 E26A", "182A 1822 182D 180E 1820",
         "182A 1822 182D 180E 1820"},
        {"dotted G after D before MVS + A: no FVS1", "E295 E313 E2EC E26A", "1825 1833 182D 180E 1820",
         "1825 1833 182D 180E 1820"},
        {"G before MVS + A after D in a feminine word: no FVS3", "E271 E314 E2E9 E26A", "1821 1833 182D 180E 1820",
         "1821 1833 182D 180E 1820"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure of any of the three checks below, which go on to the next row
        // instead of stopping.
        SCOPED_TRACE(std::string(c.what) + ": " + c.input);
        // Called without a spelling to pin the default; the next line names Current outright, so a
        // changed default fails here alone. Both sides pass through Hex, so a mismatch prints
        // readable code points instead of private-use characters.
        EXPECT_EQ(Hex(ConvertMenksoftToUnicode(Units(c.input))), Hex(Units(c.current)));
        EXPECT_EQ(Hex(ConvertMenksoftToUnicode(Units(c.input), UnicodeSpelling::Current)), Hex(Units(c.current)));
        EXPECT_EQ(Hex(Legacy(Units(c.input))), Hex(Units(c.legacy)));
    }
}

// Outside the respelled glyphs and their contexts both spellings agree: every glyph alone
// and between two neutral letters.
TEST(MenksoftCurrentFonts, OtherGlyphsSpelledAlike) {
    // Glyphs whose own output may differ between the spellings in the short texts below. A glyph
    // that gets a new respelling there belongs in this list, and in the table above with its
    // context. E27B and E27E are absent although a space before them is respelled, because none of
    // these texts puts a space there.
    const std::u16string respelled =
        Units("E27D E29C E29D E2AA E2E9 E2EA E2EB E2EC E2EF E2F0 E30C E30D E312 E313 E320 E32C");
    // The whole glyph range, both ends included: 284 codes, of which the 16 listed above are
    // skipped.
    for (char16_t glyph = 0xE234; glyph <= 0xE34F; ++glyph) {
        if (respelled.find(glyph) != std::u16string::npos) continue;
        // The glyph alone, in the middle, at the end and at the start, since its position in the
        // word can change its spelling. E2C1 in front is the round consonant that sets off several
        // rules in the table, so a glyph wrongly caught by one of them would show here.
        for (const std::u16string& text : {std::u16string{glyph}, std::u16string{0xE2F1, glyph, 0xE268},
                                           std::u16string{0xE2C1, glyph}, std::u16string{glyph, 0xE268}}) {
            EXPECT_EQ(Hex(ConvertMenksoftToUnicode(text)), Hex(Legacy(text))) << Hex(text);
        }
    }
}

// An unknown or empty name gives nullopt and does not fall back to the default spelling, so a
// caller can tell a mistyped name from a chosen one.
TEST(MenksoftCurrentFonts, SpellingNames) {
    EXPECT_EQ(UnicodeSpellingFromName(u"current"), UnicodeSpelling::Current);
    EXPECT_EQ(UnicodeSpellingFromName(u"legacy"), UnicodeSpelling::Legacy);
    EXPECT_EQ(UnicodeSpellingFromName(u"noto"), std::nullopt);
    EXPECT_EQ(UnicodeSpellingFromName(u""), std::nullopt);
}

}  // namespace
