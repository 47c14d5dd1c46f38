#include "rescue_mode.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "bounded_input.h"
#include "cell_text.h"
#include "format_mode.h"
#include "unit_writer.h"

namespace {

constexpr std::u16string_view kSectionBanner =
    u"\n===============================================================\n";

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
    std::sort(covered.begin(), covered.end(),
              [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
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

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output, FormatRegions& found, RescueCounts& counts) {
    counts = {};
    FormatTrace trace;
    const std::int32_t formatCount = ExtractFormatTraced(input, state, output, trace);
    found = {trace.regions[0].found, trace.regions[1].found, trace.regions[2].found};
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
        return formatCount;
    }

    const BoundedInput bounded(input.first(static_cast<std::size_t>(dataLength) + kInputSlack));
    // Intact: all three regions found, each decoder stopped inside its region with no
    // text left behind the place where it stopped.
    bool intact = true;
    for (const RegionTrace& region : trace.regions) {
        intact = intact && DecodedInBounds(region) &&
                 RecoverCellText(bounded, region.stop, region.regionEnd, nullptr) == 0;
    }
    if (intact) {
        counts.regionUnits = keptText();
        return formatCount;
    }

    // The kept sections move to the front, in their order; the others are dropped.
    std::int32_t count = 0;
    for (int r = 0; r < 3; ++r) {
        if (!kept[r]) continue;
        const RegionTrace& region = trace.regions[r];
        const std::int32_t length = region.sectionEnd - region.sectionBegin;
        std::memmove(output.data() + count, output.data() + region.sectionBegin,
                     static_cast<std::size_t>(length) * sizeof(char16_t));
        count += length;
    }
    counts.regionUnits = keptText();

    UnitWriter writer(output.first(2 * static_cast<std::size_t>(dataLength)).subspan(static_cast<std::size_t>(count)));
    try {
        writer.put(kSectionBanner);
        writer.put(kRecoveredHeading);
        const std::int32_t headed = writer.count();
        for (const Stretch& stretch : Uncovered(trace, kept, dataLength)) {
            // Text from stretches apart from each other goes on separate lines.
            if (writer.count() > headed && writer.rest().data()[-1] != u'\n') writer.putLineEnd();
            RecoverCellText(bounded, stretch.begin, stretch.end, &writer);
        }
        counts.recoveredUnits = writer.count() - headed;
        if (counts.recoveredUnits == 0 && count > 0) return count;
    } catch (const OutputFull&) {
        counts.recoveredUnits = std::max<std::int64_t>(0, writer.count() - static_cast<std::int64_t>(kSectionBanner.size() + kRecoveredHeading.size()));
        return count + writer.count();
    }
    return count + writer.count();
}
