// Rescue mode: every region that format mode decodes, and the text that still stands
// as character cells elsewhere in the document.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "format/format_trace.h"
#include "modes.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"
#include "qandor/stop_token.h"
#include "text_stretches.h"

namespace qandor {

// Heading of a section that holds text recovered outside the decoded regions.
inline constexpr std::u16string_view kRecoveredHeading = u"Menk WPS2002 Recovered Text:\n ";

// Takes and returns what ExtractFormat does. An intact document (all three regions found,
// each decoded inside its bounds with no run of text standing in the region beyond what
// its decoder wrote) gives exactly format mode's units. Otherwise the regions decoded
// that way keep their sections as format mode writes them, and the text of the character
// cells found in the rest of the document goes into sections under kRecoveredHeading:
// one for each stretch of the document between kept regions that holds text, all in file
// order. A document with nothing at all gets the heading alone.
// `texts` gets where the text of each section lies, behind its banner and heading.
// When `stop` asks for a stop, the run returns soon (within a tenth of a second on any
// input) with an output that is to be discarded.
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts, const StopToken& stop);
// The same, also handing back the trace of its format-mode run (where each region lies
// in the source and in that run's output, and the table's entries).
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts, const StopToken& stop,
                           FormatTrace& formatTrace);
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts);
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts);

}  // namespace qandor
