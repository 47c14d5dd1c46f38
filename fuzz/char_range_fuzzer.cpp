// Character-range mode over arbitrary bytes, through the engine's one call: every unit
// uses up at least two bytes, so the count never passes (length + 3) / 2, only accepted
// units come out, and one section holds them all.
#include <cstdint>
#include <cstdlib>

#include "cells/text_cells.h"
#include "qandor/document.h"

using namespace qandor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    const ExtractedDocument document = ExtractDocument({data, size}, ExtractionMode::CharRange);
    const std::size_t count = document.units.size();
    if (count > (size + 3) / 2) std::abort();
    for (const char16_t unit : document.units) {
        const bool accepted = cells::IsCharRangeUnit(unit) || unit == u'\r' || unit == u'\n';
        if (!accepted) std::abort();
    }
    if (document.sections.size() != (count == 0 ? 0u : 1u)) std::abort();
    return 0;
}
