// Recognises text that still stands in a byte range as character cells, wherever the
// region structure around it is lost: used by rescue mode outside the regions that
// format mode decoded.
#pragma once

#include <cstdint>

#include "bounded_input.h"
#include "unit_writer.h"

// Appends to `out` the text units of the character cells found in bytes [begin, end)
// of the input, in file order, with CR LF for each paragraph mark that ends a stretch
// of them; nothing from outside the range is read into the text. Returns the number
// of units appended. With no writer it appends nothing and stops at the first unit it
// would have appended, returning 1 (0 when there is none). Reads go through `input`
// only; the work is linear in end - begin. Throws OutputFull when `out` fills up.
std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end,
                             UnitWriter* out);
