// Writing UTF-16 text as hex code points, the way glyph sequences are usually quoted:
// "E26C E27E" in, "200D 1820 200D" out.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// "E2C1 0020 11660" -> the UTF-16 units; code points past FFFF become surrogate pairs.
inline std::u16string Units(std::string_view hex) {
    std::u16string units;
    std::size_t at = 0;
    while (at < hex.size()) {
        if (hex[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = hex.find(' ', at);
        if (end == std::string_view::npos) end = hex.size();
        const std::string token(hex.substr(at, end - at));
        std::size_t used = 0;
        const unsigned long value = std::stoul(token, &used, 16);
        if (used != token.size() || value > 0x10FFFF) throw std::invalid_argument(token);
        if (value > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(value);
        }
        at = end;
    }
    return units;
}

// The units as four-digit hex, space-separated (surrogates stay separate units).
inline std::string Hex(std::u16string_view units) {
    std::string hex;
    for (char16_t unit : units) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(unit));
        if (!hex.empty()) hex += ' ';
        hex += buffer;
    }
    return hex;
}

// The older spelling, the one that agrees with the reference converter glyph for glyph:
// what the words and table tests hold the conversion to.
#include "text/menksoft_to_unicode.h"

inline std::u16string Legacy(std::u16string_view text) {
    return qandor::ConvertMenksoftToUnicode(text, qandor::UnicodeSpelling::Legacy);
}
inline qandor::MenksoftConversion LegacyCounted(std::u16string_view text) {
    return qandor::ConvertMenksoftToUnicodeCounted(text, qandor::UnicodeSpelling::Legacy);
}
