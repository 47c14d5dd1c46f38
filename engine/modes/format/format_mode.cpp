// Format mode: locate and decode the text-box, table and text regions in that order,
// each behind a section banner and its heading. A document in which no region is
// found is handed back as its raw bytes.
#include "format/format_mode.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace qandor {

namespace {

std::int32_t CopyRawBytes(std::span<const std::uint8_t> input, std::int32_t dataLength, std::span<char16_t> output,
                          const StopToken* stop) {
    // The bytes stand behind the byte-order mark exactly as in the source; an odd last
    // byte gets a zero high half (the output room is not cleared beforehand).
    if (dataLength == 0) return 0;
    const std::int32_t units = dataLength / 2 + dataLength % 2;
    if constexpr (std::endian::native == std::endian::little) {
        SearchInPieces(stop, 0, static_cast<std::size_t>(dataLength), [&](std::size_t from, std::size_t to) {
            std::memcpy(reinterpret_cast<std::uint8_t*>(output.data()) + from, input.data() + from, to - from);
            return to;
        });
    } else {
        for (std::int32_t i = 0; i + 1 < dataLength; i += 2) {
            output[static_cast<std::size_t>(i / 2)] =
                static_cast<char16_t>(input[static_cast<std::size_t>(i)] | input[static_cast<std::size_t>(i) + 1] << 8);
        }
    }
    if (dataLength % 2 != 0) {
        output[static_cast<std::size_t>(units) - 1] = input[static_cast<std::size_t>(dataLength) - 1];
    }
    return units;
}

}  // namespace

RegionStop DecodeRegion(FormatRegion region, const BoundedInput& input, ScanState& state, UnitWriter& units,
                        std::vector<UnitRange>* pieces, CheckedParagraphs* checked) {
    state.cursor = state.position;
    try {
        Describe(region).decode(input, state, units, pieces, checked);
    } catch (const OutsideInput&) {
        return RegionStop::OutsideInput;
    } catch (const OutputFull&) {
        return RegionStop::OutputFull;
    }
    return RegionStop::Returned;
}

RegionRun RunRegion(FormatRegion region, const BoundedInput& input, std::int32_t dataLength, UnitWriter& units) {
    RegionRun run;
    run.state.dataLength = dataLength;
    run.found = LocateRegion(region, input, run.state);
    if (run.found) run.stop = DecodeRegion(region, input, run.state, units);
    return run;
}

std::int32_t AssembleFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                            Reading reading, FormatRegions* found, FormatTrace* trace, const StopToken* stop,
                            WithoutRegions withoutRegions, CheckedParagraphs* checked) {
    FormatTrace unusedTrace;
    FormatTrace& traced = trace != nullptr ? *trace : unusedTrace;
    traced = {};
    FormatRegions unused;
    FormatRegions& regions = found != nullptr ? *found : unused;
    regions = {};
    if (checked != nullptr) checked->clear();
    const std::int32_t dataLength = state.dataLength < 0 ? 0 : state.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }
    // Reads end with the slack, writes with the 2 x dataLength units that are ours.
    const std::span<const std::uint8_t> buffer = input.first(static_cast<std::size_t>(dataLength) + kInputSlack);
    MarkerIndex markers;
    if (reading == Reading::Bulk) IndexRegionMarkers(buffer, dataLength, markers, stop);
    const BoundedInput bounded(buffer, &markers, reading, stop);
    UnitWriter writer(output.first(2 * static_cast<std::size_t>(dataLength)));

    try {
        for (const RegionDescription& region : kRegionTable) {
            bounded.LookForStop();
            if (!LocateRegion(region.region, bounded, state)) continue;
            regions.*region.found = true;
            RegionTrace& at = traced.of(region.region);
            at = {true, state.position, state.regionEnd, state.position, false, writer.count(), 0, 0};
            writer.Put(kSectionBanner);
            writer.Put(region.heading);
            at.textBegin = writer.count();
            UnitWriter decoded(writer.rest());
            // A region that would leave the buffer ends where its next read would.
            const bool boxes = region.pieces == RegionPieces::TextBoxes;
            std::vector<UnitRange>* pieces = traced.pieces(region.pieces);
            const RegionStop stop = DecodeRegion(region.region, bounded, state, decoded, pieces, checked);
            at.stop = state.position;
            if (boxes) {
                // Each box runs up to the next one's beginning, the last to the region's end.
                for (std::size_t b = 0; b < traced.textBoxes.size(); ++b) {
                    traced.textBoxes[b].end =
                        b + 1 < traced.textBoxes.size() ? traced.textBoxes[b + 1].begin : decoded.count();
                }
            }
            if (pieces != nullptr) {
                for (UnitRange& piece : *pieces) {
                    piece.begin += at.textBegin;
                    piece.end += at.textBegin;
                }
            }
            if (stop == RegionStop::OutputFull) {
                // Format mode ends with the buffer full: the rest of it is this region's.
                at.sectionEnd = writer.capacity();
                traced.outputFull = true;
                return writer.capacity();
            }
            at.leftInput = stop == RegionStop::OutsideInput;
            writer.Advance(decoded.count());
            at.sectionEnd = writer.count();
        }
    } catch (const OutputFull&) {
        traced.outputFull = true;
        return writer.capacity();
    }

    if (regions.any()) return writer.count();
    return withoutRegions == WithoutRegions::RawBytes ? CopyRawBytes(input, dataLength, output, stop) : 0;
}

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found) {
    return AssembleFormat(input, state, output, Reading::Bulk, &found);
}

std::int32_t ExtractFormatTraced(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                                 FormatTrace& trace, const StopToken* stop, WithoutRegions withoutRegions,
                                 CheckedParagraphs* checked) {
    return AssembleFormat(input, state, output, Reading::Bulk, nullptr, &trace, stop, withoutRegions, checked);
}

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
    FormatRegions unused;
    return qandor::ExtractFormat(input, state, output, unused);
}

}  // namespace qandor
