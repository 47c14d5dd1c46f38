// The plain recogniser of text cells that rescue mode's search (rescue/cell_text.h) is
// held to: one offset and one cell at a time, an index a cell for the cells that could be
// run lengths and for the gaps, no vector scans and no skips. It must give the same units,
// the same count and the same OutputFull at the same unit on every range of every input.
#include <algorithm>
#include <vector>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "cells/unit_writer.h"
#include "reference/reference.h"
#include "rescue/cell_reader.h"

namespace qandor::reference {

namespace {

// The cells as the fast search reads them (what counts as a text cell, a paragraph mark,
// a cell outside the range): the reference differs from it in how it goes through them.

// Stretches with fewer text cells need a run length that vouches for them.
constexpr std::size_t kLeastCells = 4;
// Stretches of this many ASCII text cells without a space need one too.
constexpr std::size_t kWordlessCells = 24;

constexpr bool IsTextUnit(CellRead unit) { return cells::IsCellTextUnit(unit); }

// How many cells from p on, at most `most`, are text cells that need no look at the
// cell behind them: a Menksoft unit, or an ASCII one other than 50 (P), with a high half
// of 0. The indices (counted from `first`) of the ASCII ones, whose units could be run
// lengths, go to `ascii`.
std::size_t PlainTextCells(const CellReader& cells, std::int64_t p, std::size_t most, std::size_t first,
                           std::vector<std::size_t>& ascii) {
    std::size_t n = 0;
    for (; n < most; ++n) {
        const CellRead value = cells.at(p + 4 * static_cast<std::int64_t>(n));
        if (value >= cells::kCellAsciiFirst && value <= cells::kAsciiLast && value != kRecordFirst) {
            ascii.push_back(first + n);
        } else if (!cells::IsMenksoftUnit(value)) {
            break;
        }
    }
    return n;
}

// One bit per cell of a stretch: set where a run ends, that is on a cell that is not
// text (a gap) or on a text cell taken for a run length.
class RunEnds {
public:
    void reset(std::size_t cells) { bits_.assign(cells / 64 + 1, 0); }
    void set(std::size_t i) { bits_[i / 64] |= std::uint64_t{1} << (i % 64); }
    void clear(std::size_t i) { bits_[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
    bool operator[](std::size_t i) const { return (bits_[i / 64] >> (i % 64) & 1) != 0; }

private:
    std::vector<std::uint64_t> bits_;
};

// What FindCellText takes for text: every stretch it keeps, or only those that are runs
// of text for sure (the check that a decoder wrote its region whole).
enum class Counted { Stretches, SureRuns };

std::int64_t FindCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                          Counted counted) {
    const CellReader cells(input, begin, end);
    std::int64_t written = 0;
    RunEnds runEnds;
    RunEnds runStarts;                    // where a run length stands by the chain from the stretch's start
    std::vector<std::size_t> taken;       // text cells taken for run lengths, from the end back
    std::vector<std::size_t> gaps;        // indices of the gaps of one stretch
    std::vector<std::size_t> lengthLike;  // of its text cells whose unit could be a run length
    std::int64_t q = cells.begin();
    while (q <= cells.end() - 4) {
        if (!cells.isText(q)) {
            q += 1;
            continue;
        }
        // The stretch from q: text cells, and single other cells with text behind them.
        const std::int64_t start = q;
        gaps.clear();
        lengthLike.clear();
        std::size_t length = 0;
        std::size_t textCells = 0;
        std::int64_t p = q;
        for (;;) {
            const auto most = static_cast<std::size_t>((cells.end() - p) / 4);
            const std::size_t plain = PlainTextCells(cells, p, most, length, lengthLike);
            p += 4 * static_cast<std::int64_t>(plain);
            length += plain;
            textCells += plain;
            const CellRead value = cells.at(p);
            if (cells.isText(p)) {
                lengthLike.push_back(length);  // an ASCII unit: 32 to 126 cells
                ++textCells;
            } else if (value != kSeparator && !cells.isParagraphMark(p) && cells.isText(p + 4)) {
                if (value > 0xFFFF && IsTextUnit(value & 0xFFFF)) {
                    ++textCells;  // a text cell whose high half was changed
                } else {
                    gaps.push_back(length);
                }
            } else {
                break;
            }
            p += 4;
            ++length;
        }
        const std::int64_t stretchEnd = p;  // the cell that ends it
        const bool endIsRunEnd = stretchEnd <= cells.end() - 4;
        const bool paragraphEnd = cells.isParagraphMark(stretchEnd);
        const CellRead runInFront = cells.at(start - 4);
        if (out == nullptr && lengthLike.empty() && textCells >= kLeastCells && endIsRunEnd && length <= 0xE234 &&
            (counted == Counted::Stretches || runInFront == 0 || runInFront >= length)) {
            // Counting only, and nothing here could be a run length: every text cell counts.
            written += static_cast<std::int64_t>(textCells);
            q = paragraphEnd ? stretchEnd + 8 : stretchEnd;
            continue;
        }
        const auto cellAt = [&](std::size_t i) { return cells.at(start + 4 * static_cast<std::int64_t>(i)); };
        runEnds.reset(length);
        for (const std::size_t i : gaps) runEnds.set(i);
        // Whether a run that holds the cells up to index target - 1 ends on a run end.
        const auto runEndsAt = [&](std::uint64_t target) {
            if (target > length) return false;
            return target == length ? endIsRunEnd : runEnds[static_cast<std::size_t>(target)];
        };
        // From the end back: a text cell is a run length when its run ends on a run end.
        // Only a stretch longer than 0xE234 cells can hold a Menksoft unit that does.
        taken.clear();
        const auto takeRunLength = [&](std::size_t i) {
            const CellRead value = cellAt(i);
            if (value <= 0xFFFF && !runEnds[i] && runEndsAt(i + 1 + value)) {
                runEnds.set(i);
                taken.push_back(i);
                --textCells;
            }
        };
        if (length > 0xE234) {
            for (std::size_t i = length; i-- > 0;) {
                takeRunLength(i);
            }
        } else {
            for (std::size_t k = lengthLike.size(); k-- > 0;) {
                takeRunLength(lengthLike[k]);
            }
        }
        // From the start on: a text cell taken for a run length stays one only where a
        // run ends in front of it, by the run lengths before it (the cell in front of
        // the stretch, the gaps, the run lengths kept) or at the stretch's start. A
        // letter whose run would end on a run end by chance is given back.
        // Where the range cuts the stretch short, the run length in front of the run
        // cut through is known by this chain alone.
        if (!taken.empty() || !endIsRunEnd) {
            runStarts.reset(length);
            const auto chain = [&](std::uint64_t target) {
                if (target < length) runStarts.set(static_cast<std::size_t>(target));
            };
            // The stretch's first cell is a run length itself only where the cell in
            // front of it is none (a separator cell, the end of a paragraph mark).
            const CellRead inFront = cells.at(start - 4);
            const bool firstMayBeLength = inFront == 0 || inFront > length;
            if (!firstMayBeLength) chain(inFront);
            // The cells to decide, in order: those that could be run lengths.
            std::reverse(taken.begin(), taken.end());
            if (length > 0xE234) lengthLike = taken;
            std::size_t g = 0;
            for (const std::size_t i : lengthLike) {
                for (; g < gaps.size() && gaps[g] < i; ++g) chain(gaps[g] + 1 + std::uint64_t{cellAt(gaps[g])});
                const std::uint64_t runEnd = i + 1 + std::uint64_t{cellAt(i)};
                const bool startsARun = i == 0 ? firstMayBeLength : runStarts[i];
                if (runEnds[i] && !startsARun) {
                    runEnds.clear(i);
                    ++textCells;
                } else if (!runEnds[i] && startsARun && !endIsRunEnd && runEnd > length) {
                    runEnds.set(i);
                    --textCells;
                }
                if (runEnds[i]) chain(runEnd);
            }
        }
        if (counted == Counted::SureRuns) {
            // A run length in front of the stretch announces where its run ends; the
            // chain of run lengths goes on from there. Fewer than kLeastCells cells
            // behind the last run it reaches are no sure run of text but may be a stray
            // value among the fields behind the run (a record's field after a table
            // entry's run), and are left out.
            const CellRead inFront = cells.at(start - 4);
            std::uint64_t e = runEnds[0] ? 0 : inFront;
            if (e < length && (e == 0 ? runEnds[0] : true)) {
                while (e < length && runEnds[static_cast<std::size_t>(e)]) {
                    const std::uint64_t next = e + 1 + std::uint64_t{cellAt(static_cast<std::size_t>(e))};
                    // A cell that is not text where a run length belongs, announcing a
                    // run longer than the stretch that ends on a run end: a field.
                    if (next > length && endIsRunEnd) {
                        ++e;
                        break;
                    }
                    e = next;
                }
                if (e < length && length - e < kLeastCells) {
                    for (std::size_t i = static_cast<std::size_t>(e); i < length; ++i) {
                        if (!runEnds[i]) {
                            runEnds.set(i);
                            --textCells;
                        }
                    }
                }
            }
        }
        // A run length at the start or in front vouches for the stretch; without one it
        // needs enough text cells, and not many ASCII ones without a space (in a sure run
        // of text, any number): small numbers in a table of 32-bit values read so.
        const CellRead lengthInFront = cells.at(start - 4);
        bool kept = runEnds[0] || (textCells > 0 && runEndsAt(lengthInFront));
        if (!kept && textCells >= kLeastCells) {
            bool wordless = textCells >= (counted == Counted::SureRuns ? kLeastCells : kWordlessCells);
            for (std::size_t i = 0; i < length && wordless; ++i) {
                const std::uint32_t unit = cellAt(i) & 0xFFFF;
                if (!runEnds[i] && (unit == 0x20 || unit > cells::kAsciiLast)) wordless = false;
            }
            kept = !wordless;
        }
        q = paragraphEnd ? stretchEnd + 8 : stretchEnd;
        if (!kept || textCells == 0) continue;
        if (counted == Counted::SureRuns && textCells < kLeastCells) continue;
        written += static_cast<std::int64_t>(textCells);
        if (out == nullptr) continue;
        for (std::size_t i = 0; i < length; ++i) {
            if (!runEnds[i]) out->Put(static_cast<char16_t>(cellAt(i) & 0xFFFF));
        }
        if (paragraphEnd) {
            out->PutLineEnd();
            written += 2;
            // Empty runs, each with its paragraph mark: empty lines.
            while (cells.at(q) == 0 && cells.isParagraphMark(q + 4)) {
                out->PutLineEnd();
                written += 2;
                q += 12;
            }
        }
    }
    return written;
}

}  // namespace

std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out) {
    return FindCellText(input, begin, end, out, Counted::Stretches);
}

std::int64_t CountStandingRunText(const BoundedInput& input, std::int64_t begin, std::int64_t end) {
    return FindCellText(input, begin, end, nullptr, Counted::SureRuns);
}

}  // namespace qandor::reference
