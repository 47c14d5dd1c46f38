// The vocabulary in which format mode reads a WPS2002 document: 32-bit little-endian
// cells at any byte offset, and the fixed patterns that all three decoders know.
#pragma once

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "cells/unit_writer.h"

namespace qandor {

using cells::kParagraphMark;
using cells::kSeparatorCell;

// A character cell carries one UTF-16 code unit in its low 16 bits.
inline char16_t CharacterUnit(std::uint32_t cell) { return static_cast<char16_t>(cell & 0xFFFF); }

// Copies the character units of up to `wanted` cells from `position` on, as many as
// lie inside the input and fit the output, and moves position behind them. Returns
// how many; the caller steps over the rest one cell at a time, which stops where the
// first of the two bounds is reached. Copies none when the input is read step by step.
inline std::uint32_t CopyCharacterCells(const BoundedInput& input, std::int32_t& position, std::uint32_t wanted,
                                        UnitWriter& region) {
    if (!input.bulk()) return 0;
    const std::int64_t cells =
        std::min({std::int64_t{wanted}, input.cellsInside(position), std::int64_t{region.room()}});
    if (cells <= 0) return 0;
    const std::span<const std::uint8_t> bytes = input.view(position, 4 * cells);
    byte_scan::UnitsFromCells(bytes.data(), static_cast<std::size_t>(cells),
                              region.Claim(static_cast<std::int32_t>(cells)).data());
    position += static_cast<std::int32_t>(4 * cells);
    return static_cast<std::uint32_t>(cells);
}

}  // namespace qandor
