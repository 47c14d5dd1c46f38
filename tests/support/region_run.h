// Runs one region of a document through format mode's region harness (RunRegion in
// format_mode.h), with room for every unit the decoder may write, and reports what
// came out.
#pragma once

#include <string>
#include <vector>

#include "format/format_mode.h"

struct DecodedRegion {
    bool found = false;
    bool stoppedOutside = false;  // the decoder's next read would have left the buffer
    std::u16string units;
    qandor::ScanState state;
};

inline DecodedRegion DecodeRegionOf(const std::vector<std::uint8_t>& document, qandor::FormatRegion region) {
    std::vector<std::uint8_t> buffer = document;
    buffer.resize(document.size() + qandor::kInputSlack, 0);
    std::vector<char16_t> room(4 * document.size() + 64);
    qandor::UnitWriter writer(room);
    const qandor::RegionRun run =
        qandor::RunRegion(region, qandor::BoundedInput(buffer), static_cast<std::int32_t>(document.size()), writer);
    DecodedRegion decoded;
    decoded.found = run.found;
    decoded.stoppedOutside = run.stop == qandor::RegionStop::OutsideInput;
    decoded.units.assign(room.data(), static_cast<std::size_t>(writer.count()));
    decoded.state = run.state;
    return decoded;
}
