// The vector scans of rescue mode's search: over the bulk of a stretch of text cells,
// over bytes that hold no text cell, and over decoded text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "rescue/cell_stretch.h"
#include "scan/simd.h"

namespace qandor {

// What a step over the bulk of a stretch went past.
struct BulkCells {
    std::size_t cells = 0;       // cells passed
    std::size_t textCells = 0;   // of them, those that are text
    std::size_t lengthLike = 0;  // of those, the ones whose unit could be a run length
};

// The cells from `at` on, at most `most`, that go on with a stretch with no closer look:
// text cells that need no look at the cell behind them (a Menksoft unit, or an ASCII one
// other than 50 (P), with a high half of 0), and, where AVX-512 is there, other cells
// that have such a text cell right behind them (P standing for a letter, a text cell
// whose high half changed, a gap), but no separator. Cell k from `at` is cell first + k
// of the stretch; the bits of the ASCII cells and the P go to marks.lengthLike, those of
// the gaps to marks.gaps (both with room up to first + most + 64).
BulkCells StretchBulk(const std::uint8_t* at, std::size_t most, std::size_t first, StretchCells& marks);

// How many offsets from `at` on are sure to hold no text cell: at most 13, judged from
// the 16 bytes from `at` on, and 0 where fewer than 16 are left (`left` counts the bytes
// that lie in the range).
// A text cell at j has bytes j + 2 and j + 3 of 0, and either byte j + 1 of 0 and byte
// j printable ASCII, or byte j + 1 of E2 or E3 (Menksoft). Inline: the search takes it at
// every step over bytes without text.
inline std::int64_t NotTextAhead(const std::uint8_t* at, std::int64_t left) {
#if QANDOR_SSE2
    if (left < 16) return 0;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    // Printable ASCII: 0x20 to 0x7E, signed bytes above 0x1F and below 0x7F.
    const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)))));
    const auto menksoftHigh = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(static_cast<char>(0xE2)))));
    // Bit j (j <= 12): the cell at j could be a text cell.
    const unsigned highHalfZero = (zero & zero >> 1) >> 2;
    const unsigned textUnit = (ascii & zero >> 1) | menksoftHigh >> 1;
    const unsigned candidates = highHalfZero & textUnit & 0x1FFF;
    return candidates == 0 ? 13 : std::countr_zero(candidates);
#else
    (void)at;
    (void)left;
    return 0;
#endif
}

}  // namespace qandor
