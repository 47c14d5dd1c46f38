// The plain routines of both modes: one offset, one cell, one unit at a time, each
// step as the format is read. They are the yardstick for the routines that the job
// runs (ExtractCharRange, ExtractFormat and the locators and decoders of
// format_mode.h), which skip and copy in bulk and must give the same output count,
// the same units, the same ScanState and the same exception at the same point on
// every input. The tests and the differential fuzz target compare the two.
#pragma once

#include <cstdint>
#include <span>

#include "bounded_input.h"
#include "extraction.h"
#include "unit_writer.h"

namespace reference {

std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state,
                              std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output, FormatRegions& found);

void LocateTextBoxRegion(const BoundedInput& input, ScanState& state);
void LocateTableRegion(const BoundedInput& input, ScanState& state);
void LocateTextRegion(const BoundedInput& input, ScanState& state);

void DecodeTextBoxRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);
void DecodeTableRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);
void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);

}  // namespace reference
