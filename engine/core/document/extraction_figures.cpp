/*
 * Gathers a document's own figures and the writer's counts into one flat record, and judges from
 * such a record whether rescue mode came up empty.
 */
#include "qandor/extraction_figures.h"

namespace qandor {

ExtractionFigures FiguresOf(const ExtractedDocument& document, const WriteCounts& counts) {
    ExtractionFigures figures;
    figures.sourceLength = document.sourceLength;
    figures.mode = document.mode;
    figures.regions = document.regions;
    figures.units = static_cast<std::int32_t>(document.units.size());
    figures.replacedUnits = counts.replacedUnits;
    figures.convertedUnits = counts.convertedUnits;
    figures.rescue = document.rescue;
    return figures;
}

bool FoundNoText(const ExtractionFigures& figures) {
    // Missing regions count as none found, but missing rescue counts give false.
    return figures.mode == ModeUsed::Rescue && !(figures.regions && figures.regions->any()) && figures.rescue &&
           figures.rescue->recoveredUnits == 0;
}

}  // namespace qandor
