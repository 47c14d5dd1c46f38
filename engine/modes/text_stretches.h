// Where the document's own text lies in a mode's output: the units between the banners
// and headings that the tool writes itself. What is done to the text (the conversion to
// Unicode Mongolian, the count auto mode compares) is done to these stretches alone.
#pragma once

#include <cstdint>
#include <vector>

namespace qandor {

struct TextStretch {
    std::int32_t begin = 0;  // output units [begin, end)
    std::int32_t end = 0;
};

// In output order, none overlapping another.
using TextStretches = std::vector<TextStretch>;

}  // namespace qandor
