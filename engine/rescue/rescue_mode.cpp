#include "rescue/rescue_mode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/bounded_input.h"
#include "format/format_mode.h"
#include "format/unit_writer.h"
#include "rescue/cell_text.h"

namespace qandor {

namespace {

// The decoder of a found region stayed inside the input and stopped inside the region
// or on its end marker.
bool DecodedInBounds(const RegionTrace& region) {
    return region.found && !region.leftInput && region.stop >= region.start &&
           std::int64_t{region.stop} <= std::int64_t{region.regionEnd} + 8;
}

struct Stretch {
    std::int64_t begin;
    std::int64_t end;
};

// The stretches of [0, dataLength) that no kept region's decoder went through.
std::vector<Stretch> Uncovered(const FormatTrace& trace, const bool (&kept)[3], std::int64_t dataLength) {
    std::vector<Stretch> covered;
    for (int r = 0; r < 3; ++r) {
        if (kept[r]) covered.push_back({trace.regions[r].start, trace.regions[r].stop});
    }
    std::sort(covered.begin(), covered.end(), [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
    std::vector<Stretch> rest;
    std::int64_t from = 0;
    for (const Stretch& stretch : covered) {
        if (stretch.begin > from) rest.push_back({from, stretch.begin});
        from = std::max(from, stretch.end);
    }
    if (from < dataLength) rest.push_back({from, dataLength});
    return rest;
}

}  // namespace

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts) {
    counts = {};
    texts.clear();
    FormatTrace trace;
    const std::int32_t formatCount = ExtractFormatTraced(input, state, output, trace);
    found = FoundRegions(trace);
    const std::int32_t dataLength = state.dataLength < 0 ? 0 : state.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }
    bool kept[3];
    for (int r = 0; r < 3; ++r) kept[r] = DecodedInBounds(trace.regions[r]);
    const auto keptText = [&] {
        std::int64_t units = 0;
        for (int r = 0; r < 3; ++r) {
            if (kept[r]) units += trace.regions[r].sectionEnd - trace.regions[r].textBegin;
        }
        return units;
    };
    if (trace.outputFull) {
        // Format mode's units fill the buffer: nothing more would fit.
        counts.regionUnits = keptText();
        AddRegionTexts(trace, texts);
        return formatCount;
    }

    const BoundedInput bounded(input.first(static_cast<std::size_t>(dataLength) + kInputSlack));
    // A decoder that stayed in bounds has decoded its region to the end when no more
    // text stands in the region as character cells than it wrote: it skipped none and
    // did not stop early.
    for (int r = 0; r < 3; ++r) {
        if (!kept[r]) continue;
        const RegionTrace& region = trace.regions[r];
        const std::int64_t decoded = CountCellTextUnits(output.data() + region.textBegin,
                                                        static_cast<std::size_t>(region.sectionEnd - region.textBegin));
        const std::int64_t standing =
            RecoverCellText(bounded, region.start, std::max(region.stop, region.regionEnd), nullptr);
        kept[r] = standing <= decoded;
    }
    if (kept[0] && kept[1] && kept[2]) {
        counts.regionUnits = keptText();
        AddRegionTexts(trace, texts);
        return formatCount;
    }

    // The kept sections and the recovered text go out in file order: the text found in
    // a stretch between two kept regions stands between their sections. Kept sections
    // only move towards the front of the buffer, since the recovered text is written
    // into the room behind the units already placed, so each is saved before that room
    // is taken.
    std::vector<std::pair<std::int64_t, int>> pieces;  // (file offset, region or -1 - stretch)
    for (int r = 0; r < 3; ++r) {
        if (kept[r]) pieces.emplace_back(trace.regions[r].start, r);
    }
    const std::vector<Stretch> stretches = Uncovered(trace, kept, dataLength);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        pieces.emplace_back(stretches[i].begin, -1 - static_cast<int>(i));
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::u16string> sections(3);
    for (int r = 0; r < 3; ++r) {
        if (!kept[r]) continue;
        const RegionTrace& region = trace.regions[r];
        sections[static_cast<std::size_t>(r)].assign(output.data() + region.sectionBegin,
                                                     output.data() + region.sectionEnd);
    }
    counts.regionUnits = keptText();

    UnitWriter writer(output.first(2 * static_cast<std::size_t>(dataLength)));
    bool anyKept = false;
    bool open = false;  // a recovered section is being written
    std::int32_t recoveredTextBegin = 0;
    const auto closeRecovered = [&] {
        if (open && writer.count() > recoveredTextBegin) texts.push_back({recoveredTextBegin, writer.count()});
        open = false;
    };
    std::int32_t recoveredFrom = 0;
    try {
        for (const auto& [offset, piece] : pieces) {
            if (piece >= 0) {
                closeRecovered();
                const RegionTrace& region = trace.regions[piece];
                const std::int32_t sectionBegin = writer.count();
                writer.Put(sections[static_cast<std::size_t>(piece)]);
                const std::int32_t textBegin = sectionBegin + (region.textBegin - region.sectionBegin);
                if (writer.count() > textBegin) texts.push_back({textBegin, writer.count()});
                anyKept = true;
                continue;
            }
            const Stretch& stretch = stretches[static_cast<std::size_t>(-1 - piece)];
            if (RecoverCellText(bounded, stretch.begin, stretch.end, nullptr) == 0) continue;
            if (!open) {
                writer.Put(kSectionBanner);
                writer.Put(kRecoveredHeading);
                open = true;
                recoveredTextBegin = writer.count();
            } else if (writer.rest().data()[-1] != u'\n') {
                // Text from stretches apart from each other goes on separate lines.
                writer.PutLineEnd();
                counts.recoveredUnits += 2;
            }
            recoveredFrom = writer.count();
            RecoverCellText(bounded, stretch.begin, stretch.end, &writer);
            counts.recoveredUnits += writer.count() - recoveredFrom;
        }
        closeRecovered();
        if (!anyKept && counts.recoveredUnits == 0) {
            // Nothing at all: the heading says that rescue mode looked.
            writer.Put(kSectionBanner);
            writer.Put(kRecoveredHeading);
        }
    } catch (const OutputFull&) {
        if (open) counts.recoveredUnits += std::max(0, writer.count() - recoveredFrom);
        closeRecovered();
    }
    return writer.count();
}

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts) {
    TextStretches unused;
    return ExtractRescue(input, state, output, found, counts, unused);
}

}  // namespace qandor
