// The body text: blocks of runs, each block anchored at a separator cell s:
//   s-16 block count (first block only) | s-4 run count | s FF FF FF FF |
//   s+4 first run length (not 0) | cells | (paragraph mark)? run length | cells ...
// A block ends when its run count is used up, or early at a closing record behind a
// run. A separator cell followed by the cell 0 is an empty block, or the end of text
// when 50 00 00 00 00 00 00 00 follows.
#include "format/checked_paragraphs.h"
#include "format/format_cells.h"
#include "format/format_mode.h"
#include "scan/simd.h"

namespace qandor {

namespace {

using cells::kClosingRecord;
using cells::kClosingStart;

// The cell 16 bytes before the region's first separator cell, or 0 without one.
std::uint32_t ReadBlockCount(const BoundedInput& input, const ScanState& state) {
    for (std::int32_t q = state.position; q < state.regionEnd; ++q) {
        q = static_cast<std::int32_t>(input.SkipToCell(q, state.regionEnd - 1, kSeparatorCell));
        if (input.cell(q) == kSeparatorCell) return input.cell(q - 16);
    }
    return 0;
}

enum class RunsEnd { ClosingRecord, RunCount, NearABound };

// Copying runs without a look at what their cells hold (format mode's own run).
struct UncheckedRuns {
    static constexpr bool kChecks = false;
    void Begin(std::int32_t) {}
    void Run(std::uint32_t, bool) {}
    void End() {}
};

// Copying runs for rescue mode's run of format mode: the paragraphs whose chain of runs
// the copy found whole (CheckedParagraph), from the run length that began one. One
// paragraph at a time, from a run length the bytes hold in front of its run.
class ParagraphChecks {
public:
    static constexpr bool kChecks = true;

    explicit ParagraphChecks(CheckedParagraphs& kept) : kept_(kept) {}

    // A paragraph whose first run length is the cell at `start`.
    void Begin(std::int32_t start) {
        open_ = true;
        start_ = start;
        cells_ = 0;
        units_ = 0;
    }

    // The run of `length` cells behind its run length was copied; `textCells`: all of its
    // cells are text cells.
    void Run(std::uint32_t length, bool textCells) {
        if (!textCells || length == 0 || length >= CheckedParagraph::kMostCells || length == kBoxTerminatorSecond) {
            open_ = false;
        }
        if (!open_) return;
        cells_ += 1 + length;
        units_ += length;
        if (cells_ > CheckedParagraph::kMostCells) open_ = false;
    }

    // The last run ended on the paragraph mark or closing record at `marker`.
    void End() {
        if (open_) kept_.push_back({start_, static_cast<std::uint16_t>(cells_), static_cast<std::uint16_t>(units_)});
        open_ = false;
    }

private:
    // 00 0E 00 00: behind a letter P, the two read as a box terminator.
    static constexpr std::uint32_t kBoxTerminatorSecond = 0x00000E00;

    CheckedParagraphs& kept_;
    bool open_ = false;
    std::int32_t start_ = 0;
    std::uint32_t cells_ = 0;
    std::uint32_t units_ = 0;
};

// The steps of the run loop (in DecodeTextRegion) for runs that lie inside the input together with the 12 bytes
// behind them (a paragraph mark and the next run length, or a closing record) and fit
// the output with a line end: the same steps without a test per cell. It stops at a
// closing record, when the run count is reached, or before a run near a bound, which
// the run loop then takes cell by cell. Runs once at least: runIndex < runCount.
// Reading step by step, it hands every run to the run loop. With ParagraphChecks the copy
// also tells whether the run's cells were all text cells, and `checks` follows the chain.
template <typename CellCopy, typename Checks>
RunsEnd CopyRunsWith(CellCopy copyCells, Checks& checks, const BoundedInput& input, std::int32_t& position,
                     std::uint32_t& runLength, std::uint32_t& copiedCount, std::uint32_t& runIndex,
                     std::uint32_t runCount, UnitWriter& region) {
    if constexpr (Checks::kChecks) {
        // A paragraph begins here where the run length in hand is the cell in front of the
        // run (a block without a header of its own goes on with the last one's).
        if (copiedCount == 0 && input.holds(std::int64_t{position} - 4, 4) && input.cell(position - 4) == runLength) {
            checks.Begin(position - 4);
        }
    }
    for (;;) {
        const std::int64_t reach = std::int64_t{4} * (runLength - copiedCount) + 12;
        if (copiedCount > runLength || !input.holds(position, reach) ||
            region.room() - std::int64_t{runLength - copiedCount} < 2) {
            return RunsEnd::NearABound;
        }
        const std::uint32_t cells = runLength - copiedCount;
        const std::uint8_t* at = input.view(position, reach).data();
        if constexpr (Checks::kChecks) {
            checks.Run(cells, copyCells(at, cells, region.Claim(static_cast<std::int32_t>(cells)).data()));
        } else {
            copyCells(at, cells, region.Claim(static_cast<std::int32_t>(cells)).data());
        }
        at += 4 * std::size_t{cells};
        position += static_cast<std::int32_t>(4 * cells);
        copiedCount = runLength;
        const std::uint32_t behind = BoundedInput::LoadCell(at);
        if (behind == kParagraphMark[0] && BoundedInput::LoadCell(at + 4) == kParagraphMark[1]) {
            checks.End();
            region.PutLineEnd();
            position += 8;
            at += 8;
            checks.Begin(position);
        } else if (behind == kClosingRecord[0] && BoundedInput::LoadCell(at + 4) == kClosingRecord[1] &&
                   BoundedInput::LoadCell(at + 8) == kClosingRecord[2]) {
            checks.End();
            return RunsEnd::ClosingRecord;
        }
        runLength = BoundedInput::LoadCell(at);
        position += 4;
        copiedCount = 0;
        if (++runIndex >= runCount) return RunsEnd::RunCount;
    }
}

#if QANDOR_AVX512
QANDOR_AVX512_TARGET RunsEnd CopyRunsAvx512(const BoundedInput& input, std::int32_t& position, std::uint32_t& runLength,
                                            std::uint32_t& copiedCount, std::uint32_t& runIndex, std::uint32_t runCount,
                                            UnitWriter& region) {
    UncheckedRuns unchecked;
    return CopyRunsWith([](const std::uint8_t* cells, std::uint32_t count, char16_t* units)
                            QANDOR_AVX512_TARGET { byte_scan::UnitsFromCellsAvx512(cells, count, units); },
                        unchecked, input, position, runLength, copiedCount, runIndex, runCount, region);
}
#endif

// The text units of 16-bit lanes: (unit - first) below count, without sign, compared as
// signed values of both with the sign bit flipped.
#if QANDOR_AVX2
QANDOR_AVX2_TARGET inline __m256i TextUnitLanes(__m256i units) {
    const __m256i sign = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i menksoft = _mm256_cmpgt_epi16(
        _mm256_set1_epi16(static_cast<short>(cells::kMenksoftCount ^ 0x8000)),
        _mm256_xor_si256(_mm256_sub_epi16(units, _mm256_set1_epi16(static_cast<short>(cells::kMenksoftFirst))), sign));
    const __m256i ascii = _mm256_cmpgt_epi16(
        _mm256_set1_epi16(static_cast<short>((cells::kAsciiLast - cells::kCellAsciiFirst + 1) ^ 0x8000)),
        _mm256_xor_si256(_mm256_sub_epi16(units, _mm256_set1_epi16(cells::kCellAsciiFirst)), sign));
    return _mm256_or_si256(menksoft, ascii);
}
#endif
#if QANDOR_SSE2
inline __m128i TextUnitLanes(__m128i units) {
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i menksoft = _mm_cmplt_epi16(
        _mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(cells::kMenksoftFirst))), sign),
        _mm_set1_epi16(static_cast<short>(cells::kMenksoftCount ^ 0x8000)));
    const __m128i ascii =
        _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(cells::kCellAsciiFirst)), sign),
                        _mm_set1_epi16(static_cast<short>((cells::kAsciiLast - cells::kCellAsciiFirst + 1) ^ 0x8000)));
    return _mm_or_si128(menksoft, ascii);
}
#endif

// The character units of `count` cells, as byte_scan::UnitsFromCells writes them, and
// whether every one of the cells is a text cell (a high half of 0 and a text unit). The
// vector forms keep the cells' bits or'ed together and the lanes' text tests and'ed
// together, and look at both once at the end; the last group of a run of eight or more
// cells overlaps the one before it, which writes the same units again.
#if QANDOR_AVX2
QANDOR_AVX2_TARGET std::size_t TextUnitsFromCellsAvx2(const std::uint8_t* cells, std::size_t count, char16_t* units,
                                                      bool& text) {
    if (count < 16) return 0;
    __m256i anyBits = _mm256_setzero_si256();
    __m256i allText = _mm256_set1_epi8(-1);
    const auto sixteen = [&](std::size_t i) QANDOR_AVX2_TARGET {
        const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 4 * i));
        const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 4 * i + 32));
        anyBits = _mm256_or_si256(anyBits, _mm256_or_si256(front, back));
        // The saturating pack hands back each low half sign-extended; it packs within each
        // 128-bit lane, which the permutation puts back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(front, 16), 16),
                                                  _mm256_srai_epi32(_mm256_slli_epi32(back, 16), 16));
        const __m256i lows = _mm256_permute4x64_epi64(packed, 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + i), lows);
        allText = _mm256_and_si256(allText, TextUnitLanes(lows));
    };
    std::size_t i = 0;
    for (; count - i >= 16; i += 16) sixteen(i);
    if (i < count) sixteen(count - 16);
    const __m256i highHalves = _mm256_and_si256(anyBits, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)));
    text = _mm256_testz_si256(highHalves, highHalves) != 0 && _mm256_movemask_epi8(allText) == -1;
    return count;
}
#endif

bool TextUnitsFromCells(const std::uint8_t* cells, std::size_t count, char16_t* units) {
    bool text = true;
    std::size_t i = 0;
#if QANDOR_AVX2
    if (simd::HasAvx2()) i = TextUnitsFromCellsAvx2(cells, count, units, text);
#endif
#if QANDOR_SSE2
    if (i < count && count >= 8) {
        __m128i anyBits = _mm_setzero_si128();
        __m128i allText = _mm_set1_epi8(-1);
        const auto eight = [&](std::size_t first) {
            const std::uint8_t* at = cells + 4 * first;
            const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
            anyBits = _mm_or_si128(anyBits, _mm_or_si128(front, back));
            const __m128i lows = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(front, 16), 16),
                                                 _mm_srai_epi32(_mm_slli_epi32(back, 16), 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + first), lows);
            allText = _mm_and_si128(allText, TextUnitLanes(lows));
        };
        for (; count - i >= 8; i += 8) eight(i);
        if (i < count) eight(count - 8);
        i = count;
        const __m128i highHalves = _mm_and_si128(anyBits, _mm_set1_epi32(static_cast<int>(0xFFFF0000u)));
        text = _mm_movemask_epi8(_mm_cmpeq_epi32(highHalves, _mm_setzero_si128())) == 0xFFFF &&
               _mm_movemask_epi8(allText) == 0xFFFF;
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t cell = BoundedInput::LoadCell(cells + 4 * i);
        units[i] = CharacterUnit(cell);
        text &= cells::IsCellTextUnit(cell);
    }
    return text;
}

RunsEnd CopyRuns(const BoundedInput& input, std::int32_t& position, std::uint32_t& runLength,
                 std::uint32_t& copiedCount, std::uint32_t& runIndex, std::uint32_t runCount, UnitWriter& region,
                 CheckedParagraphs* checked) {
    if (!input.bulk()) return RunsEnd::NearABound;
    if (checked != nullptr) {
        ParagraphChecks checks(*checked);
        return CopyRunsWith(TextUnitsFromCells, checks, input, position, runLength, copiedCount, runIndex, runCount,
                            region);
    }
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        return CopyRunsAvx512(input, position, runLength, copiedCount, runIndex, runCount, region);
    }
#endif
    UncheckedRuns unchecked;
    return CopyRunsWith(byte_scan::UnitsFromCells, unchecked, input, position, runLength, copiedCount, runIndex,
                        runCount, region);
}

}  // namespace

void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region, CheckedParagraphs* checked) {
    const std::uint32_t blockCount = ReadBlockCount(input, state);
    if (blockCount == 0) return;

    std::uint32_t runCount = 0;
    std::uint32_t runLength = 0;
    std::uint32_t copiedCount = 0;
    std::uint32_t blockIndex = 0;

    for (;;) {
        input.LookForStop();
        const std::int32_t passStart = state.position;

        // Block search; empty blocks on the way count as blocks.
        state.cursor = state.position;
        while (state.position < state.regionEnd) {
            state.position =
                static_cast<std::int32_t>(input.SkipToCell(state.position, state.regionEnd - 1, kSeparatorCell));
            state.cursor = state.position;
            if (input.cell(state.position) != kSeparatorCell) {
                ++state.position;
            } else if (input.cell(state.position + 4) != 0 || input.matches(state.position + 8, kClosingStart)) {
                break;  // a block header, or the end of text
            } else {
                state.position += 20;
                ++blockIndex;
            }
        }

        // Tested at the cursor, before any header is read.
        if (input.matches(state.cursor + 8, kClosingStart)) return;

        if (input.cell(state.cursor) == kSeparatorCell) {
            runCount = input.cell(state.position - 4);
            runLength = input.cell(state.position + 4);
            state.position += 8;
            copiedCount = 0;
        }

        if (runCount > 0) {
            // Runs well inside both buffers in bulk, one near a bound cell by cell.
            std::uint32_t runIndex = 0;
            while (CopyRuns(input, state.position, runLength, copiedCount, runIndex, runCount, region, checked) ==
                   RunsEnd::NearABound) {
                if (copiedCount < runLength) {
                    copiedCount += CopyCharacterCells(input, state.position, runLength - copiedCount, region);
                }
                for (; copiedCount < runLength; ++copiedCount) {
                    region.Put(CharacterUnit(input.cell(state.position)));
                    state.position += 4;
                }
                if (input.matches(state.position, kParagraphMark)) {
                    region.PutLineEnd();
                    state.position += 8;
                } else if (input.matches(state.position, kClosingRecord)) {
                    break;
                }
                runLength = input.cell(state.position);
                state.position += 4;
                copiedCount = 0;
                if (++runIndex >= runCount) break;
            }
        }

        // A pass that consumed nothing changed nothing but the block index; every
        // further pass would be the same.
        if (state.position == passStart) return;

        ++blockIndex;
        if (blockIndex >= blockCount) return;
    }
}

}  // namespace qandor
