// Character-range mode: keep every 16-bit unit, at any byte offset, that is printable
// ASCII (from 0x1A on) or a Menksoft Mongolian code point, and turn a paragraph end
// (0x000D followed by 0x0000) into CR LF. Everything else is stepped over one byte at
// a time, so units stored at odd offsets are found as well.
#include "reference/reference.h"

#include "cells/text_cells.h"

namespace qandor {

namespace {

constexpr bool IsAcceptedUnit(std::uint16_t unit) { return cells::IsCharRangeUnit(unit); }

std::uint16_t UnitAt(const std::uint8_t* bytes, std::int32_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

namespace reference {

std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
    state.position = 0;
    const std::int32_t dataLength = state.dataLength;
    if (dataLength <= 0) return 0;
    // The scan reads up to offset dataLength + 2; the zero slack must be there.
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }

    const std::uint8_t* bytes = input.data();
    char16_t* out = output.data();
    std::int32_t count = 0;
    std::int32_t position = 0;
    do {
        const std::uint16_t unit = UnitAt(bytes, position);
        if (IsAcceptedUnit(unit)) {
            out[count++] = static_cast<char16_t>(unit);
            position += 2;
        } else if (unit == cells::kParagraphEndUnit && UnitAt(bytes, position + 2) == 0x0000) {
            out[count++] = u'\r';
            out[count++] = u'\n';
            position += 4;
        } else {
            position += 1;
        }
    } while (position < dataLength);
    state.position = position;
    return count;
}

}  // namespace reference

}  // namespace qandor
