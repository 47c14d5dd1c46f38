// The two extraction modes over buffers: the contract of their input and output
// buffers, the read position they share, and their entry points. Kept inside the
// engine: ExtractDocument (qandor/document.h) allocates the buffers and runs the modes;
// the tests of single routines and the reference path use them directly.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "qandor/format_regions.h"

namespace qandor {

// Offset value of ScanState::cursor when it designates no cell.
inline constexpr std::int32_t kNoCell = std::numeric_limits<std::int32_t>::min();

// The read position shared by the routines of one mode. The job sets dataLength only;
// every mode sets the other fields before it reads them.
struct ScanState {
    std::int32_t dataLength = 0;    // bytes of file data in the input buffer
    std::int32_t cursor = kNoCell;  // offset of the cell examined last
    std::int32_t position = 0;      // offset at which the running mode reads next
    std::int32_t regionEnd = 0;     // offset of the current region's end marker
};

// Bytes of zero slack that follow the file data in the input buffer.
inline constexpr std::int32_t kInputSlack = 8;

// The two modes. `input` holds state.dataLength bytes of file data followed by
// kInputSlack zero bytes; `output` has room for 2 x state.dataLength units and is
// zero on entry. Each returns the number of units written from output[0] on.
// The second form of ExtractFormat also tells which regions it found.
std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found);

}  // namespace qandor
