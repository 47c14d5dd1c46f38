// What the job hands a mode for a source of these bytes: the input buffer (the bytes and
// the zero slack), the zeroed output room of 2 units a byte, and the ScanState.
#pragma once

#include <cstdint>
#include <vector>

#include "modes.h"

struct ModeBuffers {
    ModeBuffers(const std::uint8_t* data, std::size_t size) : input(data, data + size), output(2 * size) {
        input.resize(size + qandor::kInputSlack, 0);
        state.dataLength = static_cast<std::int32_t>(size);
    }

    std::vector<std::uint8_t> input;
    std::vector<char16_t> output;
    qandor::ScanState state;
};
