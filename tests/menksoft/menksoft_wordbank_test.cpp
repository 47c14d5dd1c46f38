// The real words of the word bank (wordbank/wordbank-dev.txt): the older spelling gives,
// word for word, the output recorded before the spelling for today's fonts came in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "menksoft_test_util.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace {

// The file's lines that are not comments.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

TEST(MenksoftWordBank, LegacySpellingAsRecorded) {
    const std::vector<std::string> words = Lines(QANDOR_WORDBANK_DIR "/wordbank-dev.txt");
    const std::vector<std::string> recorded = Lines(QANDOR_WORDBANK_DIR "/wordbank-dev.legacy.txt");
    ASSERT_EQ(words.size(), 8180u);
    ASSERT_EQ(recorded.size(), words.size());
    int differing = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string converted = Hex(Legacy(Units(words[i])));
        if (converted != recorded[i] && ++differing <= 20) ADD_FAILURE() << words[i] << ": " << converted;
    }
    EXPECT_EQ(differing, 0);
}

// Whole text converted at once equals the words converted one by one, in both spellings:
// each line of the word bank is a chunk of its own.
TEST(MenksoftWordBank, WordsConvertAloneOrTogether) {
    const std::vector<std::string> words = Lines(QANDOR_WORDBANK_DIR "/wordbank-dev.txt");
    for (UnicodeSpelling spelling : {UnicodeSpelling::Current, UnicodeSpelling::Legacy}) {
        std::u16string text, oneByOne;
        for (const std::string& word : words) {
            text += Units(word) + u"\r\n";
            oneByOne += ConvertMenksoftToUnicode(Units(word), spelling) + u"\r\n";
        }
        EXPECT_EQ(ConvertMenksoftToUnicode(text, spelling), oneByOne);
    }
}

}  // namespace
