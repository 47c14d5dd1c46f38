// Character-range mode over arbitrary bytes: every unit uses up at least two bytes,
// so the count never passes (length + 3) / 2, and only accepted units come out.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cells/text_cells.h"
#include "mode_buffers.h"

using namespace qandor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    ModeBuffers buffers(data, size);
    const std::int32_t count = ExtractCharRange(buffers.input, buffers.state, buffers.output);
    if (count < 0 || static_cast<std::size_t>(count) > (size + 3) / 2) std::abort();
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t unit = buffers.output[static_cast<std::size_t>(i)];
        const bool accepted = cells::IsCharRangeUnit(unit) || unit == u'\r' || unit == u'\n';
        if (!accepted) std::abort();
    }
    return 0;
}
