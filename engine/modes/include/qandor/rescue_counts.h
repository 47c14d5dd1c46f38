// What rescue mode took from where: told by the mode, carried in the job's report.
#pragma once

#include <cstdint>
#include <string_view>

namespace qandor {

// What a transfer between systems did to the file, as rescue mode found it.
enum class TransferNote : std::uint8_t {
    None,
    LineEndsUndone,  // line ends converted by a text transfer; rescue read the bytes with it undone
    ReencodedUtf8,   // re-encoded as UTF-8: the Menksoft cells are lost, the ASCII ones kept
    SevenBit,        // through a 7-bit channel: the same
};

struct RescueCounts {
    std::int64_t regionUnits = 0;     // units the region decoders wrote, banners and headings left out
    std::int64_t recoveredUnits = 0;  // units recovered outside them, the heading left out
    std::int32_t documents = 1;       // documents told apart in the file, each under a heading of its own when several
    TransferNote transfer = TransferNote::None;
    bool textFound = false;  // some region, or some text cell outside the regions, was found
};

// The words the reports give for each kind of transfer found; empty for none.
std::string_view TransferNoteText(TransferNote note);

}  // namespace qandor
