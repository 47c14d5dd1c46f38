// The vocabulary of text in a WPS2002 document, one place for every mode, the fuzz
// targets and the tests: which 16-bit units are text, the cells that end or part runs of
// character cells (32-bit little-endian, the unit in the low half), and every fixed
// pattern a mode looks for: the region markers, the tags, terminators and records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qandor {

// A fixed byte pattern held as the little-endian cells it is compared by.
template <std::size_t Cells>
using CellPattern = std::array<std::uint32_t, Cells>;

// The cells of an 8-byte text, such as a region marker.
constexpr CellPattern<2> TextPattern(const char (&text)[9]) {
    CellPattern<2> cells{};
    for (int i = 0; i < 8; ++i) {
        cells[i / 4] |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * (i % 4));
    }
    return cells;
}

}  // namespace qandor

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

// The tests take any value, a cell's read with its outside (cells/bounded_input.h) too.
constexpr bool IsMenksoftUnit(std::uint64_t unit) { return unit >= kMenksoftFirst && unit <= kMenksoftLast; }

// A unit that character-range mode keeps.
constexpr bool IsCharRangeUnit(std::uint64_t unit) {
    return (unit >= kCharRangeAsciiFirst && unit <= kAsciiLast) || IsMenksoftUnit(unit);
}

// The unit of a text cell: printable ASCII (0x20-0x7E) or Menksoft.
constexpr bool IsCellTextUnit(std::uint64_t unit) {
    return (unit >= kCellAsciiFirst && unit <= kAsciiLast) || IsMenksoftUnit(unit);
}

// 0D 00 00 00 00 00 00 00: the two cells that end a paragraph; written as CR LF. As
// 16-bit units (character-range mode): 0x000D followed by 0x0000.
inline constexpr std::uint32_t kParagraphMarkCells[2] = {0x0000000D, 0x00000000};
inline constexpr std::uint16_t kParagraphEndUnit = 0x000D;

// The same two cells as a pattern.
inline constexpr CellPattern<2> kParagraphMark = {kParagraphMarkCells[0], kParagraphMarkCells[1]};

// FF FF FF FF: a separator cell, where a header's counts are anchored.
inline constexpr std::uint32_t kSeparatorCell = 0xFFFFFFFF;

// The region markers, 8 bytes of text each: a region runs from its start marker to the
// first end marker at or after it (text box: CFrameTe to WPS2002®; table: CTableEl to
// [WPSText; body text: [WPSText to PageInfo).
inline constexpr CellPattern<2> kFrameTextMarker = TextPattern("CFrameTe");
inline constexpr CellPattern<2> kWps2002Marker = TextPattern("WPS2002\xAE");
inline constexpr CellPattern<2> kTableElementMarker = TextPattern("CTableEl");
inline constexpr CellPattern<2> kWpsTextMarker = TextPattern("[WPSText");
inline constexpr CellPattern<2> kPageInfoMarker = TextPattern("PageInfo");

// 01 00 00 FF FF FF 00 00: one per text box, anywhere in the text-box region.
inline constexpr CellPattern<2> kTextBoxTag = {0xFF000001, 0x0000FFFF};
// 50 00 00 00 00 0E 00 00: ends a text box.
inline constexpr CellPattern<2> kBoxTerminator = {0x00000050, 0x00000E00};
// 50 00 00 00 00 00 00 00 00 00 20 00: ends a block of body text early, behind a run.
inline constexpr CellPattern<3> kClosingRecord = {0x00000050, 0x00000000, 0x00200000};
// Its first two cells; behind a separator cell and a zero cell, the end of the text.
inline constexpr CellPattern<2> kClosingStart = {kClosingRecord[0], kClosingRecord[1]};
static_assert(kBoxTerminator[0] == kClosingRecord[0], "a box terminator and a closing record begin alike");
// 02 00 00 00 00 00 00 00 00 00 00 00, twice: a table entry of one run of cells follows.
inline constexpr CellPattern<6> kSingleRunMarker = {2, 0, 0, 2, 0, 0};

}  // namespace qandor::cells
