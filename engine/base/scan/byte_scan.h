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

#include "scan/simd.h"

namespace qandor {

namespace byte_scan {

// The first offset q in [from, end) at which the 8 bytes equal `pattern` (its bytes in
// little-endian order), or end when there is none. Reads the bytes before end + 7.
std::size_t FindEightBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint64_t pattern);

// The first offset q in [from, end) at which the 8 bytes equal any of `count` patterns,
// or end when there is none: one pass however many there are. Reads the bytes before
// end + 7.
std::size_t FindAnyOfEightBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                                const std::uint64_t* patterns, std::size_t count);

// The first offset q in [from, end) whose byte is `a` or `b`, or end when there is none.
std::size_t FindEitherByte(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint8_t a,
                           std::uint8_t b);

// The first offset q in [from, end) at which the cell (the 4 bytes at q, little-endian)
// equals `first` or `second`, or end when there is none. Reads the bytes before end + 3.
std::size_t FindCell(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint32_t first,
                     std::uint32_t second);

// Whether FindFirstOfEach is about as fast as one FindEightBytes over the same bytes
// (so that one pass for several patterns pays); only with AVX-512.
bool FindsPatternsTogether();

// For each of `count` 8-byte patterns, the first offset q in [0, end) at which it
// stands, or end; written to firsts[]. One pass, which stops once all are found.
// Reads the bytes before end + 7.
void FindFirstOfEach(const std::uint8_t* bytes, std::size_t end, const std::uint64_t* patterns, std::size_t count,
                     std::size_t* firsts);

// The low 16 bits of `count` cells, back to back from `cells`, as code units.
void UnitsFromCells(const std::uint8_t* cells, std::size_t count, char16_t* units);

#if QANDOR_AVX512
// The same with AVX-512, for loops compiled for it (see simd.h).
// Sixteen cells a round, each narrowed to its low half in a register; the last round
// takes only the cells that are left, reading and writing nothing past them. (A
// narrowing store straight to memory, which a compiler may make of a narrowing under
// a mask followed by a store under the same mask, is slow on some processors: the last
// round gathers the low halves with a word permutation instead.)
QANDOR_AVX512_TARGET inline void SixteenOrFewer(const std::uint8_t* cells, unsigned count, char16_t* units) {
    const auto lanes = static_cast<__mmask16>(_bzhi_u32(0xFFFF, count));
    const __m512i lowHalves = _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                               30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i gathered = _mm512_permutexvar_epi16(lowHalves, _mm512_maskz_loadu_epi32(lanes, cells));
    _mm256_mask_storeu_epi16(units, lanes, _mm512_maskz_extracti64x4_epi64(0xF, gathered, 0));
}

// Up to 32 cells without a branch on their number (runs are mostly that short and
// their lengths vary), more in rounds of sixteen before that.
QANDOR_AVX512_TARGET inline void UnitsFromCellsAvx512(const std::uint8_t* cells, std::size_t count, char16_t* units) {
    for (; count > 32; count -= 16, cells += 64, units += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units),
                            _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_loadu_si512(cells)));
    }
    const auto rest = static_cast<unsigned>(count);
    SixteenOrFewer(cells, rest, units);
    SixteenOrFewer(cells + 64, rest > 16 ? rest - 16 : 0, units + 16);
}
#endif

}  // namespace byte_scan

}  // namespace qandor
