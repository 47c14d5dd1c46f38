// The body text: blocks of runs, each block anchored at a separator cell s:
//   s-16 block count (first block only) | s-4 run count | s FF FF FF FF |
//   s+4 first run length (not 0) | cells | (paragraph mark)? run length | cells ...
// A block ends when its run count is used up, or early at a closing record behind a
// run. A separator cell followed by the cell 0 is an empty block, or the end of text
// when 50 00 00 00 00 00 00 00 follows.
#include "format_cells.h"
#include "reference/reference.h"

namespace {

// 50 00 00 00 00 00 00 00 00 00 20 00: ends a block early, behind a run.
inline constexpr CellPattern<3> kClosingRecord = {0x00000050, 0x00000000, 0x00200000};
// Its first two cells; behind a separator cell and a zero cell, the end of the text.
inline constexpr CellPattern<2> kClosingStart = {0x00000050, 0x00000000};

// The cell 16 bytes before the region's first separator cell, or 0 without one.
std::uint32_t ReadBlockCount(const BoundedInput& input, const ScanState& state) {
    for (std::int32_t q = state.position; q < state.regionEnd; ++q) {
        if (input.cell(q) == kSeparatorCell) return input.cell(q - 16);
    }
    return 0;
}

}  // namespace

namespace reference {

void DecodeTextRegion(const BoundedInput& input, ScanState& state, UnitWriter& region) {
    const std::uint32_t blockCount = ReadBlockCount(input, state);
    if (blockCount == 0) return;

    std::uint32_t runCount = 0;
    std::uint32_t runLength = 0;
    std::uint32_t copiedCount = 0;
    std::uint32_t blockIndex = 0;

    for (;;) {
        const std::int32_t passStart = state.position;

        // Block search; empty blocks on the way count as blocks.
        state.cursor = state.position;
        while (state.position < state.regionEnd) {
            state.cursor = state.position;
            if (input.cell(state.position) != kSeparatorCell) {
                ++state.position;
            } else if (input.cell(state.position + 4) != 0 ||
                       input.matches(state.position + 8, kClosingStart)) {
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
            std::uint32_t runIndex = 0;
            do {
                for (; copiedCount < runLength; ++copiedCount) {
                    region.put(CharacterUnit(input.cell(state.position)));
                    state.position += 4;
                }
                if (input.matches(state.position, kParagraphMark)) {
                    region.putLineEnd();
                    state.position += 8;
                } else if (input.matches(state.position, kClosingRecord)) {
                    break;
                }
                runLength = input.cell(state.position);
                state.position += 4;
                copiedCount = 0;
                ++runIndex;
            } while (runIndex < runCount);
        }

        // A pass that consumed nothing changed nothing but the block index; every
        // further pass would be the same.
        if (state.position == passStart) return;

        ++blockIndex;
        if (blockIndex >= blockCount) return;
    }
}

}  // namespace reference
