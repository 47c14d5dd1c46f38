// Format mode and rescue mode over arbitrary bytes, through the engine's one call: no
// read or write may leave its buffer (the sanitizers watch), the output stays within
// the room of 2 x length units (rescue mode's, with room for its headings), and the
// sections cut it in order, each text inside its section. Rescue mode's counts stay within its output, and where it
// found no region to keep, what it recovered is text units and line ends only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qandor/document.h"
#include "rescue/cell_text.h"
#include "rescue/rescue_mode.h"

using namespace qandor;

namespace {

void CheckSections(const ExtractedDocument& document) {
    std::int32_t at = 0;
    for (const Section& section : document.sections) {
        if (section.whole.begin != at || section.text.begin < section.whole.begin ||
            section.text.end < section.text.begin || section.whole.end < section.text.end) {
            std::abort();
        }
        for (const UnitRange& entry : section.entries) {
            if (entry.begin < section.text.begin || entry.end < entry.begin || entry.end > section.text.end) {
                std::abort();
            }
        }
        at = section.whole.end;
    }
    if (static_cast<std::size_t>(at) != document.units.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    const ExtractedDocument format = ExtractDocument({data, size}, ExtractionMode::Format);
    if (format.units.size() > 2 * size) std::abort();
    CheckSections(format);

    const ExtractedDocument rescue = ExtractDocument({data, size}, ExtractionMode::Rescue);
    const auto rescued = static_cast<std::int64_t>(rescue.units.size());
    if (rescued > static_cast<std::int64_t>(RescueOutputRoom(size)) || !rescue.rescue || !rescue.regions) std::abort();
    CheckSections(rescue);
    const RescueCounts& counts = *rescue.rescue;
    if (counts.regionUnits < 0 || counts.recoveredUnits < 0 || counts.regionUnits + counts.recoveredUnits > rescued) {
        std::abort();
    }
    // 65 units of banner and the heading stand in front of the recovered text.
    const std::size_t front = 65 + kRecoveredHeading.size();
    if (!rescue.regions->any() && rescue.units.size() > front && rescue.units.size() < RescueOutputRoom(size)) {
        for (std::size_t i = front; i < rescue.units.size(); ++i) {
            const char16_t unit = rescue.units[i];
            if (!IsCellTextUnit(unit) && unit != u'\r' && unit != u'\n') std::abort();
        }
    }
    return 0;
}
