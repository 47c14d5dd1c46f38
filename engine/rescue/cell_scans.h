// The vector scans of rescue mode's search: over the bulk of a stretch of text cells,
// over bytes that hold no text cell, and over decoded text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rescue/cell_stretch.h"

namespace qandor::rescue {

// What a step over the bulk of a stretch went past.
struct BulkCells {
    std::size_t cells = 0;       // cells passed
    std::size_t textCells = 0;   // of them, those that are text
    std::size_t lengthLike = 0;  // of those, the ones whose unit could be a run length
};

// The cells from `at` on, at most `most`, that go on with a stretch with no closer look:
// text cells that need no look at the cell behind them (a Menksoft unit, or an ASCII one
// other than 50 (P), with a high half of 0), and, where AVX-512 is there, other cells
// that have such a text cell right behind them (P standing for a letter, a text cell
// whose high half changed, a gap), but no separator. Cell k from `at` is cell first + k
// of the stretch; the bits of the ASCII cells and the P go to marks.lengthLike, those of
// the gaps to marks.gaps (both with room up to first + most + 64).
BulkCells StretchBulk(const std::uint8_t* at, std::size_t most, std::size_t first, StretchCells& marks);

// How many offsets from `at` on are sure to hold no text cell: at most 13, judged from
// the 16 bytes from `at` on, and 0 where fewer than 16 are left (`left` counts the bytes
// that lie in the range).
std::int64_t NotTextAhead(const std::uint8_t* at, std::int64_t left);

}  // namespace qandor::rescue
