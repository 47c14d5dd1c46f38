// Paragraphs of the body text that the text decoder read whole and found laid out as the
// format says: what rescue mode's search need not read again to count the text standing
// in a region its decoder went through (see cell_text.h).
#pragma once

#include <cstdint>
#include <vector>

namespace qandor {

// A chain of runs as the bytes hold it: the run length at `start`, that many text cells
// (each with a high half of 0 and a text unit, cells::IsCellTextUnit), the next run length
// right behind them, and so on; the last run ends on a paragraph mark or on a closing
// record (50 00 00 00 00 00 00 00) at end(). Every run length is 1 to 0xE233 and not
// 0x0E00, and there are at most kMostCells cells in front of end(): no run length of the
// chain is a separator, a mark, a Menksoft unit or the second cell of a box terminator.
struct CheckedParagraph {
    static constexpr std::uint32_t kMostCells = 0xE234;

    std::int32_t start = 0;   // offset of the first run length
    std::uint16_t cells = 0;  // from `start` to the end marker: run lengths and text cells
    std::uint16_t units = 0;  // of them the text cells: the sum of the run lengths

    std::int64_t end() const { return start + 4 * std::int64_t{cells}; }
};

// In file order, none overlapping another.
using CheckedParagraphs = std::vector<CheckedParagraph>;

}  // namespace qandor
