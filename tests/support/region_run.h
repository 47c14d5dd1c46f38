// Runs one locator and its decoder over a document the way format mode does, with
// room for every unit the decoder may write, and reports what came out.
#pragma once

#include <string>
#include <vector>

#include "format_mode.h"

struct RegionRun {
    bool found = false;
    bool stoppedOutside = false;  // the decoder's next read would have left the buffer
    std::u16string units;
    ScanState state;
};

using LocatorFn = void (*)(const BoundedInput&, ScanState&);
using DecoderFn = void (*)(const BoundedInput&, ScanState&, UnitWriter&);

inline RegionRun RunRegion(const std::vector<std::uint8_t>& document, LocatorFn locate,
                           DecoderFn decode) {
    std::vector<std::uint8_t> buffer = document;
    buffer.resize(document.size() + kInputSlack, 0);
    const BoundedInput input(buffer);
    RegionRun run;
    run.state.dataLength = static_cast<std::int32_t>(document.size());
    locate(input, run.state);
    run.found = run.state.regionEnd < run.state.dataLength;
    if (!run.found) return run;
    std::vector<char16_t> room(4 * document.size() + 64);
    UnitWriter writer(room);
    run.state.cursor = run.state.position;
    try {
        decode(input, run.state, writer);
    } catch (const OutsideInput&) {
        run.stoppedOutside = true;
    }
    run.units.assign(room.data(), static_cast<std::size_t>(writer.count()));
    return run;
}
