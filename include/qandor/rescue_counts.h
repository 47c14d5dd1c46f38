// What rescue mode took from where: told by the mode, carried in the job's report.
#pragma once

#include <cstdint>

namespace qandor {

struct RescueCounts {
    std::int64_t regionUnits = 0;     // units the region decoders wrote, banners and headings left out
    std::int64_t recoveredUnits = 0;  // units recovered outside them, the heading left out
};

}  // namespace qandor
