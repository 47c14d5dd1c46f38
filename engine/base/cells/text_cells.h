// The vocabulary of text in a WPS2002 document, one place for every mode, the fuzz
// targets and the tests: which 16-bit units are text, and the cells that end or part
// runs of character cells (32-bit little-endian, the unit in the low half).
#pragma once

#include <cstdint>

namespace qandor::cells {

// Menksoft Mongolian glyph codes, in the Private Use Area: U+E234 to U+E34F.
inline constexpr std::uint16_t kMenksoftFirst = 0xE234;
inline constexpr std::uint16_t kMenksoftLast = 0xE34F;
inline constexpr std::uint16_t kMenksoftCount = kMenksoftLast - kMenksoftFirst + 1;  // 0x11C
// The high bytes of the Menksoft units, E2 (E234-E2FF) and E3 (E300-E34F).
inline constexpr std::uint8_t kMenksoftHighFirst = kMenksoftFirst >> 8;
inline constexpr std::uint8_t kMenksoftHighLast = kMenksoftLast >> 8;

// Printable ASCII up to 0x7E. Character-range mode keeps it from 0x1A on; a character
// cell counts as text (rescue mode) from the space on.
inline constexpr std::uint16_t kAsciiLast = 0x7E;
inline constexpr std::uint16_t kCharRangeAsciiFirst = 0x1A;
inline constexpr std::uint16_t kCellAsciiFirst = 0x20;

constexpr bool IsMenksoftUnit(std::uint32_t unit) { return unit >= kMenksoftFirst && unit <= kMenksoftLast; }

// A unit that character-range mode keeps.
constexpr bool IsCharRangeUnit(std::uint32_t unit) {
    return (unit >= kCharRangeAsciiFirst && unit <= kAsciiLast) || IsMenksoftUnit(unit);
}

// The unit of a text cell: printable ASCII (0x20-0x7E) or Menksoft.
constexpr bool IsCellTextUnit(std::uint32_t unit) {
    return (unit >= kCellAsciiFirst && unit <= kAsciiLast) || IsMenksoftUnit(unit);
}

// 0D 00 00 00 00 00 00 00: the two cells that end a paragraph; written as CR LF. As
// 16-bit units (character-range mode): 0x000D followed by 0x0000.
inline constexpr std::uint32_t kParagraphMarkCells[2] = {0x0000000D, 0x00000000};
inline constexpr std::uint16_t kParagraphEndUnit = 0x000D;

// FF FF FF FF: a separator cell, where a header's counts are anchored.
inline constexpr std::uint32_t kSeparatorCell = 0xFFFFFFFF;

}  // namespace qandor::cells
