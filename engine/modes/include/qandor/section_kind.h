// What a part of a mode's output holds: a region's text, text recovered outside them,
// raw bytes or character-range mode's units.
#pragma once

namespace qandor {

enum class SectionKind {
    TextBox,         // a text-box region decoded by format mode
    Table,           // the table region; `entries` holds each entry's text
    BodyText,        // the body-text region
    Recovered,       // text recovered outside the decoded regions (rescue mode)
    RawBytes,        // no region found: the source's bytes as format mode hands them back
    CharacterRange,  // character-range mode's stream of kept units
};

}  // namespace qandor
