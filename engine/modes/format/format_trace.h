// Where format mode's decoders began and stopped: what rescue mode needs to know to
// keep a region's text and to look for more where a decoder stopped early.
#pragma once

#include <cstdint>
#include <vector>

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

// For the text-box, table and text regions, in that order.
struct FormatTrace {
    RegionTrace regions[3];
    bool outputFull = false;  // the output buffer filled up; the rest was not looked at
    // Each table entry's text in the output, in order.
    std::vector<UnitRange> tableEntries;
    // Each text box's text in the output, in order.
    std::vector<UnitRange> textBoxes;
};

inline FormatRegions FoundRegions(const FormatTrace& trace) {
    return {trace.regions[0].found, trace.regions[1].found, trace.regions[2].found};
}

// The decoded text of each region found, behind its banner and heading.
inline void AddRegionTexts(const FormatTrace& trace, TextStretches& texts) {
    for (const RegionTrace& region : trace.regions) {
        if (region.found && region.sectionEnd > region.textBegin)
            texts.push_back({region.textBegin, region.sectionEnd});
    }
}

}  // namespace qandor
