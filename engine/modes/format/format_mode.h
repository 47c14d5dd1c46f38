// The routines of format mode. Each locator leaves its region's bounds in the
// ScanState; the region is found when regionEnd < dataLength. The decoders and what
// tells the regions apart are in format/region_table.h.
#pragma once

#include <string_view>
#include <vector>

#include "cells/bounded_input.h"
#include "cells/unit_writer.h"
#include "format/checked_paragraphs.h"
#include "format/format_trace.h"
#include "format/region_table.h"
#include "modes.h"
#include "qandor/format_regions.h"

namespace qandor {

// What stands before each section's heading in the output: LF, 63 "=", LF.
inline constexpr std::u16string_view kSectionBanner =
    u"\n===============================================================\n";

void LocateTextBoxRegion(const BoundedInput& input, ScanState& state);
void LocateTableRegion(const BoundedInput& input, ScanState& state);
void LocateTextRegion(const BoundedInput& input, ScanState& state);

// How the decoding of a region stopped: it returned, its next read would have left the
// input buffer (the region ends there), or its next unit would not have fit.
enum class RegionStop { Returned, OutsideInput, OutputFull };

// Locates the region by its markers; true when it found it (regionEnd < dataLength).
bool LocateRegion(FormatRegion region, const BoundedInput& input, ScanState& state);

// Decodes a located region as format mode does: from its start marker (the cursor is
// set to state.position), appending its units through `units`; when `pieces` is given,
// for the table each entry's units, for the text boxes where each box begins; when
// `checked` is given, for the text its checked paragraphs.
RegionStop DecodeRegion(FormatRegion region, const BoundedInput& input, ScanState& state, UnitWriter& units,
                        std::vector<UnitRange>* pieces = nullptr, CheckedParagraphs* checked = nullptr);

// One region located and decoded on its own, from a ScanState that holds dataLength
// alone: what the tests, fuzz targets and benchmarks compare.
struct RegionRun {
    bool found = false;
    RegionStop stop = RegionStop::Returned;
    ScanState state;
};
RegionRun RunRegion(FormatRegion region, const BoundedInput& input, std::int32_t dataLength, UnitWriter& units);

// Finds the first offsets of the region markers in one pass, where that costs about
// what one locator's search does (it leaves the index empty otherwise), so that the
// locators' searches can answer from it.
void IndexRegionMarkers(std::span<const std::uint8_t> input, std::int32_t dataLength, MarkerIndex& index,
                        const StopToken* stop = nullptr);

// What format mode writes where it finds no region: the source's raw bytes, or nothing
// (for rescue mode, which writes its own text there and needs only the trace; copying
// the bytes would touch as much fresh output room as the source is long).
enum class WithoutRegions { RawBytes, Nothing };

// Format mode reading the input as given: ExtractFormat reads it in bulk (with a marker
// index), reference::ExtractFormat step by step.
// With a stop token, it looks at the token between regions, between blocks, entries and
// boxes, and within its bulk searches, and throws StopAsked when it asks for a stop.
// `checked`, when given, gets the text region's checked paragraphs (DecodeTextRegion).
std::int32_t AssembleFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                            Reading reading, FormatRegions* found = nullptr, FormatTrace* trace = nullptr,
                            const StopToken* stop = nullptr, WithoutRegions withoutRegions = WithoutRegions::RawBytes,
                            CheckedParagraphs* checked = nullptr);

// ExtractFormat, also telling where each region's decoder began and stopped; with a stop
// token and checked paragraphs, as AssembleFormat.
std::int32_t ExtractFormatTraced(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                                 FormatTrace& trace, const StopToken* stop = nullptr,
                                 WithoutRegions withoutRegions = WithoutRegions::RawBytes,
                                 CheckedParagraphs* checked = nullptr);

}  // namespace qandor
