// The one heading a document may hold, in the reader's language: traditional Mongolian
// first, as the document is written, the reader's other script beside it.
#include <algorithm>
#include <cctype>
#include <string>

#include "qandor/document_parts.h"

namespace qandor {

std::optional<HeadingLanguage> ParseHeadingLanguage(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "mn" || lower == "mn-mong" || lower == "mn-mong-cn" || lower == "mn-cn") {
        return HeadingLanguage::Mongolian;
    }
    if (lower == "mn-cyrl" || lower == "mn-mn") return HeadingLanguage::MongolianAndCyrillic;
    if (lower == "zh" || lower == "zh-cn" || lower == "zh-hans") return HeadingLanguage::MongolianAndChinese;
    return std::nullopt;
}

std::u16string_view RecoveredHeading(HeadingLanguage language) {
    // "Recovered text": ᠰᠡᠷᠭᠦᠭᠡᠭᠰᠡᠨ ᠪᠢᠴᠢᠭ, Сэргээсэн бичвэр, 恢复的文字.
    switch (language) {
        case HeadingLanguage::MongolianAndCyrillic:
            return u"\u1830\u1821\u1837\u182D\u1826\u182D\u1821\u182D\u1830\u1821\u1828 \u182A\u1822\u1834\u1822\u182D"
                   u" / \u0421\u044D\u0440\u0433\u044D\u044D\u0441\u044D\u043D \u0431\u0438\u0447\u0432\u044D\u0440";
        case HeadingLanguage::MongolianAndChinese:
            return u"\u1830\u1821\u1837\u182D\u1826\u182D\u1821\u182D\u1830\u1821\u1828 \u182A\u1822\u1834\u1822\u182D"
                   u" / \u6062\u590D\u7684\u6587\u5B57";
        case HeadingLanguage::Mongolian: break;
    }
    return u"\u1830\u1821\u1837\u182D\u1826\u182D\u1821\u182D\u1830\u1821\u1828 \u182A\u1822\u1834\u1822\u182D";
}

}  // namespace qandor
