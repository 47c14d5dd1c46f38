// Where the documents in one file begin: files that hold several documents one after
// the other (appended, stored in an archive without compression, on a disk image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/bounded_input.h"

namespace qandor {

// At most this many documents are told apart in one file; the rest of the file goes
// with the last of them (a file made of region markers alone would else give a
// document every few bytes).
inline constexpr std::size_t kMostDocuments = 1024;

// The offsets at which the documents in bytes [0, dataLength) begin, the first at 0.
// A document holds each of its regions once, in the order text box, table, text, each
// behind its own start marker: another document begins at a start marker that repeats
// one the document already has, or that stands behind the end marker of a region the
// format writes later. One offset alone where the file holds one document. Throws StopAsked
// when `input`'s stop token asks for a stop.
std::vector<std::int32_t> DocumentStarts(const BoundedInput& input, std::int32_t dataLength);

}  // namespace qandor
