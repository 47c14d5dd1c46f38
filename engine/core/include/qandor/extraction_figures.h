// What a run over a document's bytes found and wrote, in figures: the mode that gave the
// units, the regions, the counts. The file job's report, the JSON report and the page's
// report all tell these.
#pragma once

#include <cstdint>
#include <optional>

#include "qandor/document.h"
#include "qandor/document_writers.h"
#include "qandor/extraction_mode.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"

namespace qandor {

struct ExtractionFigures {
    std::int64_t sourceLength = -1;        // bytes, once measured
    ModeUsed mode = ModeUsed::None;        // the mode whose units went to the target
    std::optional<FormatRegions> regions;  // when format mode ran
    std::int32_t units = 0;                // UTF-16 code units the mode produced
    std::int64_t replacedUnits = 0;        // units written as U+FFFD (UTF-8 only)
    std::int64_t convertedUnits = 0;       // Menksoft units converted (with a conversion only)
    std::optional<RescueCounts> rescue;    // when rescue mode ran
};

// The figures of an extracted document written with `counts`.
ExtractionFigures FiguresOf(const ExtractedDocument& document, const WriteCounts& counts);

// Rescue mode found no region and recovered no unit: the source holds no text cell, so
// it is no WPS2002 document (a text file, an image, an empty file). Format and
// character-range modes never find nothing in this sense.
bool FoundNoText(const ExtractionFigures& figures);

}  // namespace qandor
