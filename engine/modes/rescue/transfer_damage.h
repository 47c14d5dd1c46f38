// What moving a file between systems does to its bytes: a text-mode transfer that
// converts line ends, re-encoding as UTF-8, a 7-bit channel. Told from the bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qandor/rescue_counts.h"
#include "qandor/stop_token.h"

namespace qandor {

// How the line ends of a file stand. A document's bytes are not text: 0A and 0D stand
// among them as any other value, and only a conversion puts a 0D in front of every 0A,
// or a 0A behind every 0D.
struct LineEndShape {
    bool everyLineFeedBehindReturn = false;  // and at least one 0D 0A
    bool everyReturnBeforeLineFeed = false;  // and at least one 0D 0A
};
// With a stop token, it looks at it between pieces of its search and throws StopAsked
// when it asks for a stop.
LineEndShape LineEndsOf(std::span<const std::uint8_t> bytes, const StopToken* stop = nullptr);

// The two undoings, each into `out` (room for bytes.size()); each returns the bytes
// written. Undoing LF -> CR LF drops the 0D of each 0D 0A; undoing CR -> CR LF drops its 0A.
// `out` may be bytes.data() itself: each writes no further than it has read.
std::size_t DropReturnBeforeLineFeed(std::span<const std::uint8_t> bytes, std::uint8_t* out);
std::size_t DropLineFeedAfterReturn(std::span<const std::uint8_t> bytes, std::uint8_t* out);

// Their inverses, in place, from the end back: the `length` undone bytes at `bytes`, in
// room for `originalLength`, get a 0D back before each 0A (PutBackReturnBeforeLineFeed)
// or a 0A back behind each 0D (PutBackLineFeedAfterReturn). They give the bytes as they
// stood before the undoing wherever the line ends allowed it (LineEndShape): then every
// 0A, or every 0D, of the undone bytes is one whose partner was dropped.
void PutBackReturnBeforeLineFeed(std::uint8_t* bytes, std::size_t length, std::size_t originalLength);
void PutBackLineFeedAfterReturn(std::uint8_t* bytes, std::size_t length, std::size_t originalLength);

// No byte at or above 0x80: what a 7-bit channel leaves.
bool HoldsSevenBitsOnly(std::span<const std::uint8_t> bytes);

// Valid UTF-8 that holds bytes at or above 0x80: what a text editor's re-encoding leaves.
bool IsUtf8WithHighBytes(std::span<const std::uint8_t> bytes);

}  // namespace qandor
