// UTF-16 text into UTF-8 XML character data: &, <, >, " and ' escaped, and every unit
// that XML 1.0 cannot hold (controls other than tab, LF and CR, lone surrogates,
// U+FFFE, U+FFFF) written as U+FFFD and counted, so that no input makes a part that a
// parser rejects. Tab, LF, CR and space may be handed to the caller instead, for the
// elements a format writes for them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace qandor::xml {

// Which of tab, LF, CR and space the caller writes itself.
struct SpecialUnits {
    bool whitespace = false;  // tab, LF and CR
    bool space = false;       // U+0020
};

inline bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends `text`; each special unit goes to onSpecial(unit) in its place instead.
// Returns the count of units written as U+FFFD.
template <typename OnSpecial>
std::int64_t AppendText(std::string& out, std::u16string_view text, SpecialUnits special, OnSpecial&& onSpecial) {
    std::int64_t replaced = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Room for the longest form of each unit (an escape of 6 bytes), written through
        // a pointer: one resize per stretch, never one per character.
        const std::size_t stretchEnd = std::min(text.size(), i + 4096);
        std::size_t used = out.size();
        out.resize(used + 6 * (stretchEnd - i) + 6);
        char* o = out.data() + used;
        char* start = o;
        for (; i < stretchEnd; ++i) {
            const char16_t unit = text[i];
            if (unit >= 0x80) {
                if (unit < 0x800) {
                    *o++ = static_cast<char>(0xC0 | (unit >> 6));
                    *o++ = static_cast<char>(0x80 | (unit & 0x3F));
                } else if (IsLeadSurrogate(unit) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
                    const char32_t point = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                    *o++ = static_cast<char>(0xF0 | (point >> 18));
                    *o++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                    *o++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                    *o++ = static_cast<char>(0x80 | (point & 0x3F));
                    ++i;
                } else {
                    const bool invalid = IsLeadSurrogate(unit) || IsTrailSurrogate(unit) || unit >= 0xFFFE;
                    const char16_t written = invalid ? u'\uFFFD' : unit;
                    replaced += invalid;
                    *o++ = static_cast<char>(0xE0 | (written >> 12));
                    *o++ = static_cast<char>(0x80 | ((written >> 6) & 0x3F));
                    *o++ = static_cast<char>(0x80 | (written & 0x3F));
                }
                continue;
            }
            switch (unit) {
                case u'&': o = std::char_traits<char>::copy(o, "&amp;", 5) + 5; break;
                case u'<': o = std::char_traits<char>::copy(o, "&lt;", 4) + 4; break;
                case u'>': o = std::char_traits<char>::copy(o, "&gt;", 4) + 4; break;
                case u'"': o = std::char_traits<char>::copy(o, "&quot;", 6) + 6; break;
                case u'\'': o = std::char_traits<char>::copy(o, "&apos;", 6) + 6; break;
                case u'\t':
                case u'\n':
                case u'\r':
                case u' ':
                    if (unit == u' ' ? special.space : special.whitespace) {
                        out.resize(used + static_cast<std::size_t>(o - start));
                        onSpecial(unit);
                        // The caller appended to `out`: continue behind what it wrote.
                        used = out.size();
                        out.resize(used + 6 * (stretchEnd - i) + 6);
                        o = out.data() + used;
                        start = o;
                    } else {
                        *o++ = static_cast<char>(unit);
                    }
                    break;
                default:
                    if (unit < 0x20) {
                        o = std::char_traits<char>::copy(o, "\xEF\xBF\xBD", 3) + 3;
                        ++replaced;
                    } else {
                        *o++ = static_cast<char>(unit);
                    }
            }
        }
        out.resize(used + static_cast<std::size_t>(o - start));
    }
    return replaced;
}

// Appends `text` with nothing handed back: for attribute values and plain elements.
inline std::int64_t AppendText(std::string& out, std::u16string_view text) {
    return AppendText(out, text, SpecialUnits{}, [](char16_t) {});
}

// UTF-8 `text` that the program itself wrote (names, versions), escaped.
void AppendUtf8Text(std::string& out, std::string_view text);

}  // namespace qandor::xml
