// The table region: a series of entries, each found by a forward search, with the
// bytes between entries skipped. A single-run entry is the single-run marker, a run
// length and that run's character cells. A separator entry is built around a
// separator cell P:
//   P-16 paragraph count | P-12 paragraph mark? | P-4 run limit | P FF FF FF FF |
//   P+4 run length | cells | run end | cells | run end ...
// where a run end is either a paragraph mark followed by the next paragraph's run
// limit, a cell that is not read, and a run length (20 bytes), or a run length alone.
#include "format/format_cells.h"
#include "format/format_mode.h"

namespace qandor {

namespace {

using cells::kSingleRunMarker;

bool BeginsEntry(const BoundedInput& input, std::int32_t at) {
    return input.matches(at, kSingleRunMarker) || input.cell(at) == kSeparatorCell;
}

std::uint32_t CountEntries(const BoundedInput& input, ScanState& state) {
    std::uint32_t entryCount = 0;
    std::int32_t i = state.position;
    while (i < state.regionEnd) {
        i = static_cast<std::int32_t>(input.SkipToCell(i, state.regionEnd - 1, kSingleRunMarker[0], kSeparatorCell));
        state.cursor = i;
        if (input.matches(i, kSingleRunMarker)) {
            ++entryCount;
            i += 24;
        } else if (input.cell(i) == kSeparatorCell) {
            ++entryCount;
            i += 4;
        } else {
            ++i;
        }
    }
    return entryCount;
}

// Where the entry being decoded lies in the region's units: from its first unit of
// text to its last, also when the decoder ends inside it.
class EntryRanges {
public:
    EntryRanges(std::vector<UnitRange>* ranges, const UnitWriter& region) : ranges_(ranges), region_(region) {}
    EntryRanges(const EntryRanges&) = delete;
    EntryRanges& operator=(const EntryRanges&) = delete;
    ~EntryRanges() { End(); }

    void Begin() {
        if (ranges_ == nullptr) return;
        ranges_->push_back({region_.count(), region_.count()});
        open_ = true;
    }
    void End() {
        if (open_) ranges_->back().end = region_.count();
        open_ = false;
    }

private:
    std::vector<UnitRange>* ranges_;
    const UnitWriter& region_;
    bool open_ = false;
};

}  // namespace

void DecodeTableRegion(const BoundedInput& input, ScanState& state, UnitWriter& region,
                       std::vector<UnitRange>* entries) {
    const std::uint32_t entryCount = CountEntries(input, state);
    EntryRanges entryRanges(entries, region);

    std::uint32_t paragraphCount = 0;
    std::uint32_t runLimit = 0;
    std::uint32_t runLength = 0;
    std::uint32_t runsDone = 0;

    for (std::uint32_t entry = 0; entry < entryCount; ++entry) {
        input.LookForStop();
        while (state.position < state.regionEnd) {
            state.position = static_cast<std::int32_t>(
                input.SkipToCell(state.position, state.regionEnd - 1, kSingleRunMarker[0], kSeparatorCell));
            if (BeginsEntry(input, state.position)) break;
            ++state.position;
        }

        const std::int32_t P = state.position;
        state.cursor = P;
        bool separatorEntry = false;
        if (input.matches(P, kSingleRunMarker)) {
            runLength = input.cell(P + 24);
            state.position = P + 28;
            paragraphCount = 1;
            runLimit = 1;
        } else if (input.cell(P) == kSeparatorCell) {
            separatorEntry = true;
            paragraphCount = input.cell(P - 16);
            if (input.matches(P - 12, kParagraphMark)) region.PutLineEnd();
            runLimit = input.cell(P - 4);
            runLength = input.cell(P + 4);
            state.position = P + 8;
        } else {
            return;  // every further iteration would test this same cell
        }

        if (paragraphCount == 0) continue;  // any count above 0 acts as 1

        entryRanges.Begin();
        runsDone = 0;
        while (runsDone < runLimit) {
            for (std::uint32_t k = CopyCharacterCells(input, state.position, runLength, region); k < runLength; ++k) {
                region.Put(CharacterUnit(input.cell(state.position)));
                state.position += 4;
            }
            if (!separatorEntry) {
                ++runsDone;
                continue;
            }
            const std::int32_t M = state.position;
            state.cursor = M;
            if (input.matches(M, kParagraphMark)) {
                region.PutLineEnd();
                runLimit = input.cell(M + 8);
                runLength = input.cell(M + 16);  // the cell at M + 12 is not read
                state.position = M + 20;
                runsDone = 0;
                continue;
            }
            runLength = input.cell(M);
            state.position = M + 4;
            ++runsDone;
        }
        entryRanges.End();
    }
}

}  // namespace qandor
