// Finds a region by its two 8-byte markers: the first start marker in the file, and
// the first end marker at or after it (the search for the end begins on the start
// marker itself). Both searches go through the offsets in order; the stretches where
// the marker cannot stand are passed over in bulk.
#include "format/format_mode.h"

namespace qandor {

namespace {

inline constexpr CellPattern<2> kFrameTextMarker = TextPattern("CFrameTe");
inline constexpr CellPattern<2> kWps2002Marker = TextPattern("WPS2002\xAE");
inline constexpr CellPattern<2> kTableElementMarker = TextPattern("CTableEl");
inline constexpr CellPattern<2> kWpsTextMarker = TextPattern("[WPSText");
inline constexpr CellPattern<2> kPageInfoMarker = TextPattern("PageInfo");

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

void LocateRegion(const BoundedInput& input, ScanState& state, const CellPattern<2>& start, const CellPattern<2>& end) {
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
    static constexpr CellPattern<2> kMarkers[] = {kFrameTextMarker, kWps2002Marker, kTableElementMarker, kWpsTextMarker,
                                                  kPageInfoMarker};
    index.Build(input, dataLength, kMarkers, stop);
}

const CellPattern<2>& RegionStartMarker(FormatRegion region) {
    switch (region) {
        case FormatRegion::TextBox: return kFrameTextMarker;
        case FormatRegion::Table: return kTableElementMarker;
        case FormatRegion::Text: break;
    }
    return kWpsTextMarker;
}

const CellPattern<2>& RegionEndMarker(FormatRegion region) {
    switch (region) {
        case FormatRegion::TextBox: return kWps2002Marker;
        case FormatRegion::Table: return kWpsTextMarker;
        case FormatRegion::Text: break;
    }
    return kPageInfoMarker;
}

void LocateTextBoxRegion(const BoundedInput& input, ScanState& state) {
    LocateRegion(input, state, kFrameTextMarker, kWps2002Marker);
}

void LocateTableRegion(const BoundedInput& input, ScanState& state) {
    LocateRegion(input, state, kTableElementMarker, kWpsTextMarker);
}

void LocateTextRegion(const BoundedInput& input, ScanState& state) {
    LocateRegion(input, state, kWpsTextMarker, kPageInfoMarker);
}

}  // namespace qandor
