// The converter against the repository's menksoft.tsv, read afresh: every glyph alone, in
// initial, medial and final position, and as a possible word start or word end.
//
// Positions are probed the way the table's columns were made: the glyph before final A
// (E268 -> 1820) is initial, between initial M (E2F1 -> 182E) and final A it is medial,
// after initial M it is final; the probe letters' outputs are then stripped. Neither
// probe letter takes part in a missing-space repair.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menksoft_test_util.h"
#include "text/menksoft_to_unicode.h"

using namespace qandor;

namespace {

struct Row {
    char16_t code;
    std::u16string alone, initial, medial, final;
    std::string startsWord, endsWord;  // "Y", "N" or empty
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) return cells;
        at = tab + 1;
    }
}

std::vector<Row> LoadTable() {
    std::ifstream file(QANDOR_MENKSOFT_TSV);
    std::vector<Row> rows;
    std::string line;
    if (!std::getline(file, line)) return rows;  // header
    while (std::getline(file, line)) {
        const std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() < 12) continue;
        Row row;
        row.code = static_cast<char16_t>(std::stoul(cells[0], nullptr, 16));
        row.alone = Units(cells[4]);
        row.initial = Units(cells[6]);
        row.medial = Units(cells[7]);
        row.final = Units(cells[8]);
        row.startsWord = cells[10];
        row.endsWord = cells[11];
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<Row>& Table() {
    static const std::vector<Row> rows = LoadTable();
    return rows;
}

bool IsLetter(char16_t code) { return code >= 0xE264; }

const std::u16string kProbeM = u"\u182E";  // E2F1 initial M
const std::u16string kProbeA = u"\u1820";  // E268 final A

// Converts `before` + glyph + `after` and returns the output with the probe letters'
// outputs `stripFront` / `stripBack` removed; a probe that came out otherwise fails.
std::u16string Probe(const std::u16string& before, char16_t glyph, const std::u16string& after,
                     const std::u16string& stripFront, const std::u16string& stripBack) {
    std::u16string out = Legacy(before + glyph + after);
    EXPECT_TRUE(out.starts_with(stripFront) && out.ends_with(stripBack)) << Hex(out);
    if (out.size() < stripFront.size() + stripBack.size()) return u"(probe lost)";
    return out.substr(stripFront.size(), out.size() - stripFront.size() - stripBack.size());
}

TEST(MenksoftTable, FileCoversEveryGlyphInOrder) {
    const std::vector<Row>& rows = Table();
    ASSERT_EQ(rows.size(), 0xE34Fu - 0xE234u + 1) << "cannot read " << QANDOR_MENKSOFT_TSV;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].code, 0xE234 + i);
}

TEST(MenksoftTable, EveryGlyphAlone) {
    for (const Row& row : Table()) {
        EXPECT_EQ(Hex(Legacy(std::u16string(1, row.code))), Hex(row.alone)) << Hex(std::u16string(1, row.code));
    }
}

TEST(MenksoftTable, EveryLetterInEachPosition) {
    const std::u16string m = Units("E2F1");
    const std::u16string a = Units("E268");
    for (const Row& row : Table()) {
        if (!IsLetter(row.code)) continue;
        SCOPED_TRACE(Hex(std::u16string(1, row.code)));
        std::u16string medial = row.medial;
        std::u16string final = row.final;
        // The table gives the rule-free output; in the probe context two rules fire.
        // A medial UE FVS1 right after one consonant is in the first syllable, where
        // the long tooth is the default: the FVS1 goes.
        if (row.code == 0xE2A9) {
            ASSERT_TRUE(medial.ends_with(u"\u180B"));
            medial.pop_back();
        }
        // The final G after M alone ends a word with no gendered vowel: FVS1 is added.
        if (row.code == 0xE2E7) final += u"\u180B";

        EXPECT_EQ(Hex(Probe(u"", row.code, a, u"", kProbeA)), Hex(row.initial)) << "initial";
        EXPECT_EQ(Hex(Probe(m, row.code, a, kProbeM, kProbeA)), Hex(medial)) << "medial";
        EXPECT_EQ(Hex(Probe(m, row.code, u"", kProbeM, u"")), Hex(final)) << "final";
    }
}

// E264 (isolate A) can both start and end a word: a space appears between it and a glyph
// exactly when that glyph can start a word (after E264) or end one (before E264).
// Punctuation can do neither; the two space glyphs begin chunks of their own.
TEST(MenksoftTable, WordStartAndWordEndGlyphs) {
    const char16_t isolateA = 0xE264;
    for (const Row& row : Table()) {
        if (row.code == 0xE262 || row.code == 0xE263) continue;
        SCOPED_TRACE(Hex(std::u16string(1, row.code)));
        const std::u16string after = Legacy(std::u16string{isolateA, row.code});
        const std::u16string before = Legacy(std::u16string{row.code, isolateA});
        ASSERT_GE(after.size(), 2u);
        ASSERT_GE(before.size(), 2u);
        EXPECT_EQ(after[1] == u' ', row.startsWord == "Y") << Hex(after);
        EXPECT_EQ(before[before.size() - 2] == u' ', row.endsWord == "Y") << Hex(before);
        if (IsLetter(row.code)) {
            EXPECT_TRUE(row.startsWord == "Y" || row.startsWord == "N");
            EXPECT_TRUE(row.endsWord == "Y" || row.endsWord == "N");
        }
    }
}

// Punctuation keeps its one output wherever it stands, and its neighbours are converted
// as if the word ended there.
TEST(MenksoftTable, PunctuationInsideAWord) {
    const std::u16string a = Units("E26C");
    const std::u16string aAlone = Legacy(a);
    for (const Row& row : Table()) {
        if (row.code > 0xE261) continue;
        EXPECT_EQ(Hex(Legacy(a + row.code + a)), Hex(aAlone + row.alone + aAlone)) << Hex(std::u16string(1, row.code));
    }
}

}  // namespace
