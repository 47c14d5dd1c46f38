/*
 * Runs the text box decoder over small hand-built inputs and compares the units it writes, its
 * final position and whether it stopped outside the buffer. Most inputs go through
 * DecodeTextBoxes, which puts the cells between the region's opening and end markers. The table
 * covers how tags, paragraph counts, run limits and run lengths act together. The single tests
 * after it cover the final position and counts that lead out of the buffer.
 */
#include <gtest/gtest.h>

#include "region_run.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

struct TextBoxCase {
    const char* name;
    const char* cells;  // between "CFrameText" and the end marker
    const char* units;
    const char* after = "";  // bytes behind the end marker
};

void PrintTo(const TextBoxCase& c, std::ostream* out) { *out << c.name; }

// The end marker is seven letters and the byte AE, so exactly two cells. Read as text, 57 50 53 32
// and 30 30 32 AE give 0x5057 and 0x3030, the units expected wherever a run reads over the marker.
DecodedRegion DecodeTextBoxes(const std::string& cells, const std::string& after = "") {
    return DecodeRegionOf(Fixture("\"CFrameText\" " + cells + " \"WPS2002\" <AE> " + after), FormatRegion::TextBox);
}

class TextBoxTable : public testing::TestWithParam<TextBoxCase> {};

TEST_P(TextBoxTable, DecodesBoxes) {
    const TextBoxCase& c = GetParam();
    const DecodedRegion run = DecodeTextBoxes(c.cells, c.after);
    ASSERT_TRUE(run.found);
    EXPECT_EQ(Describe(run.units), Describe(Units(c.units)));
}

// The number behind P limits the runs of the whole box up to then, not of its paragraph: with P 1
// twice, the second paragraph gives its CR LF but no text, while P 2 lets its run through. Only
// the lower half of a cell is text, so 41 00 34 12 gives A.
INSTANTIATE_TEST_SUITE_P(
    Boxes, TextBoxTable,
    testing::Values(
        TextBoxCase{"TwoParagraphs", "T 2 P 1 F 2 'A' 'B' P 2 F 2 'C' 'D' Z", "CR LF A B CR LF C D"},
        TextBoxCase{"RunLimitCountsOverTheBox", "T 2 P 1 F 2 'A' 'B' P 1 F 2 'C' 'D' Z", "CR LF A B CR LF"},
        TextBoxCase{"ThirteenBeforeSeparatorIsRunLimit", "T 2 P 1 F 2 'A' 'B' P 13 F 2 'C' 'D' Z",
                    "CR LF A B CR LF C D"},
        TextBoxCase{"TwoRunsInOneParagraph", "T 1 P 2 F 2 'A' 'B' 3 'C' 'D' 'E' Z", "CR LF A B C D E"},
        TextBoxCase{"RunLimitStopsAfterFirstRun", "T 1 P 1 F 2 'A' 'B' 3 'C' 'D' 'E' Z", "CR LF A B"},
        TextBoxCase{"TwoBoxes", "T 1 P 1 F 2 'A' 'B' Z T 1 P 1 F 2 'X' 'Y' Z", "CR LF A B CR LF X Y"},
        TextBoxCase{"NoTag", "1 P 1 F 2 'A' 'B' Z", ""},
        TextBoxCase{"TagsBackToBackCountOnce", "T T 1 P 1 F 2 'A' 'B' Z 1 P 1 F 2 'X' 'Y' Z", "CR LF A B"},
        TextBoxCase{"TagsOneByteApartCountTwice", "T <00> T 1 P 1 F 2 'A' 'B' Z 1 P 1 F 2 'X' 'Y' Z",
                    "CR LF A B CR LF X Y"},
        TextBoxCase{"ParagraphCountZero", "T 0 P 1 F 2 'A' 'B' Z T 1 P 1 F 2 'X' 'Y' Z", "CR LF CR LF X Y"},
        TextBoxCase{"NoLeadingParagraphMark", "T 1 7 7 1 F 2 'A' 'B' Z", "A B"},
        TextBoxCase{"UpperHalfOfCellUnused", "T 1 P 1 F 1 <41 00 34 12> Z", "CR LF A"},
        TextBoxCase{"EmptyFirstRun", "T 1 P 3 F 0 2 'A' 'B' Z", "CR LF A B"},
        TextBoxCase{"NoSeparatorInRegion", "T 1 P 1 2 'A' 'B' Z", ""},
        TextBoxCase{"SpareTagReadsPastRegionEnd", "T 1 P 1 F 2 'A' 'B' Z T", "CR LF A B 0x5057 0x3030", "zeros:16"},
        TextBoxCase{"ParagraphCountTooSmall", "T 1 P 1 F 2 'A' 'B' P 2 F 2 'C' 'D' Z", "CR LF A B CR LF"},
        TextBoxCase{"RunLimitZero", "T 1 P 0 F 5 Z T 1 P 1 F 2 'X' 'Y' Z", "CR LF CR LF X Y"},
        TextBoxCase{"TwoParagraphMarksInARow", "T 3 P 1 F 2 'A' 'B' P P 3 F 2 'C' 'D' Z", "CR LF A B CR LF"},
        TextBoxCase{"TerminatorTestedAtCursor", "T 2 P 1 F 2 'A' 'B' P 1 F 80 <00 0E 00 00> 'C' Z", "CR LF A B CR LF"}),
    [](const testing::TestParamInfo<TextBoxCase>& info) { return info.param.name; });

TEST(TextBoxDecoder, WithoutTagsPositionKeepsItsEntryValue) {
    const DecodedRegion run = DecodeTextBoxes("1 P 1 F 2 'A' 'B' Z");
    EXPECT_EQ(run.state.position, 0);
}

TEST(TextBoxDecoder, SearchWithoutSeparatorEndsAtRegionEnd) {
    // There is a tag but no separator cell, so the search uses up the region; without a tag, as in
    // the test before, the position does not move at all.
    const DecodedRegion run = DecodeTextBoxes("T 1 P 1 2 'A' 'B' Z");
    EXPECT_EQ(run.state.position, run.state.regionEnd);
}

// Counts of a damaged file lead anywhere: the decoder stops where its next read would
// leave the input buffer, and keeps what it wrote.
TEST(TextBoxDecoder, RunPastTheBufferStopsAtItsEnd) {
    const DecodedRegion run = DecodeTextBoxes("T 1 P 1 F 1000 'A' 'B'");
    EXPECT_TRUE(run.stoppedOutside);
    // 'A' 'B', the two cells of the end marker, then the two cells of the slack.
    EXPECT_EQ(Describe(run.units), Describe(Units("CR LF A B 0x5057 0x3030 0x0 0x0")));
}

// The paragraph count stands four cells, 16 bytes, before the separator, and 10 - 16 = -6. The
// decoder must notice this before it writes even a paragraph mark.
TEST(TextBoxDecoder, HeaderBeforeTheBufferStartStopsAtOnce) {
    // The separator cell at offset 10 puts the paragraph count at offset -6.
    const DecodedRegion run =
        DecodeRegionOf(Fixture("\"CFrameTe\" <00 00> F T 1 'A' Z \"WPS2002\" <AE>"), FormatRegion::TextBox);
    EXPECT_TRUE(run.stoppedOutside);
    EXPECT_EQ(run.units, u"");
}

// The count is above 2^31 - 1, so it is positive only as an unsigned number. What follows the
// first run is read from whatever cells come next, so only the first three units are compared.
TEST(TextBoxDecoder, HugeParagraphCountEndsAtBufferEnd) {
    const DecodedRegion run = DecodeTextBoxes("T 4000000000 P 1 F 1 'A' 9");
    EXPECT_TRUE(run.stoppedOutside);
    EXPECT_EQ(run.units.substr(0, 3), u"\r\nA");
}

}  // namespace
