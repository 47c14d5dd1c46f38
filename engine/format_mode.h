// The routines of format mode. Each locator leaves its region's bounds in the
// ScanState; the region is found when regionEnd < dataLength. Each decoder starts at
// the region's start marker (state.position), appends its units through `region`,
// whose count is the region count, and may throw: OutsideInput when its next read
// would leave the input buffer, OutputFull when its next unit would not fit.
#pragma once

#include "bounded_input.h"
#include "extraction.h"
#include "format_regions.h"
#include "format_trace.h"
#include "unit_writer.h"

void LocateTextBoxRegion(const BoundedInput& input, ScanState& state);
void LocateTableRegion(const BoundedInput& input, ScanState& state);
void LocateTextRegion(const BoundedInput& input, ScanState& state);

void DecodeTextBoxRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);
void DecodeTableRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);
void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region);

// Locator and decoder of one region.
struct RegionRoutines {
    void (*locate)(const BoundedInput&, ScanState&);
    void (*decode)(const BoundedInput&, ScanState&, UnitWriter&);
};

// The routines for the text-box, table and text regions, in that order, and what
// prepares the searches (nothing, for the plain routines).
struct FormatRoutines {
    RegionRoutines regions[3];
    void (*indexMarkers)(std::span<const std::uint8_t> input, std::int32_t dataLength, MarkerIndex& index);
};

// Finds the first offsets of the region markers in one pass, where that costs about
// what one locator's search does (it leaves the index empty otherwise), so that the
// locators' searches can answer from it.
void IndexRegionMarkers(std::span<const std::uint8_t> input, std::int32_t dataLength, MarkerIndex& index);

// Format mode over the given routines: ExtractFormat runs it with the ones above,
// reference::ExtractFormat with the plain ones.
std::int32_t AssembleFormat(std::span<const std::uint8_t> input, ScanState& state,
                            std::span<char16_t> output, const FormatRoutines& routines,
                            FormatRegions* found = nullptr, FormatTrace* trace = nullptr);

// ExtractFormat, also telling where each region's decoder began and stopped.
std::int32_t ExtractFormatTraced(std::span<const std::uint8_t> input, ScanState& state,
                                 std::span<char16_t> output, FormatTrace& trace);
