// Which of the three regions format mode found in a document. None found means that
// format mode handed back the document's raw bytes instead. When the output fills up
// behind a region, the regions after it are not looked for and count as not found.
#pragma once

#include <cstdint>

struct FormatRegions {
    bool textBox = false;
    bool table = false;
    bool text = false;

    bool any() const { return textBox || table || text; }
    bool operator==(const FormatRegions&) const = default;
};

// Where the decoded text of each region found lies in format mode's output: behind its
// banner and heading, `length` units from `start`. Zero for a region not found.
struct RegionTexts {
    struct Stretch {
        std::int32_t start = 0;
        std::int32_t length = 0;
    };
    Stretch textBox, table, text;  // in output order
};
