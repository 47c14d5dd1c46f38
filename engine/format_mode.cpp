// Format mode: locate and decode the text-box, table and text regions in that order,
// each behind a section banner and its heading. A document in which no region is
// found is handed back as its raw bytes.
#include "format_mode.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace {

// LF, 63 "=", LF.
constexpr std::u16string_view kSectionBanner =
    u"\n===============================================================\n";

// In the order in which they are located and written.
constexpr std::u16string_view kHeadings[] = {
    u"Menk WPS2002 Text Box:\n ",
    u"Menk WPS2002 Table:\n ",
    u"Menk WPS2002 Text:\n ",
};
constexpr bool FormatRegions::*kFoundFlags[] = {
    &FormatRegions::textBox,
    &FormatRegions::table,
    &FormatRegions::text,
};

std::int32_t CopyRawBytes(std::span<const std::uint8_t> input, std::int32_t dataLength,
                          std::span<char16_t> output) {
    // The bytes stand behind the byte-order mark exactly as in the source; an odd last
    // byte gets a zero high half, which the zeroed buffer already holds.
    if (dataLength == 0) return 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(output.data(), input.data(), static_cast<std::size_t>(dataLength));
    } else {
        for (std::int32_t i = 0; i < dataLength; ++i) {
            output[static_cast<std::size_t>(i / 2)] |=
                static_cast<char16_t>(input[static_cast<std::size_t>(i)] << (i % 2 * 8));
        }
    }
    return dataLength / 2 + dataLength % 2;
}

}  // namespace

std::int32_t AssembleFormat(std::span<const std::uint8_t> input, ScanState& state,
                            std::span<char16_t> output, const FormatRoutines& routines,
                            FormatRegions* found, FormatTrace* trace) {
    FormatTrace unusedTrace;
    FormatTrace& traced = trace != nullptr ? *trace : unusedTrace;
    traced = {};
    FormatRegions unused;
    FormatRegions& regions = found != nullptr ? *found : unused;
    regions = {};
    const std::int32_t dataLength = state.dataLength < 0 ? 0 : state.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }
    // Reads end with the slack, writes with the 2 x dataLength units that are ours.
    const std::span<const std::uint8_t> buffer = input.first(static_cast<std::size_t>(dataLength) + kInputSlack);
    MarkerIndex markers;
    if (routines.indexMarkers != nullptr) routines.indexMarkers(buffer, dataLength, markers);
    const BoundedInput bounded(buffer, &markers);
    UnitWriter writer(output.first(2 * static_cast<std::size_t>(dataLength)));

    try {
        for (std::size_t r = 0; r < std::size(kHeadings); ++r) {
            const RegionRoutines& region = routines.regions[r];
            region.locate(bounded, state);
            if (state.regionEnd >= state.dataLength) continue;
            regions.*kFoundFlags[r] = true;
            RegionTrace& at = traced.regions[r];
            at = {true, state.position, state.regionEnd, state.position, false, writer.count(), 0, 0};
            writer.put(kSectionBanner);
            writer.put(kHeadings[r]);
            state.cursor = state.position;
            at.textBegin = writer.count();
            UnitWriter decoded(writer.rest());
            try {
                region.decode(bounded, state, decoded);
            } catch (const OutsideInput&) {
                // The region ends where its next read would leave the buffer.
                at.leftInput = true;
            } catch (const OutputFull&) {
                // Format mode ends with the buffer full: the rest of it is this region's.
                at.stop = state.position;
                at.sectionEnd = writer.capacity();
                throw;
            }
            at.stop = state.position;
            writer.advance(decoded.count());
            at.sectionEnd = writer.count();
        }
    } catch (const OutputFull&) {
        traced.outputFull = true;
        return writer.capacity();
    }

    if (!regions.any()) return CopyRawBytes(input, dataLength, output);
    return writer.count();
}

namespace {
constexpr FormatRoutines kFast = {{
    {LocateTextBoxRegion, DecodeTextBoxRegion},
    {LocateTableRegion, DecodeTableRegion},
    {LocateTextRegion, DecodeTextRegion},
}, IndexRegionMarkers};
}  // namespace

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output, FormatRegions& found) {
    return AssembleFormat(input, state, output, kFast, &found);
}

std::int32_t ExtractFormatTraced(std::span<const std::uint8_t> input, ScanState& state,
                                 std::span<char16_t> output, FormatTrace& trace) {
    return AssembleFormat(input, state, output, kFast, nullptr, &trace);
}

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output) {
    FormatRegions unused;
    return ::ExtractFormat(input, state, output, unused);
}
