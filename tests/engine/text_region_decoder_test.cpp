#include <gtest/gtest.h>

#include "region_run.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

// End of text behind a separator cell: the cell 0, then 50 00 00 00 00 00 00 00.
constexpr const char* kEndOfText = "F 0 80 0";
// Closing record: 50 00 00 00, 00 00 00 00, 00 00 20 00.
constexpr const char* kClosingRecord = "80 0 <00 00 20 00>";

struct TextCase {
    const char* name;
    std::string cells;  // between "[WPSText]" and "PageInfo"
    const char* units;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

DecodedRegion DecodeText(const std::string& cells, const std::string& before = "zeros:16",
                         const std::string& after = "") {
    return DecodeRegionOf(Fixture(before + " \"[WPSText]\" " + cells + " \"PageInfo\" " + after), FormatRegion::Text);
}

class TextTable : public testing::TestWithParam<TextCase> {};

TEST_P(TextTable, DecodesBlocks) {
    const TextCase& c = GetParam();
    const DecodedRegion run = DecodeText(c.cells);
    ASSERT_TRUE(run.found);
    EXPECT_FALSE(run.stoppedOutside);
    EXPECT_EQ(Describe(run.units), Describe(Units(c.units)));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TextTable,
    testing::Values(TextCase{"WorkedExample", "1 zeros:8 2 F 2 'H' 'i' P 1 '!'", "H i CR LF !"},
                    TextCase{"ClosingRecordEndsBlockEarly",
                             "2 zeros:8 3 F 1 'A' 1 'B' " + std::string(kClosingRecord) + " 1 F 2 'C' 'D' 0",
                             "A B C D"},
                    TextCase{"EndOfTextEndsDecoding",
                             "5 zeros:8 1 F 1 'A' 0 " + std::string(kEndOfText) + " zeros:4 1 F 1 'B' 0", "A"},
                    TextCase{"EmptyBlockCountsTowardsBlockCount",
                             "3 zeros:8 1 F 1 'A' 0 F 0 1 2 3 zeros:4 1 F 1 'B' 0 zeros:4 1 F 1 'C' 0", "A B"},
                    TextCase{"EmptyBlockThenMoreBlocks",
                             "4 zeros:8 1 F 1 'A' 0 F 0 1 2 3 zeros:4 1 F 1 'B' 0 zeros:4 1 F 1 'C' 0", "A B C"},
                    TextCase{"FirstRunLooksLikeEndOfText", "1 zeros:8 1 F 2 80 0", ""},
                    TextCase{"ZeroRunLengthThenParagraphMark", "1 zeros:8 3 F 1 'A' 0 P 1 'B' 0", "A CR LF B"},
                    TextCase{"HalfAParagraphMarkIsARunLength",
                             "1 zeros:8 2 F 1 'A' 13 1 'B' 'C' 'D' 'E' 'F' 'G' 'H' 'I' 'J' 'K' 'L' 'M' 0",
                             "A 0x1 B C D E F G H I J K L M"},
                    TextCase{"NoSeparatorCell", "1 2 3 4", ""},
                    TextCase{"BlockCountZero", "0 zeros:8 1 F 1 'A' 0", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TextRegionDecoder, ClosingRecordWithoutThirdCellIsARunLengthOfEighty) {
    // Behind 'A' stands 50 00 00 00 00 00 00 00 00 00 00 00: a run of 80 cells follows,
    // beginning with the record's own two zero cells.
    std::string run = "1 zeros:8 2 F 1 'A' 80 0 0";
    for (int i = 0; i < 78; ++i) run += " 'x'";
    const DecodedRegion decoded = DecodeText(run + " 0");
    EXPECT_EQ(decoded.units, u"A" + std::u16string(2, u'\0') + std::u16string(78, u'x'));
}

TEST(TextRegionDecoder, BlockCountBeforeTheBufferStartStopsAtOnce) {
    // The first separator cell at offset 13: its block count would lie at -3.
    const DecodedRegion run = DecodeText("<00 00 00 00> F 1 'A' 0", "");
    EXPECT_TRUE(run.stoppedOutside);
    EXPECT_EQ(run.units, u"");
}

TEST(TextRegionDecoder, RunPastTheBufferStopsAtItsEnd) {
    const DecodedRegion run = DecodeText("1 zeros:8 1 F 1000 'A' 'B'");
    EXPECT_TRUE(run.stoppedOutside);
    EXPECT_EQ(run.units.substr(0, 2), u"AB");
}

// With a block count near 2^32 and nothing left to read, every pass would repeat the
// last; the decoder returns at the first pass that consumes nothing.
TEST(TextRegionDecoder, HugeBlockCountCostsNothing) {
    // The run reaches over "PageInfo" and stops on a closing record behind it; the next
    // pass reads no header, copies nothing and stops on that record again.
    const DecodedRegion run = DecodeText("4294967294 zeros:8 1 F 3 'A'", "zeros:16", std::string(kClosingRecord));
    EXPECT_FALSE(run.stoppedOutside);
    EXPECT_EQ(Describe(run.units), Describe(Units("A 0x6150 0x6E49")));
}

TEST(TextRegionDecoder, RunCountZeroWithHugeBlockCountReturns) {
    const DecodedRegion run = DecodeText("4294967295 zeros:8 0 F 1 'A' 0");
    EXPECT_EQ(run.units, u"");
}

}  // namespace
