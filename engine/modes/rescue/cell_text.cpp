// The character cells of a damaged document, found without the headers that would say
// where they are.
//
// A text cell is a cell whose high half is 0 and whose low half is a text unit: printable
// ASCII (0x20-0x7E) or a Menksoft code point (U+E234-U+E34F). The cells of one run stand
// back to back, so text shows as a stretch of text cells at 4-byte steps. Read at any
// other offset, the cells of such a stretch have a nonzero high half or a low half of 0,
// 0x00E2 or 0xXX00, none of which is a text unit: a stretch is found at the offset its
// run was written at, whichever offset the search starts from.
//
// The search goes through the range once: it passes over bytes that hold no text cell,
// reads each stretch of text cells (cell_stretch.h), settles which of its cells are run
// lengths (run_lengths.h), and writes the text of the stretches it keeps. A stretch of
// fewer than RunLengths::kLeastCells text cells is kept only when a run length in front of
// it (or at its first cell) ends its run on a run end of the stretch: a few text cells in
// a row also stand by chance among the fields of the records around the text, and those
// are left out. So is a long stretch whose text would be ASCII alone without a space,
// where no run length vouches for it: small numbers in a table of 32-bit values read so. All
// it keeps per stretch is a few bits a cell.
#include "rescue/cell_text.h"

#include <algorithm>
#include <bit>

#include "rescue/cell_reader.h"
#include "rescue/cell_scans.h"
#include "rescue/cell_stretch.h"
#include "rescue/run_lengths.h"
#include "scan/bit_count.h"

namespace qandor {

namespace {

// What the search takes for text: every stretch it keeps, or only those that are runs of
// text for sure (the check that a decoder wrote its region whole).
enum class Counted { Stretches, SureRuns };

// Counting only, a stretch in which no cell could be a run length: every text cell counts.
bool CountsWhole(const CellStretch& stretch, Counted counted) {
    return stretch.lengthLike == 0 && stretch.textCells >= RunLengths::kLeastCells && stretch.endIsRunEnd &&
           stretch.length <= 0xE234 &&
           (counted == Counted::Stretches || stretch.inFront == 0 || stretch.inFront >= stretch.length);
}

// The text cells from which a stretch of ASCII alone without a space needs a run length
// to vouch for it: in a sure run of text, any; elsewhere, more than a word or a number
// (a table of 32-bit values reads as long stretches of such cells).
constexpr std::size_t kWordlessCells = 24;
constexpr std::size_t WordlessLeast(Counted counted) {
    return counted == Counted::SureRuns ? RunLengths::kLeastCells : kWordlessCells;
}

// Whether every cell of the stretch that goes out is ASCII other than the space: as
// likely a table of small numbers (an index, a page's margins) as text.
bool AsciiWithoutSpace(const CellStretch& stretch, const CellBits& leftOut) {
    for (std::size_t w = 0; 64 * w < stretch.length; ++w) {
        const std::size_t cells = std::min<std::size_t>(64, stretch.length - 64 * w);
        std::uint64_t kept = ~leftOut.word(w);
        if (cells < 64) kept &= (std::uint64_t{1} << cells) - 1;
        if (cells == 64 && kept == ~std::uint64_t{0}) {
            // 64 cells that all go out: one branch-free pass over their units.
            bool other = false;
            for (std::size_t k = 0; k < 64; ++k) {
                const std::uint32_t unit = stretch.cell(64 * w + k) & 0xFFFF;
                other |= unit == 0x20 || unit > cells::kAsciiLast;
            }
            if (other) return false;
            continue;
        }
        for (; kept != 0; kept &= kept - 1) {
            const std::uint32_t unit = stretch.cell(64 * w + static_cast<std::size_t>(std::countr_zero(kept))) & 0xFFFF;
            if (unit == 0x20 || unit > cells::kAsciiLast) return false;
        }
    }
    return true;
}

// Whether the stretch's text goes out: a run length at its start or in front of it whose
// run ends on a run end, or else enough text cells that are not many ASCII ones without a
// space.
bool IsKept(const CellStretch& stretch, const RunLengths& runs, Counted counted) {
    if (stretch.textCells == 0) return false;
    bool kept = runs.leftOut(0) || runs.endsOnRunEnd(stretch, stretch.inFront);
    if (!kept && stretch.textCells >= RunLengths::kLeastCells) {
        kept = stretch.textCells < WordlessLeast(counted) || !AsciiWithoutSpace(stretch, runs.leftOutCells());
    }
    return kept && (counted == Counted::Stretches || stretch.textCells >= RunLengths::kLeastCells);
}

// Appends the units of the stretch's cells that are not left out, in order, 64 cells at a
// time; where not all fit, as many as do, then throws OutputFull.
void PutStretchText(const CellStretch& stretch, const CellBits& leftOut, UnitWriter& out, StopCheck* stop) {
    for (std::size_t w = 0; 64 * w < stretch.length; ++w) {
        const std::size_t base = 64 * w;
        const std::size_t cells = std::min<std::size_t>(64, stretch.length - base);
        std::uint64_t kept = ~leftOut.word(w);
        if (cells < 64) kept &= (std::uint64_t{1} << cells) - 1;
        const auto count = static_cast<std::int32_t>(CountBits(kept));
        const std::int32_t fit = std::min(count, out.room());
        char16_t* units = out.rest().data();
        if (count == 64 && fit == 64) {
            for (std::size_t k = 0; k < 64; ++k) units[k] = static_cast<char16_t>(stretch.cell(base + k));
        } else {
            std::int32_t k = 0;
            for (std::uint64_t bits = kept; bits != 0 && k < fit; bits &= bits - 1, ++k) {
                units[k] = static_cast<char16_t>(stretch.cell(base + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
        out.Advance(fit);
        if (fit < count) throw OutputFull{};
        if (stop != nullptr && w % 1024 == 1023) stop->Done(64 * 1024);
    }
}

// Counting sure runs, what the search finds in the stretch that begins at q when q is the
// first or second cell of a checked paragraph: the stretch is the paragraph's chain up to
// its end marker (every cell a text cell or a run length that is text or a gap), and
// settling it leaves out exactly the chain's run lengths, so that its text cells are the
// paragraph's units, counted where there are kLeastCells of them:
// - from the first cell (the first run length), where the cell in front is 0 or larger
//   than the stretch, so that the first cell may be a run length: every run length of
//   the chain is taken from the end (each run ends on the next one or on the stretch's
//   end), and from the start the chain keeps them all and gives back every other cell
//   taken (no gap or run length kept chains to one);
// - from the second cell, with the first run length in front: the chain goes on from it
//   alone, and the cell in front ends its run on a run end, which keeps the stretch.
// The search then goes on behind the paragraph mark, or at the closing record. Returns
// false, and the search reads the stretch, where the end marker or the cell in front does
// not lie in the range, or the cell in front of the first cell could chain elsewhere.
bool CountChecked(const CellReader& cells, std::int64_t q, const CheckedParagraph& paragraph, std::int64_t& written,
                  std::int64_t& next) {
    const std::int64_t marker = paragraph.end();
    if (marker + 8 > cells.end()) return false;
    if (q == paragraph.start) {
        const CellRead inFront = cells.at(q - 4);
        if (inFront != 0 && inFront <= paragraph.cells) return false;
    } else if (q != paragraph.start + 4 || paragraph.start < cells.begin()) {
        return false;
    }
    if (paragraph.units >= RunLengths::kLeastCells) written += paragraph.units;
    next = cells.isParagraphMark(marker) ? marker + 8 : marker;
    return true;
}

std::int64_t FindCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                          Counted counted, StopCheck* stop, std::span<const CheckedParagraph> checked = {}) {
    const CellReader cells(input, begin, end);
    StretchCells marks;
    RunLengths runs;
    std::int64_t written = 0;
    std::int64_t q = cells.begin();
    // The next checked paragraph that the search may come to.
    auto paragraph = std::lower_bound(checked.begin(), checked.end(), q - 4,
                                      [](const CheckedParagraph& p, std::int64_t at) { return p.start < at; });
    while (q <= cells.end() - 4) {
        if (!cells.isText(q)) {
            const std::int64_t step = NotTextAhead(cells.bytesAt(q + 1), cells.end() - (q + 1)) + 1;
            q += step;
            if (stop != nullptr) stop->Done(step);
            continue;
        }
        if (paragraph != checked.end()) {
            while (paragraph != checked.end() && paragraph->start + 4 < q) ++paragraph;
            if (paragraph != checked.end() && CountChecked(cells, q, *paragraph, written, q)) {
                if (stop != nullptr) stop->Done(paragraph->cells);
                ++paragraph;
                continue;
            }
        }
        CellStretch stretch = ReadStretch(cells, q, marks, stop);
        q = stretch.paragraphEnd ? stretch.end + 8 : stretch.end;
        if (out == nullptr && CountsWhole(stretch, counted)) {
            written += static_cast<std::int64_t>(stretch.textCells);
            continue;
        }
        runs.Settle(stretch, marks, stop);
        if (counted == Counted::SureRuns) runs.LeaveOutStrayTail(stretch);
        if (!IsKept(stretch, runs, counted)) continue;
        written += static_cast<std::int64_t>(stretch.textCells);
        if (out == nullptr) continue;
        PutStretchText(stretch, runs.leftOutCells(), *out, stop);
        if (stretch.paragraphEnd) {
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

std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                             StopCheck* stop) {
    return FindCellText(input, begin, end, out, Counted::Stretches, stop);
}

std::int64_t CountStandingRunText(const BoundedInput& input, std::int64_t begin, std::int64_t end, StopCheck* stop,
                                  std::span<const CheckedParagraph> checked) {
    return FindCellText(input, begin, end, nullptr, Counted::SureRuns, stop, checked);
}

}  // namespace qandor
