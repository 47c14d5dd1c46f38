// Finds a region by its two 8-byte markers: the first start marker in the file, and
// the first end marker at or after it (the search for the end begins on the start
// marker itself). Both searches go through the offsets in order; the stretches where
// the marker cannot stand are passed over in bulk.
#include "format/format_mode.h"

namespace qandor {

namespace {

// Every region's markers, each once, in the table's order: the marker index's patterns.
struct RegionMarkers {
    std::array<CellPattern<2>, 2 * kRegionCount> patterns{};
    std::size_t count = 0;
};
constexpr RegionMarkers kRegionMarkers = [] {
    RegionMarkers markers;
    for (const RegionDescription& region : kRegionTable) {
        for (const CellPattern<2>& marker : {region.startMarker, region.endMarker}) {
            bool seen = false;
            for (std::size_t i = 0; i < markers.count; ++i) seen = seen || markers.patterns[i] == marker;
            if (!seen) markers.patterns[markers.count++] = marker;
        }
    }
    return markers;
}();

// Sets state.position and state.cursor to the first offset from `from` on at which
// marker matches, or position to dataLength (cursor on its last cell) when none does.
void SearchMarker(const BoundedInput& input, ScanState& state, std::int32_t from, const CellPattern<2>& marker,
                  std::int32_t& found) {
    found = static_cast<std::int32_t>(input.SkipToMarker(from, state.dataLength - 1, marker));
    do {
        state.cursor = found;
        if (input.matches(found, marker)) return;
        ++found;
    } while (found < state.dataLength);
}

void LocateRegionBetween(const BoundedInput& input, ScanState& state, const CellPattern<2>& start,
                         const CellPattern<2>& end) {
    state.cursor = kNoCell;
    state.position = 0;
    state.regionEnd = 0;
    if (state.dataLength > 0) SearchMarker(input, state, 0, start, state.position);
    state.regionEnd = state.position;
    if (state.position >= state.dataLength) return;
    SearchMarker(input, state, state.position, end, state.regionEnd);
}

}  // namespace

void IndexRegionMarkers(std::span<const std::uint8_t> input, std::int32_t dataLength, MarkerIndex& index,
                        const StopToken* stop) {
    if (!byte_scan::FindsPatternsTogether() || dataLength <= 0) return;
    index.Build(input, dataLength, std::span(kRegionMarkers.patterns).first(kRegionMarkers.count), stop);
}

bool LocateRegion(FormatRegion region, const BoundedInput& input, ScanState& state) {
    LocateRegionBetween(input, state, Describe(region).startMarker, Describe(region).endMarker);
    return state.regionEnd < state.dataLength;
}

void LocateTextBoxRegion(const BoundedInput& input, ScanState& state) {
    LocateRegion(FormatRegion::TextBox, input, state);
}
void LocateTableRegion(const BoundedInput& input, ScanState& state) { LocateRegion(FormatRegion::Table, input, state); }
void LocateTextRegion(const BoundedInput& input, ScanState& state) { LocateRegion(FormatRegion::Text, input, state); }

}  // namespace qandor
