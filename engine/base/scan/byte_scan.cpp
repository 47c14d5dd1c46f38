/*
 * Searches raw bytes for a single byte, a 4-byte cell or an 8-byte pattern, and narrows 4-byte
 * cells to 16-bit units. The public functions pick a wide form when the build and the processor
 * offer one, and leave the last offsets of a range to a narrower form or a plain loop. The cell
 * and pattern searches filter first: they compare one or two bytes at many offsets at once, then
 * check the candidates whole, lowest offset first, so the answer is the one the plain loops give.
 * In those searches `end` limits where a match may start, so the bytes of a match may lie beyond
 * it and must be readable.
 */
#include "scan/byte_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "scan/simd.h"

namespace qandor {

namespace byte_scan {
namespace {

// Each byte is widened to unsigned before its shift; a plain byte would be promoted to int, where
// a top byte of 0x80 or more does not fit after the shift by 24.
std::uint32_t LoadLittle32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// The byte at the lowest address becomes the low byte whatever the host's byte order: 01 02 03 04
// 05 06 07 08 loads as 0x0807060504030201.
std::uint64_t LoadLittle64(const std::uint8_t* at) {
    return std::uint64_t{LoadLittle32(at)} | std::uint64_t{LoadLittle32(at + 4)} << 32;
}

// The plain loops: the whole search where there are no vector instructions, and the
// last few offsets of a range where there are.
[[maybe_unused]] std::size_t FindEightBytesPlain(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                                                 std::uint64_t pattern) {
    const auto first = static_cast<std::uint8_t>(pattern);
    for (std::size_t q = from; q < end; ++q) {
        // Only the first byte has to lie before end, so memchr is limited to end - q, while the
        // comparison below may read up to 7 bytes further.
        const void* hit = std::memchr(bytes + q, first, end - q);
        if (hit == nullptr) return end;
        // Jumps to the hit; when the whole comparison fails, the loop's ++q resumes one byte after
        // it, so overlapping candidates are not missed.
        q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
        if (LoadLittle64(bytes + q) == pattern) return q;
    }
    return end;
}

std::size_t FindCellPlain(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint32_t first,
                          std::uint32_t second) {
    // Tries every byte offset, not only multiples of four, since a cell may stand at any
    // alignment.
    for (std::size_t q = from; q < end; ++q) {
        const std::uint32_t cell = LoadLittle32(bytes + q);
        if (cell == first || cell == second) return q;
    }
    return end;
}

void UnitsFromCellsPlain(const std::uint8_t* cells, std::size_t count, char16_t* units) {
    std::size_t i = 0;
    // The word trick relies on the first cell landing in the low half of the loaded word, which
    // holds only on a little-endian host; others take the byte loop below for all cells.
    if constexpr (std::endian::native == std::endian::little) {
        // Two cells a round, read as one 8-byte word: their low halves are bytes 0-1 and
        // 4-5, stored as one 4-byte word.
        for (; count - i >= 2; i += 2) {
            std::uint64_t pair;
            std::memcpy(&pair, cells + 4 * i, sizeof pair);
            // For the cells 0x00010041 and 0x00020042 the word is 0x0002004200010041. The first
            // mask keeps 0x0041, the shift and second mask give 0x00420000, and together they make
            // 0x00420041, stored as the units 0x0041 and 0x0042.
            const auto halves = static_cast<std::uint32_t>((pair & 0xFFFF) | (pair >> 16 & 0xFFFF0000));
            std::memcpy(units + i, &halves, sizeof halves);
        }
    }
    // Takes the odd cell left over by the pairs, or every cell where the pairs were not used.
    for (; i < count; ++i) {
        const std::uint8_t* at = cells + 4 * i;
        units[i] = static_cast<char16_t>(at[0] | at[1] << 8);
    }
}

#if QANDOR_SSE2

// Bit i set where the byte at offset i of the 16 equals the byte in `value`.
inline __m128i Equal(const std::uint8_t* at, __m128i value) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), value);
}

// Widened to 64 bits so that callers can shift four of these 16-bit masks side by side into one
// word.
inline std::uint64_t Bits(__m128i mask) { return static_cast<std::uint32_t>(_mm_movemask_epi8(mask)); }

// Offsets whose first byte and byte `lastOffset` further on both fit; each candidate is
// then compared whole by `confirm`. 64 offsets a round, then 16, then one at a time.
template <typename Confirm>
std::size_t FindByTwoBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint8_t firstByte,
                           std::size_t lastOffset, std::uint8_t lastByte, Confirm confirm) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(firstByte));
    const __m128i last = _mm_set1_epi8(static_cast<char>(lastByte));
    std::size_t q = from;
    // The difference is unsigned, so from must not be greater than end, or it would wrap to a huge
    // count; the callers return early for an empty range.
    while (end - q >= 64) {
        const std::uint8_t* at = bytes + q;
        // The second load starts lastOffset further on. With lastOffset 7 and exactly 64 offsets
        // left, the last byte read in the round is q + 70, which is end + 6.
        const __m128i m0 = _mm_and_si128(Equal(at, first), Equal(at + lastOffset, last));
        const __m128i m1 = _mm_and_si128(Equal(at + 16, first), Equal(at + 16 + lastOffset, last));
        const __m128i m2 = _mm_and_si128(Equal(at + 32, first), Equal(at + 32 + lastOffset, last));
        const __m128i m3 = _mm_and_si128(Equal(at + 48, first), Equal(at + 48 + lastOffset, last));
        // One test of all four masks together, so that a round without candidates costs a single
        // branch.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) != 0) {
            std::uint64_t candidates = Bits(m0) | Bits(m1) << 16 | Bits(m2) << 32 | Bits(m3) << 48;
            do {
                // The lowest set bit is the earliest offset: candidates 0x10010 are tried at q + 4
                // and then at q + 16. This order is what makes the first confirmed hit the first
                // match.
                const std::size_t hit = q + static_cast<std::size_t>(std::countr_zero(candidates));
                if (confirm(bytes + hit)) return hit;
                // Clears the lowest set bit, moving on to the next candidate.
                candidates &= candidates - 1;
            } while (candidates != 0);
        }
        q += 64;
    }
    while (end - q >= 16) {
        std::uint64_t candidates = Bits(_mm_and_si128(Equal(bytes + q, first), Equal(bytes + q + lastOffset, last)));
        while (candidates != 0) {
            const std::size_t hit = q + static_cast<std::size_t>(std::countr_zero(candidates));
            if (confirm(bytes + hit)) return hit;
            candidates &= candidates - 1;
        }
        q += 16;
    }
    // Fewer than 16 offsets are left, so each is confirmed whole without the filter.
    for (; q < end; ++q) {
        if (confirm(bytes + q)) return q;
    }
    return end;
}

#endif

#if QANDOR_AVX2
// The two searches most documents take whole (a marker that is not there, the line ends'
// bytes) in 32-byte lanes, 64 offsets a round; the last few go to the SSE2 form. Each
// gives what that form gives; call them only when HasAvx2() says so.
template <typename Confirm>
QANDOR_AVX2_TARGET std::size_t FindByTwoBytesAvx2(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                                                  std::uint8_t firstByte, std::size_t lastOffset, std::uint8_t lastByte,
                                                  Confirm confirm) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(firstByte));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(lastByte));
    std::size_t q = from;
    for (; end - q >= 64; q += 64) {
        const std::uint8_t* at = bytes + q;
        const __m256i m0 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lastOffset)), last));
        const __m256i m1 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 + lastOffset)), last));
        // Each mask passes through uint32_t because the intrinsic returns an int: with bit 31 set,
        // widening it directly would sign-extend and fill the upper half with false candidates.
        for (std::uint64_t candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                                        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))} << 32;
             candidates != 0; candidates &= candidates - 1) {
            const std::size_t hit = q + static_cast<std::size_t>(std::countr_zero(candidates));
            if (confirm(bytes + hit)) return hit;
        }
    }
    // Continues from q, not from, with at most 63 offsets left, so the 64-offset loop there is not
    // entered.
    return FindByTwoBytes(bytes, q, end, firstByte, lastOffset, lastByte, confirm);
}

// The first offset in [from, end) whose byte is `a` or `b`, 64 a round, or the first
// offset of the last round that is not whole (at most end) where there is none before.
QANDOR_AVX2_TARGET std::size_t SkipToEitherByteAvx2(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                                                    std::uint8_t a, std::uint8_t b, bool& found) {
    const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
    const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
    std::size_t q = from;
    // The returned offset alone can't tell a hit from the place where the whole rounds ended, so
    // the caller must look at this flag.
    found = false;
    // Tests end > q first because the caller does not turn away a range with from beyond end, for
    // which the unsigned difference would wrap.
    for (; end > q && end - q >= 64; q += 64) {
        const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + q));
        const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + q + 32));
        const __m256i m0 = _mm256_or_si256(_mm256_cmpeq_epi8(l0, va), _mm256_cmpeq_epi8(l0, vb));
        const __m256i m1 = _mm256_or_si256(_mm256_cmpeq_epi8(l1, va), _mm256_cmpeq_epi8(l1, vb));
        const std::uint64_t hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                                   std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))} << 32;
        if (hits != 0) {
            found = true;
            return q + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
    return q;
}
#endif

}  // namespace

#if QANDOR_AVX512
// 64 offsets a round: for each pattern, its first byte here and its last byte 7
// further on, both compared into masks; candidates are then compared whole.
QANDOR_AVX512_TARGET void FindFirstOfEachAvx512(const std::uint8_t* bytes, std::size_t end,
                                                const std::uint64_t* patterns, std::size_t count, std::size_t* firsts) {
    // The arrays hold eight patterns and count is not checked here; FindFirstOfEach only calls
    // this with count at most 8.
    constexpr std::size_t kMost = 8;
    __m512i first[kMost], last[kMost];
    std::size_t missing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = _mm512_set1_epi8(static_cast<char>(patterns[i]));
        last[i] = _mm512_set1_epi8(static_cast<char>(patterns[i] >> 56));
        // The value end also means "not found yet". That is unambiguous because a real hit lies
        // below end, and the tests of firsts[i] below depend on it.
        firsts[i] = end;
        ++missing;
    }
    std::size_t q = 0;
    for (; end - q >= 64 && missing > 0; q += 64) {
        const __m512i here = _mm512_loadu_si512(bytes + q);
        const __m512i further = _mm512_loadu_si512(bytes + q + 7);
        __mmask64 candidates = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // The masks of all patterns are merged, so a candidate says only that some pattern may
            // stand there; the whole comparison below decides which.
            candidates |= _mm512_cmpeq_epi8_mask(here, first[i]) & _mm512_cmpeq_epi8_mask(further, last[i]);
        }
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = q + static_cast<std::size_t>(std::countr_zero(candidates));
            const std::uint64_t found = LoadLittle64(bytes + at);
            for (std::size_t i = 0; i < count; ++i) {
                // Offsets come in ascending order, so the first hit stays and later ones are
                // ignored. The loop goes on after a match, so a pattern given twice gets its
                // offset in both places.
                if (found == patterns[i] && firsts[i] == end) {
                    firsts[i] = at;
                    --missing;
                }
            }
        }
    }
    // At most 63 offsets remain here, unless all patterns were found and the loop is skipped.
    for (; q < end && missing > 0; ++q) {
        const std::uint64_t found = LoadLittle64(bytes + q);
        for (std::size_t i = 0; i < count; ++i) {
            if (found == patterns[i] && firsts[i] == end) {
                firsts[i] = q;
                --missing;
            }
        }
    }
}
#endif

// Makes the same processor test as FindFirstOfEach, but knows nothing of the number of patterns:
// more than eight are still searched one by one.
bool FindsPatternsTogether() {
#if QANDOR_AVX512
    return simd::HasAvx512();
#else
    return false;
#endif
}

void FindFirstOfEach(const std::uint8_t* bytes, std::size_t end, const std::uint64_t* patterns, std::size_t count,
                     std::size_t* firsts) {
#if QANDOR_AVX512
    if (simd::HasAvx512() && count <= 8) {
        FindFirstOfEachAvx512(bytes, end, patterns, count, firsts);
        return;
    }
#endif
    // One separate search per pattern, each starting again at offset 0.
    for (std::size_t i = 0; i < count; ++i) firsts[i] = FindEightBytes(bytes, 0, end, patterns[i]);
}

std::size_t FindEightBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint64_t pattern) {
    // Turns away empty ranges here, since the loops of the vector forms subtract from from end
    // without checking.
    if (from >= end) return end;
#if QANDOR_SSE2
    const auto confirm = [pattern](const std::uint8_t* at) { return LoadLittle64(at) == pattern; };
#if QANDOR_AVX2
    if (simd::HasAvx2()) {
        // The filter uses the pattern's first byte (its low byte) and its eighth (its high byte):
        // for "CFrameTe", a 'C' with an 'e' 7 bytes further on.
        return FindByTwoBytesAvx2(bytes, from, end, static_cast<std::uint8_t>(pattern), 7,
                                  static_cast<std::uint8_t>(pattern >> 56), confirm);
    }
#endif
    return FindByTwoBytes(bytes, from, end, static_cast<std::uint8_t>(pattern), 7,
                          static_cast<std::uint8_t>(pattern >> 56), confirm);
#else
    return FindEightBytesPlain(bytes, from, end, pattern);
#endif
}

std::size_t FindAnyOfEightBytes(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                                const std::uint64_t* patterns, std::size_t count) {
    // Besides giving the answer for no patterns, the count test ensures that first[0], used below
    // without a check, has been set.
    if (from >= end || count == 0) return end;
    const auto confirm = [&](const std::uint8_t* at) {
        const std::uint64_t found = LoadLittle64(at);
        for (std::size_t i = 0; i < count; ++i) {
            if (found == patterns[i]) return true;
        }
        return false;
    };
    std::size_t q = from;
#if QANDOR_SSE2
    constexpr std::size_t kMost = 4;
    if (count <= kMost) {
        // Offsets whose byte is any pattern's first, 64 a round, each confirmed whole: the
        // markers' first bytes stand seldom in a document's cells, and one comparison a
        // pattern keeps the pass as fast as reading the bytes.
        // Each first byte once ("CFrameTe" and "CTableEl" share theirs).
        __m128i first[kMost];
        std::uint8_t seen[kMost];
        std::size_t firsts = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(patterns[i]);
            // Skips a first byte already listed; a second comparison with it would add no
            // candidates.
            if (std::find(seen, seen + firsts, byte) != seen + firsts) continue;
            seen[firsts] = byte;
            first[firsts++] = _mm_set1_epi8(static_cast<char>(byte));
        }
        const auto leads = [&](const std::uint8_t* at) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            __m128i mask = _mm_cmpeq_epi8(here, first[0]);
            for (std::size_t i = 1; i < firsts; ++i) mask = _mm_or_si128(mask, _mm_cmpeq_epi8(here, first[i]));
            return mask;
        };
        // Only first bytes are compared here, so a hit may belong to any pattern and confirm tries
        // them all.
        for (; end - q >= 64; q += 64) {
            const __m128i m0 = leads(bytes + q);
            const __m128i m1 = leads(bytes + q + 16);
            const __m128i m2 = leads(bytes + q + 32);
            const __m128i m3 = leads(bytes + q + 48);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) continue;
            for (std::uint64_t hits = Bits(m0) | Bits(m1) << 16 | Bits(m2) << 32 | Bits(m3) << 48; hits != 0;
                 hits &= hits - 1) {
                const std::size_t hit = q + static_cast<std::size_t>(std::countr_zero(hits));
                if (confirm(bytes + hit)) return hit;
            }
        }
    }
#endif
    // Handles the last offsets after the vector rounds, or the whole range when there are more
    // than four patterns or no SSE2.
    for (; q < end; ++q) {
        if (confirm(bytes + q)) return q;
    }
    return end;
}

std::size_t FindEitherByte(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint8_t a,
                           std::uint8_t b) {
    std::size_t q = from;
#if QANDOR_AVX2
    if (simd::HasAvx2()) {
        bool found = false;
        // Without a hit, q comes back with fewer than 64 offsets left, so the SSE2 rounds are
        // passed over and the byte loop finishes.
        q = SkipToEitherByteAvx2(bytes, from, end, a, b, found);
        if (found) return q;
    }
#endif
#if QANDOR_SSE2
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    for (; end > q && end - q >= 64; q += 64) {
        const std::uint8_t* at = bytes + q;
        const __m128i m0 = _mm_or_si128(Equal(at, va), Equal(at, vb));
        const __m128i m1 = _mm_or_si128(Equal(at + 16, va), Equal(at + 16, vb));
        const __m128i m2 = _mm_or_si128(Equal(at + 32, va), Equal(at + 32, vb));
        const __m128i m3 = _mm_or_si128(Equal(at + 48, va), Equal(at + 48, vb));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) != 0) {
            const std::uint64_t hits = Bits(m0) | Bits(m1) << 16 | Bits(m2) << 32 | Bits(m3) << 48;
            // The single byte is the whole match, so the lowest set bit is the answer and nothing
            // needs confirming.
            return q + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
#endif
    for (; q < end; ++q) {
        if (bytes[q] == a || bytes[q] == b) return q;
    }
    return end;
}

std::size_t FindCell(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint32_t first,
                     std::uint32_t second) {
    if (from >= end) return end;
#if QANDOR_SSE2
    const auto confirm = [first, second](const std::uint8_t* at) {
        const std::uint32_t cell = LoadLittle32(at);
        return cell == first || cell == second;
    };
    // With one value sought, the cell's first and last bytes are both fixed and can filter
    // together: 0x00010041 needs 0x41 at q and 0x00 at q + 3.
    if (first == second) {
        return FindByTwoBytes(bytes, from, end, static_cast<std::uint8_t>(first), 3,
                              static_cast<std::uint8_t>(first >> 24), confirm);
    }
    // Two cells: the first bytes of either, then the whole cell.
    std::size_t q = from;
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i b = _mm_set1_epi8(static_cast<char>(second));
    // The vector load stays before end; only confirm reads past it, by at most 3 bytes.
    while (end - q >= 16) {
        const std::uint8_t* at = bytes + q;
        const __m128i lead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        std::uint64_t candidates = Bits(_mm_or_si128(_mm_cmpeq_epi8(lead, a), _mm_cmpeq_epi8(lead, b)));
        while (candidates != 0) {
            const std::size_t hit = q + static_cast<std::size_t>(std::countr_zero(candidates));
            if (confirm(bytes + hit)) return hit;
            candidates &= candidates - 1;
        }
        q += 16;
    }
    return FindCellPlain(bytes, q, end, first, second);
#else
    return FindCellPlain(bytes, from, end, first, second);
#endif
}

void UnitsFromCells(const std::uint8_t* cells, std::size_t count, char16_t* units) {
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        UnitsFromCellsAvx512(cells, count, units);
        return;
    }
#endif
    std::size_t i = 0;
#if QANDOR_SSE2
    // Eight cells a round: keep each cell's low half, sign-extended so that the
    // saturating pack hands it back unchanged.
    for (; count - i >= 8; i += 8) {
        const std::uint8_t* at = cells + 4 * i;
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        // The shifts drop the high half and copy bit 15 upwards: 0x0001D55C becomes 0xD55C0000,
        // then 0xFFFFD55C, which the pack narrows to 0xD55C. Left as 0x0000D55C, it would exceed
        // the signed 16-bit range and saturate to 0x7FFF.
        low = _mm_srai_epi32(_mm_slli_epi32(low, 16), 16);
        high = _mm_srai_epi32(_mm_slli_epi32(high, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_packs_epi32(low, high));
    }
#endif
    // Both pointers move on by i cells, 4 bytes each in the source and one unit in the target;
    // after the SSE2 rounds at most 7 cells are left.
    UnitsFromCellsPlain(cells + 4 * i, count - i, units + i);
}

}  // namespace byte_scan

}  // namespace qandor
