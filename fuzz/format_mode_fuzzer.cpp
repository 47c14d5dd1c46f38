// Format mode and rescue mode over arbitrary bytes: no read or write may leave its
// buffer (the sanitizers watch), and the output count stays within the room of
// 2 x length units. Rescue mode's counts stay within its output, and where it found no
// region to keep, what it recovered is text units and line ends only.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "mode_buffers.h"
#include "rescue/cell_text.h"
#include "rescue/rescue_mode.h"

using namespace qandor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    ModeBuffers buffers(data, size);
    const std::int32_t count = ExtractFormat(buffers.input, buffers.state, buffers.output);
    if (count < 0 || static_cast<std::size_t>(count) > buffers.output.size()) std::abort();

    ModeBuffers rescue(data, size);
    FormatRegions found;
    RescueCounts counts;
    const std::int32_t rescued = ExtractRescue(rescue.input, rescue.state, rescue.output, found, counts);
    if (rescued < 0 || static_cast<std::size_t>(rescued) > rescue.output.size()) std::abort();
    if (counts.regionUnits < 0 || counts.recoveredUnits < 0 || counts.regionUnits + counts.recoveredUnits > rescued) {
        std::abort();
    }
    // 65 units of banner and the heading stand in front of the recovered text.
    const std::size_t front = 65 + kRecoveredHeading.size();
    if (!found.any() && static_cast<std::size_t>(rescued) > front &&
        static_cast<std::size_t>(rescued) < rescue.output.size()) {
        for (std::size_t i = front; i < static_cast<std::size_t>(rescued); ++i) {
            const char16_t unit = rescue.output[i];
            if (!IsCellTextUnit(unit) && unit != u'\r' && unit != u'\n') std::abort();
        }
    }
    return 0;
}
