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

// "current" or "legacy"; nothing for any other name.
inline std::optional<UnicodeSpelling> UnicodeSpellingFromName(std::u16string_view name) {
    if (name == u"current") return UnicodeSpelling::Current;
    if (name == u"legacy") return UnicodeSpelling::Legacy;
    return std::nullopt;
}

}  // namespace qandor
