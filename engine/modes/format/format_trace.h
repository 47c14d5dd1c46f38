// Where format mode's decoders began and stopped: what rescue mode needs to know to
// keep a region's text and to look for more where a decoder stopped early.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/region_table.h"
#include "qandor/format_regions.h"
#include "qandor/unit_range.h"
#include "text_stretches.h"

namespace qandor {

struct RegionTrace {
    bool found = false;
    std::int32_t start = 0;         // offset of the start marker
    std::int32_t regionEnd = 0;     // offset of the end marker
    std::int32_t stop = 0;          // the decoder's position when it returned or was stopped
    bool leftInput = false;         // stopped because its next read would leave the buffer
    std::int32_t sectionBegin = 0;  // the region's banner, heading and text in the output:
    std::int32_t textBegin = 0;     // units [sectionBegin, sectionEnd), the decoded text
    std::int32_t sectionEnd = 0;    // from textBegin on
};

struct FormatTrace {
    std::array<RegionTrace, kRegionCount> regions;  // indexed as the region table
    RegionTrace& of(FormatRegion region) { return regions[static_cast<std::size_t>(region)]; }
    const RegionTrace& of(FormatRegion region) const { return regions[static_cast<std::size_t>(region)]; }
    bool outputFull = false;  // the output buffer filled up; the rest was not looked at
    // Each table entry's text in the output, in order.
    std::vector<UnitRange> tableEntries;
    // Each text box's text in the output, in order.
    std::vector<UnitRange> textBoxes;

    // Where a region's decoder left what it tells besides its units (none: nullptr).
    std::vector<UnitRange>* pieces(RegionPieces kind) {
        return kind == RegionPieces::TableEntries ? &tableEntries
               : kind == RegionPieces::TextBoxes  ? &textBoxes
                                                  : nullptr;
    }
    const std::vector<UnitRange>* pieces(RegionPieces kind) const {
        return const_cast<FormatTrace*>(this)->pieces(kind);
    }
};

inline FormatRegions FoundRegions(const FormatTrace& trace) {
    FormatRegions found;
    for (const RegionDescription& region : kRegionTable) found.*region.found = trace.of(region.region).found;
    return found;
}

// The decoded text of each region found, behind its banner and heading.
inline void AddRegionTexts(const FormatTrace& trace, TextStretches& texts) {
    for (const RegionTrace& region : trace.regions) {
        if (region.found && region.sectionEnd > region.textBegin)
            texts.push_back({region.textBegin, region.sectionEnd});
    }
}

}  // namespace qandor
