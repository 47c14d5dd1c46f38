// The Menksoft glyph table: for every code point U+E234..U+E34F, what it becomes alone and
// in initial, medial and final position, which context rules may change that, and whether
// the glyph can start or end a word (used to repair a missing space between two words).
//
// The data is compiled at build time from engine/core/text/menksoft/menksoft.tsv by
// engine/core/text/menksoft/glyph_table_from_tsv.cmake into menksoft_glyph_table.cpp in the build tree.
//
// Menksoft-to-Unicode mapping derived from MongolCode.java in mongol-library
// (https://github.com/suragch/mongol-library), Copyright (c) 2017 suragch, MIT License.
#pragma once

#include <cstdint>
#include <string_view>

namespace qandor {

inline constexpr char16_t kFirstMenksoftGlyph = 0xE234;
inline constexpr char16_t kLastMenksoftGlyph = 0xE34F;
inline constexpr int kMenksoftGlyphCount = kLastMenksoftGlyph - kFirstMenksoftGlyph + 1;

// One output: up to four UTF-16 units (a letter with its joiners and variation selector,
// the two letters YA+I, or one supplementary code point as a surrogate pair).
struct MenksoftForm {
    char16_t units[4];
    std::uint8_t length;

    std::u16string_view View() const { return {units, length}; }
};

// The context rules a glyph is subject to, each bound to one position. The table's
// token for each is given in brackets.
enum MenksoftRule : std::uint16_t {
    kRuleSuffixIsolate = 1 << 0,         // [S1:isolate] suffix vowel written alone after NNBSP
    kRuleSuffixInitial = 1 << 1,         // [S1:initial] first letter of a suffix after NNBSP
    kRuleNaimaI = 1 << 2,                // [C1:medial] I between A and M takes FVS2
    kRuleLongToothUe = 1 << 3,           // [C2:medial] UE FVS1 loses the FVS1 where redundant
    kRuleEeBetweenVowels = 1 << 4,       // [C3:medial] EE between two vowels is a W
    kRuleNaBetweenVowels = 1 << 5,       // [C4:medial] N between two vowels is followed by ZWJ
    kRuleDottedNa = 1 << 6,              // [C5:medial] dotted N keeps FVS1 before a consonant only
    kRuleQaBeforeConsonant = 1 << 7,     // [C6:medial] Q before a consonant is a G
    kRuleGaGenderMedial = 1 << 8,        // [C7:medial] medial G takes FVS3 in a masculine word
    kRuleGaGenderFinal = 1 << 9,         // [C7:final] final G's FVS follows the word's gender
    kRuleHookedYa = 1 << 10,             // [C8:medial] hooked Y between a vowel and I takes FVS1
    kRuleWaBetweenConsonants = 1 << 11,  // [C9:medial] W between two consonants is an EE
};

struct MenksoftGlyph {
    MenksoftForm isolate;  // alone; for punctuation and spaces the only output
    MenksoftForm initial;  // empty for punctuation and spaces
    MenksoftForm medial;
    MenksoftForm final;
    std::uint16_t rules;  // MenksoftRule bits
    bool startsWord;      // may begin a word written without a space before it
    bool endsWord;        // may end a word written without a space after it
};

// Indexed by code point - kFirstMenksoftGlyph.
extern const MenksoftGlyph kMenksoftGlyphs[kMenksoftGlyphCount];

}  // namespace qandor
