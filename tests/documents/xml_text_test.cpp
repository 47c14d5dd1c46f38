// The XML text writer: escaping, the units XML cannot hold, UTF-8, the units handed back.
#include "document_parts/xml_text.h"

#include <gtest/gtest.h>

#include "well_formed_xml.h"

namespace qandor {
namespace {

// The count is of UTF-16 units replaced, not of bytes written.
struct TextCase {
    const char* name;
    std::u16string text;
    std::string expected;
    std::int64_t replaced;
};

// Controls gives its length, 9, because the zero would otherwise end the literal; the zero and six
// controls make 7 replacements. In LoneSurrogates the low unit comes before the high one, so they
// form no pair. In NonCharacters three equal outputs count 2, as 0xFFFD is itself a valid
// character.
const TextCase kTextCases[] = {
    {"Escapes", u"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f", 0},
    {"KeepsTabLineEnds", u"a\tb\nc\rd", "a\tb\nc\rd", 0},
    {"Utf8", u"\u00E9\u1820\uE234\u202F", "\xC3\xA9\xE1\xA0\xA0\xEE\x88\xB4\xE2\x80\xAF", 0},
    {"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80", 0},
    {"Controls", std::u16string(u"a\0b\x01\x08\x0B\x0C\x0E\x1F", 9),
     "a\xEF\xBF\xBD"
     "b" +
         std::string(6 * 3, ' '),
     7},
    {"LoneSurrogates", std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xDBFF)},
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD\xEF\xBF\xBD",
     3},
    {"NonCharacters", std::u16string{char16_t(0xFFFE), char16_t(0xFFFF), char16_t(0xFFFD)},
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 2},
    {"C1Kept", u"\u0085\u007F", "\xC2\x85\x7F", 0},
};

class XmlTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlTextTest, WritesWhatXmlHolds) {
    const TextCase& c = GetParam();
    // A copy, because the placeholders are replaced in it: each three spaces stand for one U+FFFD.
    std::string expected = c.expected;
    // The controls' replacements, spelt once here.
    for (std::size_t at; (at = expected.find("   ")) != std::string::npos;) expected.replace(at, 3, "\xEF\xBF\xBD");
    // The start tag lets the result be parsed as a document, and also shows that the writer
    // appends to what the string already holds.
    std::string out = "<t>";
    EXPECT_EQ(xml::AppendText(out, c.text), c.replaced);
    EXPECT_EQ(out.substr(3), expected);
    out += "</t>";
    EXPECT_EQ(testing::XmlError(out), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlText, HandsBackTheSpecialUnitsInTheirPlace) {
    std::string out;
    std::u16string text = u"a b\tc\n";
    text.append(5000, u'x');  // past one stretch of the writer's room
    text += u"\r&";
    // The callback writes into the same string as the writer, so text before a special unit must
    // be in place when it is called. The & isn't handed back but escaped as usual.
    xml::AppendText(out, text, {.whitespace = true, .space = true}, [&](char16_t unit) {
        out += '[';
        out += std::to_string(static_cast<int>(unit));
        out += ']';
    });
    EXPECT_EQ(out, "a[32]b[9]c[10]" + std::string(5000, 'x') + "[13]&amp;");

    std::string plain;
    // Without the space flag the space is written as text and only the tab reaches the callback.
    xml::AppendText(plain, u"a b\tc", {.whitespace = true}, [&](char16_t) { plain += '|'; });
    EXPECT_EQ(plain, "a b|c");
}

}  // namespace
}  // namespace qandor
