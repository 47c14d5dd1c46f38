// Recognises text that still stands in a byte range as character cells, wherever the
// region structure around it is lost: used by rescue mode outside the regions that
// format mode decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "cells/unit_writer.h"
#include "format/checked_paragraphs.h"
#include "stop/stop.h"

namespace qandor {

using cells::IsCellTextUnit;

// How many of the units [units, units + count) are text units (IsCellTextUnit).
std::int64_t CountCellTextUnits(const char16_t* units, std::size_t count);

// Appends to `out` the text units of the character cells found in bytes [begin, end)
// of the input, in file order, with CR LF for each paragraph mark that ends a stretch
// of them; nothing from outside the range is read into the text. Returns the number
// of units appended. With no writer it appends nothing and returns the number of text
// units it would have appended (line ends left out). Reads go through `input`
// only; the work is linear in end - begin. Throws OutputFull when `out` fills up, and
// StopAsked when `stop` says so.
std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                             StopCheck* stop = nullptr);

// The text units that RecoverCellText would append from [begin, end), counting only the
// stretches of at least four text cells: those that cannot be stray values among the
// fields of a record. What a decoder must have written for its region to be whole.
// `checked` (in file order) are paragraphs of the input that the text decoder read whole:
// where the search comes to one, it counts the paragraph's text from the record instead
// of reading its cells again; the count is the same either way.
std::int64_t CountStandingRunText(const BoundedInput& input, std::int64_t begin, std::int64_t end,
                                  StopCheck* stop = nullptr, std::span<const CheckedParagraph> checked = {});

}  // namespace qandor
