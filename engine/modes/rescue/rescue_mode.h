// Rescue mode: every region that format mode decodes, and the text that still stands
// as character cells elsewhere in the document.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "format/format_trace.h"
#include "modes.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"
#include "qandor/stop_token.h"
#include "stop/stop.h"
#include "text_stretches.h"

namespace qandor {

// Heading of a section that holds text recovered outside the decoded regions.
inline constexpr std::u16string_view kRecoveredHeading = u"Menk WPS2002 Recovered Text:\n ";

// Heading in front of each document's sections where a file holds several: the prefix,
// the document's number (from 1, in file order) and the suffix.
inline constexpr std::u16string_view kDocumentHeadingPrefix = u"Menk WPS2002 Document ";
inline constexpr std::u16string_view kDocumentHeadingSuffix = u":\n ";

// The output room rescue mode is given beyond format mode's 2 units a source byte: room
// for the banners and headings of one document's sections, so that the text of a source
// of a few bytes is never cut short by them.
inline constexpr std::size_t kRescueHeadroom = 1024;
constexpr std::size_t RescueOutputRoom(std::size_t sourceLength) { return 2 * sourceLength + kRescueHeadroom; }

// A region's section as rescue mode wrote it: which region (0 text box, 1 table, 2 text),
// the bytes it was read from, where its text begins in the output and, for the table
// and the text boxes, each entry's or box's text there. In output order.
struct KeptSection {
    std::size_t region = 0;
    std::int64_t sourceBegin = 0;
    std::int64_t sourceEnd = 0;
    std::int32_t textBegin = 0;
    std::vector<UnitRange> entries;
};

// What a run of rescue mode hands back besides its units.
struct RescueRun {
    FormatRegions found;  // as ExtractFormat tells them
    RescueCounts counts;
    // Where the text of each section lies, behind its banner and heading.
    TextStretches texts;
    // Its format-mode run: where each region lies in the source and in that run's output,
    // and the table's entries and the text boxes.
    FormatTrace trace;
    // Each kept region's section as written (for a file of several documents, where one
    // trace does not tell them).
    std::vector<KeptSection> keptSections;
};

// Takes what ExtractFormat does and returns the units written. An intact document (all
// three regions found, each decoded inside its bounds with no run of text standing in
// the region beyond what its decoder wrote) gives exactly format mode's units. Otherwise
// the regions decoded that way keep their sections as format mode writes them, and the
// text of the character cells found in the rest of the document goes into sections
// under kRecoveredHeading: one for each stretch of the document between kept regions
// that holds text, all in file order. A document with nothing at all gets the heading
// alone. When `stop` asks for a stop, the run throws StopAsked soon (within a tenth of
// a second on any input); what it wrote is to be discarded.
// The input is not copied where a line-end conversion is undone: its bytes are undone in
// place and put back as they stood before it returns or throws.
std::int32_t ExtractRescue(std::span<std::uint8_t> input, ScanState& state, std::span<char16_t> output, RescueRun& run,
                           StopToken stop = {});

}  // namespace qandor
