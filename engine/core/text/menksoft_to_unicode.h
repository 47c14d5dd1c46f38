// Menksoft glyph codes (Private Use Area U+E234..U+E34F, as stored by Menksoft-era
// Mongolian documents) -> standard Unicode Mongolian.
//
// Menksoft codes name shapes, not letters: one letter has a code for each of its
// positional and variant shapes. The conversion reads each run of glyphs word by word,
// works out each glyph's position from its neighbours, and emits the Unicode letter plus
// the ZWJ / free variation selectors / MVS / NNBSP that make a Unicode font draw the same
// shape. Everything outside the glyph range (Latin, CJK, surrogates, Unicode Mongolian,
// controls) is copied unchanged, except that U+0020 takes part as a word separator and
// may become U+202F NNBSP before a suffix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qandor/unicode_spelling.h"

namespace qandor {

struct MenksoftConversion {
    std::u16string text;
    std::size_t glyphsConverted = 0;  // input units in U+E234..U+E34F
};

MenksoftConversion ConvertMenksoftToUnicodeCounted(std::u16string_view text,
                                                   UnicodeSpelling spelling = UnicodeSpelling::Current);

std::u16string ConvertMenksoftToUnicode(std::u16string_view text, UnicodeSpelling spelling = UnicodeSpelling::Current);

// The same conversion written into `room` from its start: `room` is grown as needed and
// never shrunk, so that converting a long text a piece at a time makes its room once.
// Returns the converted units (a view into `room`, valid until its next use) and adds the
// units in U+E234..U+E34F to `glyphsConverted`.
std::u16string_view ConvertMenksoftToUnicodeInto(std::u16string_view text, UnicodeSpelling spelling,
                                                 std::u16string& room, std::size_t& glyphsConverted);

// The same conversion with every letter taken through all of its rules, also those whose
// plain form is the whole answer: what the tests hold the conversion's short way to.
MenksoftConversion ConvertMenksoftToUnicodeGlyphByGlyph(std::u16string_view text, UnicodeSpelling spelling);

// The first index at or after `from` (clamped to the end) where `text` may be cut for
// converting it a piece at a time: converting text[0, i) and text[i, end) one after the
// other gives exactly what converting the whole gives. Such a cut lies before any unit
// that neither belongs to a word's run of glyphs nor ends a surrogate pair; the start
// and the end of the text are always cuts.
std::size_t NextMenksoftCut(std::u16string_view text, std::size_t from);

}  // namespace qandor
