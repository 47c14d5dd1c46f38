// Forward searches and cell copies over raw bytes, many offsets at a time. These are
// the bulk steps behind BoundedInput's skips and the decoders' run copies; they know
// nothing of the buffer's bounds, so their callers clip every range first.
//
// On x86-64 they use SSE2, which every such processor has; elsewhere (the 32-bit
// Windows build among them) plain loops give the same results. The tests run both:
// the plain ones in a build of the engine with QANDOR_PLAIN_SCAN defined.
#pragma once

#include <cstddef>
#include <cstdint>

namespace byte_scan {

// The first offset q in [from, end) at which the 8 bytes equal `pattern` (its bytes in
// little-endian order), or end when there is none. Reads the bytes before end + 7.
std::size_t FindEightBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                           std::uint64_t pattern);

// The first offset q in [from, end) at which the cell (the 4 bytes at q, little-endian)
// equals `first` or `second`, or end when there is none. Reads the bytes before end + 3.
std::size_t FindCell(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                     std::uint32_t first, std::uint32_t second);

// Whether FindFirstOfEach is about as fast as one FindEightBytes over the same bytes
// (so that one pass for several patterns pays); only with AVX-512.
bool FindsPatternsTogether();

// For each of `count` 8-byte patterns, the first offset q in [0, end) at which it
// stands, or end; written to firsts[]. One pass, which stops once all are found.
// Reads the bytes before end + 7.
void FindFirstOfEach(const std::uint8_t* bytes, std::size_t end, const std::uint64_t* patterns,
                     std::size_t count, std::size_t* firsts);

// The low 16 bits of `count` cells, back to back from `cells`, as code units.
void UnitsFromCells(const std::uint8_t* cells, std::size_t count, char16_t* units);

}  // namespace byte_scan
