// The three regions of a WPS2002 document and all that tells one from another, in one
// table that every place going over the regions reads: the markers that bound a region,
// the heading format mode writes before its text, its decoder and what the decoder
// tells besides the units, the kind of section its text makes, and the flag and the
// JSON report's field that say it was found. In the order in which format mode locates
// and writes them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "cells/unit_writer.h"
#include "format/checked_paragraphs.h"
#include "modes.h"
#include "qandor/format_regions.h"
#include "qandor/section_kind.h"
#include "qandor/unit_range.h"

namespace qandor {

// The decoders. Each starts at the region's start marker (state.position), appends its
// units through `region`, whose count is the region count, and may throw: OutsideInput
// when its next read would leave the input buffer, OutputFull when its next unit would
// not fit. `boxes`, when given, gets where each box's units begin in the region's units
// (each range empty: a box runs up to the next one's beginning, the last to the region's
// end); `entries`, when given, where each entry's text lies in the region's units.
void DecodeTextBoxRegion(const BoundedInput& input, ScanState& state, UnitWriter& region,
                         std::vector<UnitRange>* boxes = nullptr);
void DecodeTableRegion(const BoundedInput& input, ScanState& state, UnitWriter& region,
                       std::vector<UnitRange>* entries = nullptr);
// `checked`, when given, gets the paragraphs whose runs it copied in bulk and found whole
// (CheckedParagraph); their units are the same either way.
void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region,
                      CheckedParagraphs* checked = nullptr);

enum class FormatRegion { TextBox, Table, Text };

// What a region's decoder tells besides its units.
enum class RegionPieces { None, TextBoxes, TableEntries };

// A decoder with all it may tell: `pieces` (the text boxes or the table's entries) and
// `checked` (the body text's checked paragraphs), each where it is asked for.
using RegionDecoder = void (*)(const BoundedInput& input, ScanState& state, UnitWriter& region,
                               std::vector<UnitRange>* pieces, CheckedParagraphs* checked);

struct RegionDescription {
    FormatRegion region;
    CellPattern<2> startMarker;   // the first one in the file begins the region
    CellPattern<2> endMarker;     // the first one at or after the start marker ends it
    std::u16string_view heading;  // behind the section banner, before the text
    RegionDecoder decode;
    RegionPieces pieces;
    SectionKind section;           // the kind of section its text makes
    bool FormatRegions::*found;    // the flag that says it was found
    std::string_view reportField;  // its name in the JSON report's "regions"
};

inline constexpr RegionDescription kRegionTable[] = {
    {FormatRegion::TextBox, cells::kFrameTextMarker, cells::kWps2002Marker, u"Menk WPS2002 Text Box:\n ",
     [](const BoundedInput& input, ScanState& state, UnitWriter& region, std::vector<UnitRange>* boxes,
        CheckedParagraphs*) { DecodeTextBoxRegion(input, state, region, boxes); },
     RegionPieces::TextBoxes, SectionKind::TextBox, &FormatRegions::textBox, "textBox"},
    {FormatRegion::Table, cells::kTableElementMarker, cells::kWpsTextMarker, u"Menk WPS2002 Table:\n ",
     [](const BoundedInput& input, ScanState& state, UnitWriter& region, std::vector<UnitRange>* entries,
        CheckedParagraphs*) { DecodeTableRegion(input, state, region, entries); },
     RegionPieces::TableEntries, SectionKind::Table, &FormatRegions::table, "table"},
    {FormatRegion::Text, cells::kWpsTextMarker, cells::kPageInfoMarker, u"Menk WPS2002 Text:\n ",
     [](const BoundedInput& input, ScanState& state, UnitWriter& region, std::vector<UnitRange>*,
        CheckedParagraphs* checked) { DecodeTextRegion(input, state, region, checked); },
     RegionPieces::None, SectionKind::BodyText, &FormatRegions::text, "text"},
};
inline constexpr std::size_t kRegionCount = std::size(kRegionTable);

constexpr const RegionDescription& Describe(FormatRegion region) {
    return kRegionTable[static_cast<std::size_t>(region)];
}

static_assert(kRegionTable[0].region == FormatRegion::TextBox && kRegionTable[1].region == FormatRegion::Table &&
                  kRegionTable[2].region == FormatRegion::Text,
              "the table is indexed by FormatRegion");

}  // namespace qandor
