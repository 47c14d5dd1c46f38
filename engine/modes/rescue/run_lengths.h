// Which cells of a stretch are run lengths, to be left out of its text.
//
// A run-length cell whose value lies in the text range (a run of 32 to 126 cells) looks
// like a text cell; it is told apart by where its run ends: the cell at k is taken for a
// run length L when k + 1 + L is a run end, that is a gap, the end of the stretch, or
// another cell already taken for a run length. Going from the end of the stretch back to
// its start, every run length of an undamaged chain of runs is found that way, in one
// pass. A second pass from the start on keeps a cell so taken only where a run ends in
// front of it, by the chain of run lengths from the stretch's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rescue/cell_bits.h"
#include "rescue/cell_stretch.h"
#include "stop/stop.h"

namespace qandor {

class RunLengths {
public:
    // Settles the run lengths of the stretch (and takes them out of its textCells).
    void Settle(CellStretch& stretch, const StretchCells& marks, StopCheck* stop);

    // For a count of sure runs only: fewer than kLeastCells text cells behind the last
    // run that the chain from the run length in front of the stretch reaches are no sure
    // run of text but may be a stray value among the fields behind the run, and are left
    // out (taken out of textCells).
    void LeaveOutStrayTail(CellStretch& stretch);

    // Whether cell i is left out of the text: a gap or a run length.
    bool leftOut(std::size_t i) const { return runEnds_[i]; }
    const CellBits& leftOutCells() const { return runEnds_; }

    // Whether a run that holds the cells up to target - 1 ends on a run end.
    bool endsOnRunEnd(const CellStretch& stretch, std::uint64_t target) const {
        if (target > stretch.length) return false;
        return target == stretch.length ? stretch.endIsRunEnd : runEnds_[static_cast<std::size_t>(target)];
    }

    // Stretches with fewer text cells need a run length that vouches for them.
    static constexpr std::size_t kLeastCells = 4;

private:
    void TakeFromEnd(CellStretch& stretch, const StretchCells& marks, StopCheck* stop);
    void CheckFromStart(CellStretch& stretch, const StretchCells& marks, StopCheck* stop);

    CellBits runEnds_;    // gaps and run lengths: cells left out, where runs end
    CellBits taken_;      // cells taken for run lengths from the end back
    CellBits runStarts_;  // where a run length stands by the chain from the stretch's start
    bool anyTaken_ = false;
};

}  // namespace qandor
