// Which of the three regions format mode found in a document. None found means that
// format mode handed back the document's raw bytes instead. When the output fills up
// behind a region, the regions after it are not looked for and count as not found.
#pragma once

namespace qandor {

struct FormatRegions {
    bool textBox = false;
    bool table = false;
    bool text = false;

    bool any() const { return textBox || table || text; }
    bool operator==(const FormatRegions&) const = default;
};

}  // namespace qandor
