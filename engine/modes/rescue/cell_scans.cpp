#include "rescue/cell_scans.h"

#include <algorithm>
#include <bit>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "rescue/cell_reader.h"
#include "rescue/cell_text.h"
#include "scan/bit_count.h"
#include "scan/simd.h"

namespace qandor {

namespace {

// The text units, as spans from a first unit, which the vector code compares with.
constexpr std::uint32_t kMenksoftFirst = cells::kMenksoftFirst;
constexpr std::uint32_t kMenksoftCount = cells::kMenksoftCount;
constexpr std::uint32_t kAsciiFirst = cells::kCellAsciiFirst;
constexpr std::uint32_t kAsciiCount = cells::kAsciiLast - cells::kCellAsciiFirst + 1;

constexpr bool IsMenksoftCell(std::uint32_t value) { return value - kMenksoftFirst < kMenksoftCount; }
constexpr bool IsAsciiCell(std::uint32_t value) { return value - kAsciiFirst < kAsciiCount && value != kRecordFirst; }

#if QANDOR_AVX512
// StretchBulk sixteen cells at a time, as far as whole groups of sixteen go: returns where
// it stopped, on a cell that needs a closer look or in front of the last group of fewer
// than sixteen.
QANDOR_AVX512_TARGET void StretchBulkAvx512(const std::uint8_t* at, std::size_t most, std::size_t first,
                                            StretchCells& marks, BulkCells& bulk) {
    const __m512i menksoftFirst = _mm512_set1_epi32(kMenksoftFirst);
    const __m512i menksoftCount = _mm512_set1_epi32(kMenksoftCount);
    const __m512i asciiFirst = _mm512_set1_epi32(kAsciiFirst);
    const __m512i asciiCount = _mm512_set1_epi32(kAsciiCount);
    const __m512i record = _mm512_set1_epi32(static_cast<int>(kRecordFirst));
    const __m512i lowHalf = _mm512_set1_epi32(0xFFFF);
    const __m512i separator = _mm512_set1_epi32(static_cast<int>(kSeparator));
    std::size_t& n = bulk.cells;
    while (n + 16 <= most) {
        const __m512i cells = _mm512_loadu_si512(at + 4 * n);
        const __mmask16 menksoft = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(cells, menksoftFirst), menksoftCount);
        const __mmask16 asciiRange = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(cells, asciiFirst), asciiCount);
        const __mmask16 letterP = _mm512_cmpeq_epu32_mask(cells, record);
        const auto ascii = static_cast<unsigned>(asciiRange & ~letterP);
        const unsigned plain = static_cast<unsigned>(menksoft) | ascii;
        // A cell with a plain text cell behind it in the group goes on with the stretch,
        // unless it is a separator: as P standing for a letter, a text cell whose high
        // half changed, or a gap.
        const __m512i low = _mm512_and_si512(cells, lowHalf);
        const auto lowText =
            static_cast<unsigned>(_mm512_cmplt_epu32_mask(_mm512_sub_epi32(low, menksoftFirst), menksoftCount) |
                                  _mm512_cmplt_epu32_mask(_mm512_sub_epi32(low, asciiFirst), asciiCount));
        const auto highSet = static_cast<unsigned>(_mm512_cmpgt_epu32_mask(cells, lowHalf));
        const auto notSeparator = static_cast<unsigned>(~_mm512_cmpeq_epu32_mask(cells, separator)) & 0xFFFF;
        const unsigned goesOn = plain | (plain >> 1 & notSeparator);
        const auto count = static_cast<unsigned>(std::countr_one(goesOn));
        const unsigned taken = count >= 16 ? 0xFFFF : (1u << count) - 1;
        const unsigned other = ~plain & taken;
        const unsigned lengthLike = (ascii | static_cast<unsigned>(letterP)) & taken;
        const unsigned gaps = other & ~static_cast<unsigned>(letterP) & ~(highSet & lowText);
        if (lengthLike != 0) {
            marks.lengthLike.setMask(first + n, lengthLike);
            bulk.lengthLike += static_cast<std::size_t>(std::popcount(lengthLike));
        }
        if (gaps != 0) marks.gaps.setMask(first + n, gaps);
        bulk.textCells += count - static_cast<unsigned>(std::popcount(gaps));
        n += count;
        // The last cell of a group is judged with the group behind it.
        if (count < 15) return;
    }
}
#endif

#if QANDOR_AVX2
// The masks of eight cells that StretchBulkAvx512 takes from its sixteen, one bit a cell.
struct EightCells {
    unsigned plain = 0;     // Menksoft, or ASCII other than 50 (P), with a high half of 0
    unsigned ascii = 0;     // of them, the ASCII ones
    unsigned letterP = 0;   // 50 00 00 00
    unsigned keptUnit = 0;  // a high half other than 0 over a text unit
    unsigned notSeparator = 0;
};

// One bit a lane of a comparison's mask.
QANDOR_AVX2_TARGET inline unsigned Lanes(__m256i mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

// The lanes whose value - from is below limit ^ sign without sign: compared through the
// sign bit, as signed values of (value - from) ^ sign and count ^ sign.
QANDOR_AVX2_TARGET inline __m256i Below(__m256i values, __m256i from, __m256i limit, __m256i sign) {
    return _mm256_cmpgt_epi32(limit, _mm256_xor_si256(_mm256_sub_epi32(values, from), sign));
}

QANDOR_AVX2_TARGET inline EightCells ReadEightCells(const std::uint8_t* at) {
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i menksoftFirst = _mm256_set1_epi32(kMenksoftFirst);
    const __m256i menksoftLimit = _mm256_set1_epi32(static_cast<int>(kMenksoftCount ^ 0x80000000u));
    const __m256i asciiFirst = _mm256_set1_epi32(kAsciiFirst);
    const __m256i asciiLimit = _mm256_set1_epi32(static_cast<int>(kAsciiCount ^ 0x80000000u));
    const __m256i lowHalfLimit = _mm256_set1_epi32(static_cast<int>(0xFFFFu ^ 0x80000000u));
    const __m256i cells = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i low = _mm256_and_si256(cells, _mm256_set1_epi32(0xFFFF));
    EightCells eight;
    eight.letterP = Lanes(_mm256_cmpeq_epi32(cells, _mm256_set1_epi32(static_cast<int>(kRecordFirst))));
    eight.ascii = Lanes(Below(cells, asciiFirst, asciiLimit, sign)) & ~eight.letterP;
    eight.plain = Lanes(Below(cells, menksoftFirst, menksoftLimit, sign)) | eight.ascii;
    const unsigned lowText = Lanes(
        _mm256_or_si256(Below(low, menksoftFirst, menksoftLimit, sign), Below(low, asciiFirst, asciiLimit, sign)));
    const unsigned highSet = Lanes(_mm256_cmpgt_epi32(_mm256_xor_si256(cells, sign), lowHalfLimit));
    eight.keptUnit = highSet & lowText;
    eight.notSeparator = ~Lanes(_mm256_cmpeq_epi32(cells, _mm256_set1_epi32(static_cast<int>(kSeparator)))) & 0xFF;
    return eight;
}

// The same as StretchBulkAvx512, for processors without AVX-512: each group of sixteen
// cells read as two of eight, whose masks make the sixteen bits that it works with.
QANDOR_AVX2_TARGET void StretchBulkAvx2(const std::uint8_t* at, std::size_t most, std::size_t first,
                                        StretchCells& marks, BulkCells& bulk) {
    std::size_t& n = bulk.cells;
    while (n + 16 <= most) {
        const EightCells front = ReadEightCells(at + 4 * n);
        const EightCells back = ReadEightCells(at + 4 * n + 32);
        const unsigned plain = front.plain | back.plain << 8;
        const unsigned ascii = front.ascii | back.ascii << 8;
        const unsigned letterP = front.letterP | back.letterP << 8;
        const unsigned keptUnit = front.keptUnit | back.keptUnit << 8;
        const unsigned notSeparator = front.notSeparator | back.notSeparator << 8;
        const unsigned goesOn = plain | (plain >> 1 & notSeparator);
        const auto count = static_cast<unsigned>(std::countr_one(goesOn));
        const unsigned taken = count >= 16 ? 0xFFFF : (1u << count) - 1;
        const unsigned other = ~plain & taken;
        const unsigned lengthLike = (ascii | letterP) & taken;
        const unsigned gaps = other & ~letterP & ~keptUnit;
        if (lengthLike != 0) {
            marks.lengthLike.setMask(first + n, lengthLike);
            bulk.lengthLike += static_cast<std::size_t>(std::popcount(lengthLike));
        }
        if (gaps != 0) marks.gaps.setMask(first + n, gaps);
        bulk.textCells += count - static_cast<unsigned>(std::popcount(gaps));
        n += count;
        // The last cell of a group is judged with the group behind it.
        if (count < 15) return;
    }
}
#endif

}  // namespace

BulkCells StretchBulk(const std::uint8_t* at, std::size_t most, std::size_t first, StretchCells& marks) {
    BulkCells bulk;
    std::size_t n = 0;
    [[maybe_unused]] bool wide = false;  // a vector form wider than SSE2 went first
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        wide = true;
        StretchBulkAvx512(at, most, first, marks, bulk);
        if (bulk.cells + 16 <= most) return bulk;  // stopped on a cell that needs a closer look
        n = bulk.cells;
    }
#endif
#if QANDOR_AVX2
    if (!wide && simd::HasAvx2()) {
        StretchBulkAvx2(at, most, first, marks, bulk);
        if (bulk.cells + 16 <= most) return bulk;  // stopped on a cell that needs a closer look
        n = bulk.cells;
    }
#endif
    CellBits& ascii = marks.lengthLike;
    std::size_t asciiCount = 0;
#if QANDOR_SSE2
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i menksoftFirst = _mm_set1_epi32(kMenksoftFirst);
    const __m128i menksoftLimit = _mm_set1_epi32(static_cast<int>(kMenksoftCount ^ 0x80000000u));
    const __m128i asciiFirst = _mm_set1_epi32(kAsciiFirst);
    const __m128i asciiLimit = _mm_set1_epi32(static_cast<int>(kAsciiCount ^ 0x80000000u));
    const __m128i record = _mm_set1_epi32(static_cast<int>(kRecordFirst));
    while (n + 4 <= most) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * n));
        const __m128i menksoft =
            _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(cells, menksoftFirst), sign), menksoftLimit);
        const __m128i asciiRange = _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(cells, asciiFirst), sign), asciiLimit);
        const __m128i asciiText = _mm_andnot_si128(_mm_cmpeq_epi32(cells, record), asciiRange);
        const auto asciiMask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(asciiText)));
        const auto textMask =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(menksoft, asciiText))));
        const auto plain = static_cast<unsigned>(std::countr_one(textMask));
        const unsigned asciiBits = asciiMask & ((1u << plain) - 1);
        if (asciiBits != 0) {
            ascii.setMask(first + n, asciiBits);
            asciiCount += static_cast<std::size_t>(CountBits(asciiBits));
        }
        n += plain;
        if (plain < 4) break;
    }
    if (n + 4 > most)
#endif
    {
        for (; n < most; ++n) {
            const std::uint32_t value = BoundedInput::LoadCell(at + 4 * n);
            if (IsAsciiCell(value)) {
                ascii.set(first + n);
                ++asciiCount;
            } else if (!IsMenksoftCell(value)) {
                break;
            }
        }
    }
    bulk.textCells += n - bulk.cells;
    bulk.lengthLike += asciiCount;
    bulk.cells = n;
    return bulk;
}

#if QANDOR_AVX512
namespace {
QANDOR_AVX512_TARGET std::int64_t CountCellTextUnitsAvx512(const char16_t* units, std::size_t count,
                                                           std::size_t& done) {
    const __m512i menksoftFirst = _mm512_set1_epi16(static_cast<short>(kMenksoftFirst));
    const __m512i menksoftCount = _mm512_set1_epi16(kMenksoftCount);
    const __m512i asciiFirst = _mm512_set1_epi16(kAsciiFirst);
    const __m512i asciiCount = _mm512_set1_epi16(kAsciiCount);
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i v = _mm512_loadu_si512(units + i);
        const __mmask32 text = _mm512_cmplt_epu16_mask(_mm512_sub_epi16(v, menksoftFirst), menksoftCount) |
                               _mm512_cmplt_epu16_mask(_mm512_sub_epi16(v, asciiFirst), asciiCount);
        n += std::popcount(static_cast<std::uint32_t>(text));
    }
    done = i;
    return n;
}
}  // namespace
#endif

#if QANDOR_AVX2
namespace {
// Sixteen units a step, each lane counting its text units: a compare's mask is -1 where
// it holds. The lanes are summed every kSteps steps, before a 16-bit count could wrap.
QANDOR_AVX2_TARGET std::int64_t CountCellTextUnitsAvx2(const char16_t* units, std::size_t count, std::size_t& done) {
    constexpr std::size_t kSteps = 4096;
    const __m256i menksoftFirst = _mm256_set1_epi16(static_cast<short>(kMenksoftFirst));
    const __m256i menksoftLast = _mm256_set1_epi16(static_cast<short>(kMenksoftCount - 1));
    const __m256i asciiFirst = _mm256_set1_epi16(static_cast<short>(kAsciiFirst));
    const __m256i asciiLast = _mm256_set1_epi16(static_cast<short>(kAsciiCount - 1));
    std::int64_t n = 0;
    std::size_t i = 0;
    while (i + 16 <= count) {
        __m256i tally = _mm256_setzero_si256();
        for (std::size_t steps = std::min((count - i) / 16, kSteps); steps > 0; --steps, i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
            // value - first <= last - first without sign: min(offset, limit) == offset.
            const __m256i menksoftOffset = _mm256_sub_epi16(v, menksoftFirst);
            const __m256i asciiOffset = _mm256_sub_epi16(v, asciiFirst);
            const __m256i text =
                _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(menksoftOffset, menksoftLast), menksoftOffset),
                                _mm256_cmpeq_epi16(_mm256_min_epu16(asciiOffset, asciiLast), asciiOffset));
            tally = _mm256_sub_epi16(tally, text);
        }
        const __m256i pairs = _mm256_madd_epi16(tally, _mm256_set1_epi16(1));
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        n += _mm_cvtsi128_si32(sum);
    }
    done = i;
    return n;
}
}  // namespace
#endif

std::int64_t CountCellTextUnits(const char16_t* units, std::size_t count) {
    std::int64_t n = 0;
    std::size_t i = 0;
    [[maybe_unused]] bool wide = false;  // a vector form wider than SSE2 went first
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        wide = true;
        n = CountCellTextUnitsAvx512(units, count, i);
    }
#endif
#if QANDOR_AVX2
    if (!wide && simd::HasAvx2()) n = CountCellTextUnitsAvx2(units, count, i);
#endif
#if QANDOR_SSE2
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i menksoftFirst = _mm_set1_epi16(static_cast<short>(kMenksoftFirst));
    const __m128i menksoftLimit = _mm_set1_epi16(static_cast<short>(kMenksoftCount ^ 0x8000));
    const __m128i asciiFirst = _mm_set1_epi16(kAsciiFirst);
    const __m128i asciiLimit = _mm_set1_epi16(static_cast<short>(kAsciiCount ^ 0x8000));
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i menksoft = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, menksoftFirst), sign), menksoftLimit);
        const __m128i ascii = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, asciiFirst), sign), asciiLimit);
        // Two mask bits per unit.
        n += CountBits(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(menksoft, ascii)))) / 2;
    }
#endif
    for (; i < count; ++i) n += IsCellTextUnit(units[i]) ? 1 : 0;
    return n;
}

}  // namespace qandor
