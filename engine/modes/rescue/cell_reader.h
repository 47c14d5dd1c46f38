// The cells of a byte range of the input as rescue mode's search reads them: what counts
// as a text cell, a paragraph mark, or a cell outside the range.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"

namespace qandor {

inline constexpr std::uint32_t kParagraphMarkFirst = cells::kParagraphMarkCells[0];
inline constexpr std::uint32_t kSeparator = cells::kSeparatorCell;
inline constexpr std::uint32_t kRecordFirst = cells::kClosingRecord[0];  // closing record, box terminator
inline constexpr std::uint32_t kTerminatorSecond = cells::kBoxTerminator[1];
// The cells of the range [begin, end), read from one view that the input checked once:
// a cell that does not lie wholly in the range reads as the gate's kOutsideCell: not text,
// no run length, no mark, no separator.
class CellReader {
public:
    CellReader(const BoundedInput& input, std::int64_t begin, std::int64_t end)
        : begin_(std::clamp<std::int64_t>(begin, 0, input.size())),
          end_(std::clamp<std::int64_t>(end, begin_, input.size())),
          bytes_(input.view(begin_, end_ - begin_).data()) {}

    CellRead at(std::int64_t p) const {
        return p >= begin_ && p <= end_ - 4 ? BoundedInput::LoadCell(bytes_ + (p - begin_)) : kOutsideCell;
    }

    // A cell with a high half of 0 and a text unit, except the first cell of a closing
    // record or box terminator (50 00 00 00 before 00 00 00 00 or 00 0E 00 00).
    bool isText(std::int64_t p) const {
        const CellRead value = at(p);
        if (value > 0xFFFF || !cells::IsCellTextUnit(value)) return false;
        if (value == kRecordFirst) {
            const CellRead next = at(p + 4);
            return next != 0 && next != kTerminatorSecond;
        }
        return true;
    }

    bool isParagraphMark(std::int64_t p) const { return at(p) == kParagraphMarkFirst && at(p + 4) == 0; }

    std::int64_t begin() const { return begin_; }
    std::int64_t end() const { return end_; }
    // The bytes from p on, of which (end() - p) lie in the range; p in the range.
    const std::uint8_t* bytesAt(std::int64_t p) const { return bytes_ + (p - begin_); }

private:
    std::int64_t begin_;
    std::int64_t end_;
    const std::uint8_t* bytes_;
};

}  // namespace qandor
