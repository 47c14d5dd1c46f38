// A stretch of text cells: where it lies, how it ends, and which of its cells are gaps
// or could be run lengths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cells/bounded_input.h"
#include "rescue/cell_bits.h"
#include "rescue/cell_reader.h"
#include "stop/stop.h"

namespace qandor {

// Text cells, and single other cells with text behind them: the cells of one or more runs
// of text and the run lengths between them. Ends at a paragraph mark, a separator cell, a
// closing record or box terminator, two cells that are not text, or the end of the range.
struct CellStretch {
    std::int64_t start = 0;      // offset of its first cell
    std::int64_t end = 0;        // offset of the cell that ends it
    std::size_t length = 0;      // its cells, (end - start) / 4
    std::size_t textCells = 0;   // of them, the text cells: those not taken for gaps
    std::size_t lengthLike = 0;  // of them, the cells whose unit could be a run length
    CellRead inFront = 0;        // the cell in front of it; kOutsideCell at the range's start
    bool endIsRunEnd = false;    // it ends on a cell of the range (not cut off by its end)
    bool paragraphEnd = false;   // it ends on a paragraph mark
    const std::uint8_t* cells = nullptr;

    // Cell i of the stretch, i < length.
    std::uint32_t cell(std::size_t i) const { return BoundedInput::LoadCell(cells + 4 * i); }
};

// Which cells of a stretch are gaps (cells that are not text, a run length's or damage's
// place) and which are ASCII text cells, whose units could be run lengths.
struct StretchCells {
    CellBits gaps;
    CellBits lengthLike;
};

// Reads the stretch that begins with the text cell at `start`, filling `marks`.
CellStretch ReadStretch(const CellReader& cells, std::int64_t start, StretchCells& marks, StopCheck* stop);

}  // namespace qandor
