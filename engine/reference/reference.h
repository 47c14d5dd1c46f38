// The plain path of both modes, which the routines the job runs are held to: they must
// give the same output count, the same units, the same ScanState and the same
// exception at the same point on every input. The tests, the differential fuzz target
// and the benchmarks compare the two; the programs never link this library.
//
// ExtractCharRange here is a routine of its own: one offset and one unit at a time,
// where the job's scans 64 offsets per window. ExtractFormat is the job's format mode
// reading its input step by step (Reading::StepByStep): the same locators and
// decoders, without the bulk skips and copies. A single region is compared the same
// way, with RunRegion over a BoundedInput that reads step by step.
#pragma once

#include <cstdint>
#include <span>

#include "modes.h"

namespace qandor {
class BoundedInput;
class UnitWriter;
}  // namespace qandor

namespace qandor {

namespace reference {

std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found);

// Rescue mode's search of text cells (rescue/cell_text.h), plain: RecoverCellText and
// CountStandingRunText without a stop.
std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out);
std::int64_t CountStandingRunText(const BoundedInput& input, std::int64_t begin, std::int64_t end);

}  // namespace reference

}  // namespace qandor
