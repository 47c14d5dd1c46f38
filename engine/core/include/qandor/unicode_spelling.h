// How the conversion to Unicode Mongolian spells each Menksoft shape.
#pragma once

#include <optional>
#include <string_view>

namespace qandor {

enum class UnicodeSpelling {
    // The variation selectors of today's fonts (Noto Sans Mongolian 3.x, the numbering of
    // GB/T 25914-2023): what these fonts need to draw each glyph's shape. The default.
    Current,
    // The spelling of the older fonts (Noto Sans Mongolian 2.x and the fonts of its
    // time), where several variants are numbered differently.
    Legacy,
};

// Whether the text's Menksoft glyph codes are converted to Unicode Mongolian, and in
// which spelling: none (std::nullopt) or one of the two. The one value that --unicode
// gives, from the command line through the job to the writers.
using UnicodeConversion = std::optional<UnicodeSpelling>;

// "current" or "legacy"; nothing for any other name.
inline std::optional<UnicodeSpelling> UnicodeSpellingFromName(std::u16string_view name) {
    if (name == u"current") return UnicodeSpelling::Current;
    if (name == u"legacy") return UnicodeSpelling::Legacy;
    return std::nullopt;
}

}  // namespace qandor
