/*
 * Turns mode names into modes and back; the two directions are not mirror images, as "auto" is
 * accepted but has no name of its own on the way out.
 */
#include "qandor/extraction_mode.h"

namespace qandor {

std::optional<ExtractionMode> ModeFromName(std::u16string_view name) {
    if (name == u"format") return ExtractionMode::Format;
    if (name == u"charset") return ExtractionMode::CharRange;
    if (name == u"auto") return ExtractionMode::Auto;
    if (name == u"rescue") return ExtractionMode::Rescue;
    return std::nullopt;
}

std::string_view ModeUsedName(ModeUsed mode) {
    switch (mode) {
        case ModeUsed::Format: return "format";
        case ModeUsed::CharRange: return "charset";
        case ModeUsed::Rescue: return "rescue";
        case ModeUsed::None: break;
    }
    // JsonReport writes this empty name as null.
    return {};
}

}  // namespace qandor
