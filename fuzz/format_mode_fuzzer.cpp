// Format mode over arbitrary bytes: no read or write may leave its buffer (the
// sanitizers watch), and the output count stays within the room of 2 x length units.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    std::vector<std::uint8_t> input(data, data + size);
    input.resize(size + kInputSlack, 0);
    std::vector<char16_t> output(2 * size);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(size);
    const std::int32_t count = ExtractFormat(input, state, output);
    if (count < 0 || static_cast<std::size_t>(count) > output.size()) std::abort();
    return 0;
}
