// The rescued document: what one run of a mode over a source's bytes gives back, before
// it is written in any form (a text target, a report, an editable document).
//
// `units` is the mode's whole output as the UTF-16 target holds it behind its byte-order
// mark: the tool's banners and headings and the document's text, in order. `sections`
// cut it into the parts a writer lays out, in output order, none overlapping, together
// covering all of `units`.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qandor {

enum class SectionKind {
    TextBox,         // a text-box region decoded by format mode
    Table,           // the table region; `entries` holds each entry's text
    BodyText,        // the body-text region
    Recovered,       // text recovered outside the decoded regions (rescue mode)
    RawBytes,        // no region found: the source's bytes as format mode hands them back
    CharacterRange,  // character-range mode's stream of kept units
};

// Units [begin, end) of the document's `units`.
struct UnitRange {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    bool empty() const { return begin == end; }
    bool operator==(const UnitRange&) const = default;
};

struct Section {
    SectionKind kind = SectionKind::RawBytes;
    // The tool's own lines before the text (banner and heading): [whole.begin, text.begin).
    UnitRange whole;
    // The document's text, CR LF at each paragraph end: what the Unicode conversion and
    // the text counts apply to, each section's text converted as text that begins there.
    UnitRange text;
    // Table: each entry's text, in order, each within `text`.
    std::vector<UnitRange> entries;
    // Bytes [sourceBegin, sourceEnd) of the source that the section was read from.
    std::int64_t sourceBegin = 0;
    std::int64_t sourceEnd = 0;
};

}  // namespace qandor
