// Where the documents in one file begin: files that hold several documents one after
// the other (appended, stored in an archive without compression, on a disk image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cells/bounded_input.h"

namespace qandor {

// At most this many documents are told apart in one file; the rest of the file goes
// with the last of them (a file made of region markers alone would else give a
// document every few bytes).
inline constexpr std::size_t kMostDocuments = 1024;

// The offsets at which the documents in bytes [0, dataLength) begin, the first at 0.
// A document holds each of its regions once, in the order text box, table, text, each
// behind its own start marker: another document begins at a start marker that repeats
// one the document already has, or that stands behind the end marker of a region the
// format writes later. One offset alone where the file holds one document. No repeat is
// looked for inside the spans [begin, end) of `decodedWhole` (sorted): the regions whose
// decoders wrote all the text standing in them, which no other document can lie in
// without its text standing there. Throws StopAsked when `input`'s stop token asks for a
// stop.
struct ByteSpan {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
std::vector<std::int32_t> DocumentStarts(const BoundedInput& input, std::int32_t dataLength,
                                         const std::vector<ByteSpan>& decodedWhole = {});

}  // namespace qandor
