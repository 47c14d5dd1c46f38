#include "rescue/run_lengths.h"

namespace qandor {

namespace {

// Only a stretch longer than this can hold a Menksoft unit whose run ends in it: there,
// every cell is looked at as a run length, elsewhere only the ASCII ones.
constexpr std::size_t kMenksoftRunReach = 0xE234;

void Work(StopCheck* stop, std::int64_t units) {
    if (stop != nullptr) stop->Done(units);
}

}  // namespace

void RunLengths::Settle(CellStretch& stretch, const StretchCells& marks, StopCheck* stop) {
    runEnds_.copy(marks.gaps, stretch.length);
    TakeFromEnd(stretch, marks, stop);
    if (anyTaken_ || !stretch.endIsRunEnd) CheckFromStart(stretch, marks, stop);
}

// From the end back: a cell is taken for a run length when its run ends on a run end.
void RunLengths::TakeFromEnd(CellStretch& stretch, const StretchCells& marks, StopCheck* stop) {
    const std::size_t length = stretch.length;
    taken_.reset(length);
    anyTaken_ = false;
    const auto take = [&](std::size_t i) {
        const std::uint32_t value = stretch.cell(i);
        if (value <= 0xFFFF && !runEnds_[i] && endsOnRunEnd(stretch, i + 1 + std::uint64_t{value})) {
            runEnds_.set(i);
            taken_.set(i);
            anyTaken_ = true;
            --stretch.textCells;
        }
    };
    if (length > kMenksoftRunReach) {
        // Every cell but the gaps, which are run ends already.
        std::size_t visits = 0;
        ForEachCellDown(
            length, [&](std::size_t w) { return ~marks.gaps.word(w); },
            [&](std::size_t i) {
                take(i);
                if (++visits % 4096 == 0) Work(stop, 4096);
            });
    } else {
        // The ASCII cells and the P: never gaps, each with a high half of 0, so only the
        // cell behind its run is looked at.
        std::size_t textCells = stretch.textCells;
        bool anyTaken = false;
        ForEachCellDown(
            length, [&](std::size_t w) { return marks.lengthLike.word(w); },
            [&](std::size_t i) {
                if (endsOnRunEnd(stretch, i + 1 + std::uint64_t{stretch.cell(i)})) {
                    runEnds_.set(i);
                    taken_.set(i);
                    anyTaken = true;
                    --textCells;
                }
            });
        stretch.textCells = textCells;
        anyTaken_ = anyTaken;
        Work(stop, static_cast<std::int64_t>(stretch.lengthLike));
    }
}

// From the start on: a cell taken for a run length stays one only where a run ends in
// front of it, by the run lengths before it (the cell in front of the stretch, the gaps,
// the run lengths kept) or at the stretch's start. A letter whose run would end on a run
// end by chance is given back. Where the range cuts the stretch short, the run length in
// front of the run cut through is known by this chain alone.
void RunLengths::CheckFromStart(CellStretch& stretch, const StretchCells& marks, StopCheck* stop) {
    const std::size_t length = stretch.length;
    runStarts_.reset(length);
    const auto chain = [&](std::uint64_t target) {
        if (target < length) runStarts_.set(static_cast<std::size_t>(target));
    };
    // The stretch's first cell is a run length itself only where the cell in front of it
    // is none (a separator cell, the end of a paragraph mark).
    const bool firstMayBeLength = stretch.inFront == 0 || stretch.inFront > length;
    if (!firstMayBeLength) chain(stretch.inFront);
    // The gaps chain on first: a gap's run ends behind it, so it bears only on cells
    // behind it, whatever is decided in front of it.
    std::size_t visits = 0;
    const auto counted = [&] {
        if (++visits % 4096 == 0) Work(stop, 4096);
    };
    ForEachCellUp(
        length, [&](std::size_t w) { return marks.gaps.word(w); },
        [&](std::size_t i) {
            chain(i + 1 + std::uint64_t{stretch.cell(i)});
            counted();
        });
    // The cells to decide, in order: those that could be run lengths (in a long
    // stretch, those taken from the end). Where the stretch ends on a run end, a cell
    // not taken from the end is never taken here and chains on nothing: the cells taken
    // are all there is to decide.
    const CellBits& candidates = length > kMenksoftRunReach || stretch.endIsRunEnd ? taken_ : marks.lengthLike;
    const auto decide = [&](std::size_t i) {
        const std::uint64_t runEnd = i + 1 + std::uint64_t{stretch.cell(i)};
        const bool startsARun = i == 0 ? firstMayBeLength : runStarts_[i];
        if (runEnds_[i] && !startsARun) {
            runEnds_.clear(i);
            ++stretch.textCells;
        } else if (!runEnds_[i] && startsARun && !stretch.endIsRunEnd && runEnd > length) {
            runEnds_.set(i);
            --stretch.textCells;
        }
        if (runEnds_[i]) chain(runEnd);
        counted();
    };
    ForEachCellUp(
        length, [&](std::size_t w) { return candidates.word(w); }, decide);
}

void RunLengths::LeaveOutStrayTail(CellStretch& stretch) {
    const std::size_t length = stretch.length;
    CellBits& runEnds = runEnds_;
    std::uint64_t e = runEnds[0] ? 0 : stretch.inFront;
    if (e >= length || (e == 0 && !runEnds[0])) return;
    while (e < length && runEnds[static_cast<std::size_t>(e)]) {
        const std::uint64_t next = e + 1 + std::uint64_t{stretch.cell(static_cast<std::size_t>(e))};
        // A cell that is not text where a run length belongs, announcing a run longer
        // than the stretch that ends on a run end: a field.
        if (next > length && stretch.endIsRunEnd) {
            ++e;
            break;
        }
        e = next;
    }
    if (e < length && length - e < kLeastCells) {
        for (std::size_t i = static_cast<std::size_t>(e); i < length; ++i) {
            if (!runEnds[i]) {
                runEnds.set(i);
                --stretch.textCells;
            }
        }
    }
}

}  // namespace qandor
