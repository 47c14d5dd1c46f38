// The text-box region: one text-box tag per box is counted first; then each box is
// found by its first separator cell, whose header gives the paragraph count (S - 16),
// an optional leading paragraph mark (S - 12), the run limit (S - 4) and the first run
// length (S + 4). Runs of character cells follow, ended by a paragraph mark or by the
// box terminator.
//
// Box layout around its first separator cell S:
//   S-16 paragraph count | S-12 paragraph mark? | S-4 run limit | S FF FF FF FF |
//   S+4 run length | character cells ... | (run length | cells)* |
//   (paragraph mark | run limit | FF FF FF FF | run length | cells ...)* | box terminator
#include "format/format_cells.h"
#include "format/format_mode.h"

namespace qandor {

namespace {

using cells::kBoxTerminator;
using cells::kTextBoxTag;

std::uint32_t CountTextBoxTags(const BoundedInput& input, ScanState& state) {
    std::uint32_t tagCount = 0;
    std::int32_t i = state.position;
    while (i < state.regionEnd) {
        i = static_cast<std::int32_t>(input.SkipToMarker(i, state.regionEnd - 1, kTextBoxTag));
        state.cursor = i;
        if (input.matches(i, kTextBoxTag)) {
            ++tagCount;
            i += 9;  // the tag's 8 bytes and one more
        } else {
            ++i;
        }
    }
    return tagCount;
}

}  // namespace

void DecodeTextBoxRegion(const BoundedInput& input, ScanState& state, UnitWriter& region,
                         std::vector<UnitRange>* boxes) {
    const std::uint32_t tagCount = CountTextBoxTags(input, state);
    if (tagCount == 0) return;

    // Not reset between boxes: a box without a header goes on with the last one's.
    std::uint32_t paragraphCount = 0;
    std::uint32_t runLimit = 0;
    std::uint32_t runLength = 0;

    for (std::uint32_t box = 0; box < tagCount; ++box) {
        input.LookForStop();
        if (boxes != nullptr) boxes->push_back({region.count(), region.count()});
        state.cursor = state.position;
        while (state.position < state.regionEnd) {
            state.position =
                static_cast<std::int32_t>(input.SkipToCell(state.position, state.regionEnd - 1, kSeparatorCell));
            state.cursor = state.position;
            if (input.cell(state.position) == kSeparatorCell) break;
            ++state.position;
        }

        if (input.cell(state.cursor) == kSeparatorCell) {
            const std::int32_t S = state.position;
            state.cursor = S - 16;
            paragraphCount = input.cell(S - 16);
            state.cursor = S - 12;
            if (input.matches(S - 12, kParagraphMark)) region.PutLineEnd();
            state.cursor = S - 4;
            runLimit = input.cell(S - 4);
            state.cursor = S + 4;
            runLength = input.cell(S + 4);
            state.position = S + 8;
            state.cursor = state.position;
        }

        std::uint32_t runsDone = 0;
        std::uint32_t paragraphsDone = 0;
        if (paragraphCount == 0) continue;

        for (;;) {
            while (runsDone < runLimit) {
                for (std::uint32_t k = CopyCharacterCells(input, state.position, runLength, region); k < runLength;
                     ++k) {
                    region.Put(CharacterUnit(input.cell(state.position)));
                    state.position += 4;
                }
                state.cursor = state.position;
                if (input.matches(state.position, kBoxTerminator) || input.matches(state.position, kParagraphMark)) {
                    ++runsDone;
                    break;
                }
                runLength = input.cell(state.position);
                state.position += 4;
                ++runsDone;
            }

            // Tested at the cell examined last, which need not be the one at position.
            if (input.matches(state.cursor, kBoxTerminator)) break;

            state.cursor = state.position;
            if (input.matches(state.position, kParagraphMark)) {
                region.PutLineEnd();
                state.position += 8;
                state.cursor = state.position;
            }
            if (!input.matches(state.position, kParagraphMark)) {
                runLimit = input.cell(state.position);
                state.position += 4;
                state.cursor = state.position;
            }
            if (input.cell(state.position) == kSeparatorCell) {
                state.position += 4;
                state.cursor = state.position;
            }
            state.cursor = state.position;
            runLength = input.cell(state.position);
            state.position += 4;

            ++paragraphsDone;
            if (paragraphsDone >= paragraphCount) break;
        }
    }
}

}  // namespace qandor
