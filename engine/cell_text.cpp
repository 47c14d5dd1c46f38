// The character cells of a damaged document, found without the headers that would
// say where they are.
//
// A text cell is a cell whose high half is 0 and whose low half is a text unit:
// printable ASCII (0x20-0x7E) or a Menksoft code point (U+E234-U+E34F). The cells of
// one run stand back to back, so text shows as a stretch of text cells at 4-byte steps.
// Read at any other offset, the cells of such a stretch have a nonzero high half or a
// low half of 0, 0x00E2 or 0xXX00, none of which is a text unit: a stretch is found at
// the offset its run was written at, whichever offset the search starts from.
//
// A stretch runs on over one cell that is not text when text follows it (a run-length
// cell between two runs, or a character cell that damage has changed), and ends at any
// other cell that is not text: a paragraph mark (written as CR LF), a separator cell,
// the closing record and the box terminator (whose first cell, 50 00 00 00, would pass
// for the letter P), two cells that are not text, or the end of the range.
//
// The run lengths inside a stretch are the cells to leave out. A run-length cell whose
// value lies in the text range (a run of 32 to 126 cells) looks like a text cell; it is
// told apart by where its run ends: the cell at k is taken for a run length L when
// k + 4 + 4L is a run end, that is a cell of the stretch that is not text, the end of
// the stretch, or another cell already taken for a run length. Going from the end of
// the stretch back to its start, every run length of an undamaged chain of runs is
// found that way, in one pass.
//
// A stretch of fewer than kLeastCells text cells is kept only when a run length in
// front of it (or at its first cell) ends its run on a run end of the stretch: a few
// text cells in a row also stand by chance among the fields of the records around the
// text, and those are left out.
#include "cell_text.h"

#include <vector>

namespace {

constexpr std::uint32_t kParagraphMarkFirst = 0x0000000D;
constexpr std::uint32_t kSeparator = 0xFFFFFFFF;
constexpr std::uint32_t kRecordFirst = 0x00000050;   // closing record, box terminator
constexpr std::uint32_t kTerminatorSecond = 0x00000E00;
// A cell outside the range reads as this: not text, no run length, no mark.
constexpr std::uint32_t kOutside = 0xFFFFFFFF;

// Stretches with fewer text cells need a run length that vouches for them.
constexpr std::size_t kLeastCells = 4;

constexpr bool IsTextUnit(std::uint32_t unit) {
    return (unit >= 0x20 && unit <= 0x7E) || (unit >= 0xE234 && unit <= 0xE34F);
}

class CellReader {
public:
    CellReader(const BoundedInput& input, std::int64_t begin, std::int64_t end)
        : input_(input), begin_(begin), end_(std::min(end, input.size())) {}

    // The cell at p when all four bytes lie in the range.
    std::uint32_t at(std::int64_t p) const {
        return p >= begin_ && p <= end_ - 4 ? input_.cell(p) : kOutside;
    }

    bool isText(std::int64_t p) const {
        const std::uint32_t value = at(p);
        if (value > 0xFFFF || !IsTextUnit(value)) return false;
        if (value == kRecordFirst) {
            const std::uint32_t next = at(p + 4);
            return next != 0 && next != kTerminatorSecond;
        }
        return true;
    }

    bool isParagraphMark(std::int64_t p) const { return at(p) == kParagraphMarkFirst && at(p + 4) == 0; }

    std::int64_t begin() const { return begin_; }
    std::int64_t end() const { return end_; }

private:
    const BoundedInput& input_;
    std::int64_t begin_;
    std::int64_t end_;
};

enum CellKind : std::uint8_t { kText, kGap, kRunLength };

}  // namespace

std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end,
                             UnitWriter* out) {
    const CellReader cells(input, std::max<std::int64_t>(begin, 0), end);
    std::int64_t written = 0;
    std::vector<CellKind> kinds;  // of the cells of one stretch, from its start
    std::int64_t q = cells.begin();
    while (q <= cells.end() - 4) {
        if (!cells.isText(q)) {
            ++q;
            continue;
        }
        // The stretch from q: text cells, and single other cells with text behind them.
        const std::int64_t start = q;
        kinds.clear();
        std::size_t textCells = 0;
        std::int64_t p = q;
        for (;;) {
            if (cells.isText(p)) {
                kinds.push_back(kText);
                ++textCells;
            } else if (cells.at(p) != kSeparator && !cells.isParagraphMark(p) && cells.isText(p + 4)) {
                kinds.push_back(kGap);
            } else {
                break;
            }
            p += 4;
        }
        const std::int64_t stretchEnd = p;  // the cell that ends it
        const bool endIsRunEnd = stretchEnd <= cells.end() - 4;
        const auto runEndsAt = [&](std::int64_t target) {
            if (target < start || target > stretchEnd) return false;
            if (target == stretchEnd) return endIsRunEnd;
            return kinds[static_cast<std::size_t>((target - start) / 4)] != kText;
        };
        for (std::size_t i = kinds.size(); i-- > 0;) {
            if (kinds[i] != kText) continue;
            const std::int64_t k = start + 4 * static_cast<std::int64_t>(i);
            if (runEndsAt(k + 4 + 4 * std::int64_t{cells.at(k)})) {
                kinds[i] = kRunLength;
                --textCells;
            }
        }
        bool kept = textCells >= kLeastCells || kinds.front() == kRunLength;
        if (!kept && textCells > 0) {
            const std::uint32_t length = cells.at(start - 4);
            kept = length != kOutside && runEndsAt(start + 4 * std::int64_t{length});
        }
        const bool paragraphEnd = cells.isParagraphMark(stretchEnd);
        if (kept && textCells > 0) {
            if (out == nullptr) return 1;
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                if (kinds[i] != kText) continue;
                out->put(static_cast<char16_t>(cells.at(start + 4 * static_cast<std::int64_t>(i))));
                ++written;
            }
            if (paragraphEnd) {
                out->putLineEnd();
                written += 2;
            }
        }
        q = paragraphEnd ? stretchEnd + 8 : stretchEnd;
    }
    return written;
}
