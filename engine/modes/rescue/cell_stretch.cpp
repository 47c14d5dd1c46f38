#include "rescue/cell_stretch.h"

#include <algorithm>

#include "rescue/cell_scans.h"

namespace qandor {

namespace {

// The cells passed over in bulk between two looks for a stop: as many as the stretch
// has so far, from kLeastChunk to kBulkChunk, so that the bits made room for (and cleared
// for the next stretch) stay in proportion to the stretch.
constexpr std::size_t kLeastChunk = 256;
constexpr std::size_t kBulkChunk = std::size_t{1} << 16;

}  // namespace

CellStretch ReadStretch(const CellReader& cells, std::int64_t start, StretchCells& marks, StopCheck* stop) {
    CellStretch stretch;
    stretch.start = start;
    stretch.inFront = cells.at(start - 4);
    stretch.cells = cells.bytesAt(start);
    marks.gaps.reset(0);
    marks.lengthLike.reset(0);
    std::size_t length = 0;
    std::int64_t p = start;
    for (;;) {
        // The bulk of the stretch, at most kBulkChunk cells at a time, so that a stop is
        // looked for.
        const std::size_t chunk = std::clamp(length, kLeastChunk, kBulkChunk);
        const std::size_t most = std::min(static_cast<std::size_t>((cells.end() - p) / 4), chunk);
        marks.lengthLike.grow(length + most + 64);
        marks.gaps.grow(length + most + 64);
        const BulkCells bulk = StretchBulk(cells.bytesAt(p), most, length, marks);
        p += 4 * static_cast<std::int64_t>(bulk.cells);
        length += bulk.cells;
        stretch.textCells += bulk.textCells;
        stretch.lengthLike += bulk.lengthLike;
        if (stop != nullptr) stop->Done(static_cast<std::int64_t>(bulk.cells) + 1);
        if (bulk.cells == chunk) continue;
        // A cell that needs a closer look.
        const CellRead value = cells.at(p);
        if (cells.isText(p)) {
            // 50 (P) standing for a letter: its unit could be a run length like any ASCII one.
            marks.lengthLike.set(length);
            ++stretch.lengthLike;
            ++stretch.textCells;
        } else if (value != kSeparator && !cells.isParagraphMark(p) && cells.isText(p + 4)) {
            if (value > 0xFFFF && cells::IsCellTextUnit(value & 0xFFFF)) {
                ++stretch.textCells;  // a text cell whose high half was changed: its unit is kept
            } else {
                marks.gaps.grow(length + 1);
                marks.gaps.set(length);
            }
        } else {
            break;
        }
        p += 4;
        ++length;
    }
    stretch.end = p;
    stretch.length = length;
    marks.gaps.grow(length);  // bits for every cell, also where no gap was set
    marks.lengthLike.grow(length);
    stretch.endIsRunEnd = p <= cells.end() - 4;
    stretch.paragraphEnd = cells.isParagraphMark(p);
    return stretch;
}

}  // namespace qandor
