// A stretch of a mode's output, in UTF-16 units: what a section, a table entry or a
// text box covers.
#pragma once

#include <cstdint>

namespace qandor {

// Units [begin, end) of a mode's output.
struct UnitRange {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    bool empty() const { return begin == end; }
    bool operator==(const UnitRange&) const = default;
};

}  // namespace qandor
