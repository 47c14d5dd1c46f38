// The vector scans of rescue mode's search: over the bulk of a stretch of text cells,
// over bytes that hold no text cell, and over decoded text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rescue/cell_bits.h"

namespace qandor::rescue {

// How many cells from `at` on, at most `most`, are text cells that need no look at the
// cell behind them: a Menksoft unit, or an ASCII one other than 50 (P), with a high half
// of 0. The ASCII ones, whose units could be run lengths, get their bits set in `ascii`
// (cell `first` + k for the k-th cell from `at`; `ascii` has room up to first + most +
// 64) and are counted into `asciiCount`.
std::size_t PlainTextCells(const std::uint8_t* at, std::size_t most, std::size_t first, CellBits& ascii,
                           std::size_t& asciiCount);

// How many offsets from `at` on are sure to hold no text cell: at most 13, judged from
// the 16 bytes from `at` on, and 0 where fewer than 16 are left (`left` counts the bytes
// that lie in the range).
std::int64_t NotTextAhead(const std::uint8_t* at, std::int64_t left);

}  // namespace qandor::rescue
