// The converted text as a Unicode Mongolian font sees it: a generated sample's rescued
// text, converted, shaped by HarfBuzz (hb-shape) with Noto Sans Mongolian. No glyph may
// come out as .notdef. What the font has no glyph for outside Mongolian (Latin, the
// vertical punctuation forms) is left out: other fonts draw it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qandor/lossless_utf8.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

bool HaveHbShape() { return std::system("command -v hb-shape >/dev/null 2>&1") == 0; }

// Shapes each line of `text` with the font; hb-shape's output, one line per line, e.g.
// "[u182E.ini|u1823.med|u1829.fin]".
std::string Shape(const fs::path& folder, std::u16string_view text) {
    const fs::path input = folder / "text.txt";
    const fs::path output = folder / "glyphs.txt";
    std::ofstream(input, std::ios::binary) << LosslessUtf8FromUtf16(text);
    const std::string command = std::string("hb-shape --no-positions --no-clusters --text-file='") + input.string() +
                                "' '" + QANDOR_MONGOLIAN_FONT + "' > '" + output.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// Mongolian (with its joiners and the narrow no-break space) and the Private Use Area.
bool MustBeShaped(char16_t unit) {
    return (unit >= 0x1800 && unit <= 0x18AF) || unit == 0x200C || unit == 0x200D || unit == 0x202F ||
           (unit >= 0xE000 && unit <= 0xF8FF);
}

// "U+1820" for a character.
std::string Hex(const std::u16string& character) {
    char32_t code = character[0];
    if (character.size() == 2) code = 0x10000 + ((code - 0xD800) << 10 | (character[1] - 0xDC00));
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

class Shaping : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveHbShape() || !fs::exists(QANDOR_MONGOLIAN_FONT)) {
            GTEST_SKIP() << "needs hb-shape and " << QANDOR_MONGOLIAN_FONT
                         << " (Debian packages libharfbuzz-bin and fonts-noto-core)";
        }
    }
    TempDir dir;
};

// The check itself: the font has no glyph for a Menksoft code.
TEST_F(Shaping, NotdefIsSeen) {
    EXPECT_EQ(Count(Shape(dir.path(), u"\uE264\uE26C\uE268"), ".notdef"), 3u);
    EXPECT_EQ(Count(Shape(dir.path(), u"\u182E\u1823\u1829"), ".notdef"), 0u);
}

TEST_F(Shaping, ConvertedSampleHasNoNotdef) {
    const qandor::samples::SampleDocument document = qandor::samples::MakeSampleDocument(11, 48 * 1024);
    const std::u16string converted = ConvertMenksoftToUnicode(document.ExpectedFormatOutput());

    // The characters that the converted text holds, each once.
    std::set<std::u16string> characters;
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const std::size_t length = IsHighSurrogate(converted[i]) && i + 1 < converted.size() ? 2 : 1;
        characters.insert(converted.substr(i, length));
        i += length - 1;
    }
    // Those the font lacks, found by shaping each alone, one a line, are left out: Latin
    // and digits copied from the document, punctuation that became vertical presentation
    // forms, and the ornamental birgas (U+11660..U+11663) if the font has none; a
    // renderer takes them from another font. Mongolian and the Private Use Area are never
    // left out: a glyph code the conversion left behind must show up as .notdef.
    std::u16string alone;
    std::vector<std::u16string> candidates;
    for (const std::u16string& character : characters) {
        if (MustBeShaped(character[0]) || IsLineBreak(character[0])) continue;
        candidates.push_back(character);
        alone += character;
        alone += u'\n';
    }
    std::set<std::u16string> leftOut;
    std::istringstream lines(Shape(dir.path(), alone));
    std::string line;
    for (const std::u16string& character : candidates) {
        ASSERT_TRUE(std::getline(lines, line));
        if (Count(line, ".notdef") > 0) leftOut.insert(character);
    }
    std::string names;
    for (const std::u16string& character : leftOut) {
        names += ' ';
        names += Hex(character);
    }
    std::printf("left out, not in the font:%s\n", names.c_str());

    // The rest, a line of the text to a line.
    std::u16string text;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const std::size_t length = IsHighSurrogate(converted[i]) && i + 1 < converted.size() ? 2 : 1;
        const std::u16string character = converted.substr(i, length);
        i += length - 1;
        if (IsLineBreak(character[0]) || leftOut.contains(character)) {
            if (!text.empty() && text.back() != u'\n') text += u'\n';
            continue;
        }
        text += character;
        if (character[0] >= 0x1820 && character[0] <= 0x1842) ++letters;
    }
    ASSERT_GT(letters, 2000u) << "too little Mongolian to shape";

    const std::string glyphs = Shape(dir.path(), text);
    ASSERT_GE(Count(glyphs, "["), Count(LosslessUtf8FromUtf16(text), "\n")) << "hb-shape shaped too little";
    EXPECT_EQ(Count(glyphs, ".notdef"), 0u);
    if (const std::size_t at = glyphs.find(".notdef"); at != std::string::npos) {
        const std::size_t begin = glyphs.rfind('[', at);
        ADD_FAILURE() << "the first line with .notdef: " << glyphs.substr(begin, glyphs.find(']', at) + 1 - begin);
    }
}

}  // namespace
