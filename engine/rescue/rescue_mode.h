// Rescue mode: every region that format mode decodes, and the text that still stands
// as character cells elsewhere in the document.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "modes.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"
#include "text_stretches.h"

namespace qandor {

// Heading of the section that holds the text recovered outside the decoded regions.
inline constexpr std::u16string_view kRecoveredHeading = u"Menk WPS2002 Recovered Text:\n ";

// Takes and returns what ExtractFormat does. A document whose regions are all found and
// each decoded to its end gives exactly format mode's units. Otherwise the regions
// whose decoders stayed inside their bounds keep their sections as format mode writes
// them, and one more section behind them, under kRecoveredHeading, holds the text of
// the character cells found in the rest of the document, in file order: where regions
// are missing, where a decoder left its region, and behind the place where a decoder
// stopped early. That section is left out when it would be empty and a region was kept.
// `texts` gets where the text of each section lies, behind its banner and heading.
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts);
std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts);

}  // namespace qandor
