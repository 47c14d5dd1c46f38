// Format mode over arbitrary bytes: no read or write may leave its buffer (the
// sanitizers watch), and the output count stays within the room of 2 x length units.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mode_buffers.h"

using namespace qandor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    ModeBuffers buffers(data, size);
    const std::int32_t count = ExtractFormat(buffers.input, buffers.state, buffers.output);
    if (count < 0 || static_cast<std::size_t>(count) > buffers.output.size()) std::abort();
    return 0;
}
