// The body text: blocks of runs, each block anchored at a separator cell s:
//   s-16 block count (first block only) | s-4 run count | s FF FF FF FF |
//   s+4 first run length (not 0) | cells | (paragraph mark)? run length | cells ...
// A block ends when its run count is used up, or early at a closing record behind a
// run. A separator cell followed by the cell 0 is an empty block, or the end of text
// when 50 00 00 00 00 00 00 00 follows.
#include "format/format_cells.h"
#include "format/format_mode.h"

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

// The steps of the run loop (in DecodeTextRegion) for runs that lie inside the input together with the 12 bytes
// behind them (a paragraph mark and the next run length, or a closing record) and fit
// the output with a line end: the same steps without a test per cell. It stops at a
// closing record, when the run count is reached, or before a run near a bound, which
// the run loop then takes cell by cell. Runs once at least: runIndex < runCount.
// Reading step by step, it hands every run to the run loop.
template <typename CellCopy>
RunsEnd CopyRunsWith(CellCopy copyCells, const BoundedInput& input, std::int32_t& position, std::uint32_t& runLength,
                     std::uint32_t& copiedCount, std::uint32_t& runIndex, std::uint32_t runCount, UnitWriter& region) {
    for (;;) {
        const std::int64_t reach = std::int64_t{4} * (runLength - copiedCount) + 12;
        if (copiedCount > runLength || !input.holds(position, reach) ||
            region.room() - std::int64_t{runLength - copiedCount} < 2) {
            return RunsEnd::NearABound;
        }
        const std::uint32_t cells = runLength - copiedCount;
        const std::uint8_t* at = input.view(position, reach).data();
        copyCells(at, cells, region.Claim(static_cast<std::int32_t>(cells)).data());
        at += 4 * std::size_t{cells};
        position += static_cast<std::int32_t>(4 * cells);
        copiedCount = runLength;
        const std::uint32_t behind = BoundedInput::LoadCell(at);
        if (behind == kParagraphMark[0] && BoundedInput::LoadCell(at + 4) == kParagraphMark[1]) {
            region.PutLineEnd();
            position += 8;
            at += 8;
        } else if (behind == kClosingRecord[0] && BoundedInput::LoadCell(at + 4) == kClosingRecord[1] &&
                   BoundedInput::LoadCell(at + 8) == kClosingRecord[2]) {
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
    return CopyRunsWith([](const std::uint8_t* cells, std::uint32_t count, char16_t* units)
                            QANDOR_AVX512_TARGET { byte_scan::UnitsFromCellsAvx512(cells, count, units); },
                        input, position, runLength, copiedCount, runIndex, runCount, region);
}
#endif

RunsEnd CopyRuns(const BoundedInput& input, std::int32_t& position, std::uint32_t& runLength,
                 std::uint32_t& copiedCount, std::uint32_t& runIndex, std::uint32_t runCount, UnitWriter& region) {
    if (!input.bulk()) return RunsEnd::NearABound;
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        return CopyRunsAvx512(input, position, runLength, copiedCount, runIndex, runCount, region);
    }
#endif
    return CopyRunsWith(byte_scan::UnitsFromCells, input, position, runLength, copiedCount, runIndex, runCount, region);
}

}  // namespace

void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region) {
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
            while (CopyRuns(input, state.position, runLength, copiedCount, runIndex, runCount, region) ==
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
