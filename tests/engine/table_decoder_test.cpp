/*
 * Decodes small hand-written table regions and compares the units that come out. DecodeTable wraps
 * the cells in their two markers, builds the bytes with Fixture and hands them to DecodeRegionOf,
 * whose result holds the units, the final state and whether decoding stopped outside the buffer.
 * The table of cases covers entry headers, run limits and runs that cross the region's end; the
 * single tests check the final position and the end of the buffer.
 */
#include <gtest/gtest.h>

#include "region_run.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

struct TableCase {
    const char* name;
    const char* cells;  // between "CTableElement" and "[WPSText]"
    const char* units;
    // Matters where a run carries decoding past the region's end; the default lets the other cases
    // leave it out.
    const char* after = "";  // bytes behind "[WPSText]"
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

DecodedRegion DecodeTable(const std::string& cells, const std::string& after = "") {
    return DecodeRegionOf(Fixture("\"CTableElement\" " + cells + " \"[WPSText]\" " + after), FormatRegion::Table);
}

class TableTable : public testing::TestWithParam<TableCase> {};

TEST_P(TableTable, DecodesEntries) {
    const TableCase& c = GetParam();
    const DecodedRegion run = DecodeTable(c.cells, c.after);
    ASSERT_TRUE(run.found);
    EXPECT_EQ(Describe(run.units), Describe(Units(c.units)));
}

// WorkedExample in steps: P gives CR LF, the 1 before F allows one run, 2 is its length, then come
// A and B; the second P starts a new paragraph with C. RunOverRegionEnd asks for three cells but
// has one, so two come from the marker: "[WPS" and "Text" as little-endian cells have the low
// halves 0x575B and 0x6554. In the last two cases zeros:3 fills the nine-byte marker up to 12, so
// R starts on a cell boundary again.
INSTANTIATE_TEST_SUITE_P(
    Entries, TableTable,
    testing::Values(TableCase{"WorkedExample", "1 P 1 F 2 'A' 'B' P 1 F 1 'C' 0", "CR LF A B CR LF C"},
                    TableCase{"NoEntry", "1 2 3", ""}, TableCase{"EmptyRegion", "", ""},
                    TableCase{"SingleRun", "R 2 'A' 'B'", "A B"},
                    TableCase{"SeparatorEntry", "1 P 1 F 2 'A' 'B' 0", "CR LF A B"},
                    TableCase{"NoParagraphMarkInHeader", "1 13 1 1 F 2 'A' 'B' 0", "A B"},
                    TableCase{"ParagraphCountZero", "0 P 1 F 2 'A' 'B' 0", "CR LF"},
                    TableCase{"RunLimitZero", "1 P 0 F 2 'A' 'B' 0", "CR LF"},
                    TableCase{"ParagraphCountAboveOneActsAsOne", "5 P 1 F 2 'A' 'B' 0", "CR LF A B"},
                    TableCase{"TwoRuns", "1 P 2 F 1 'A' 1 'B' 0", "CR LF A B"},
                    TableCase{"ParagraphHeaderSeparatorIsNoEntry", "1 P 1 F 1 'A' P 1 F 1 'B' 0", "CR LF A CR LF B"},
                    TableCase{"ParagraphMarkBeforeRunLimit", "1 P 3 F 1 'A' 1 'B' P 1 F 1 'C' 0", "CR LF A B CR LF C"},
                    TableCase{"EntriesBackToBack", "1 P 1 F 1 'A' 1 P 1 F 1 'B' 0", "CR LF A CR LF B"},
                    TableCase{"HalfAParagraphMarkIsARunLength",
                              "1 P 2 F 1 'A' 13 5 'C' 'C' 'C' 'C' 'C' 'C' 'C' 'C' 'C' 'C' 'C' 'C' 0",
                              "CR LF A 0x0005 C C C C C C C C C C C C"},
                    TableCase{"CellsInsideRunAreNotTested", "1 P 1 F 3 13 0 'A' 0", "CR LF 0x000D 0x0 A"},
                    TableCase{"SeparatorInsideRunIsCopied", "1 P 1 F 2 F 'A' 0", "CR LF 0xFFFF A"},
                    TableCase{"SingleRunMarkerInsideRunIsCopied", "1 P 1 F 6 R 0", "CR LF 0x2 0x0 0x0 0x2 0x0 0x0"},
                    TableCase{"UpperHalfOfCellUnused", "R 1 <34 E2 05 00>", "0xE234"},
                    TableCase{"EmptySingleRun", "R 0 1 P 1 F 1 'B' 0", "CR LF B"},
                    TableCase{"RunLimitZeroInParagraphHeader", "1 P 1 F 1 'A' P 0 F 7 153", "CR LF A CR LF"},
                    TableCase{"RunOverRegionEnd", "1 P 1 F 3 'A'", "CR LF A 0x575B 0x6554"},
                    TableCase{"LeftOverIterationPastRegionEnd", "1 P 1 F 1 'A' P 1 F 3 'C'",
                              "CR LF A CR LF C 0x575B 0x6554 B", "zeros:3 R 1 'B'"},
                    TableCase{"NoIterationLeftPastRegionEnd", "1 P 1 F 3 'C'", "CR LF C 0x575B 0x6554",
                              "zeros:3 R 1 'B'"}),
    [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// The expected 0 is the position from before decoding, not a place in the region, whose cells
// begin at 13.
TEST(TableDecoder, WithoutEntriesPositionKeepsItsEntryValue) { EXPECT_EQ(DecodeTable("1 2 3").state.position, 0); }

// A paragraph count of 0 lets no run be decoded, yet the position moves past the separator and one
// more cell: 29 + 8 is 37.
TEST(TableDecoder, EntryWithoutParagraphsEndsEightBytesBehindSeparator) {
    const DecodedRegion run = DecodeTable("0 P 1 F 2 'A' 'B' 0");
    // "CTableElement" is 13 bytes; the separator cell stands at 13 + 16.
    EXPECT_EQ(run.state.position, 13 + 16 + 8);
}

TEST(TableDecoder, RunPastTheBufferStopsAtItsEnd) {
    // Units read before the stop are kept, so the output still begins with CR, LF, A; what the
    // marker's bytes add behind them is not compared.
    const DecodedRegion run = DecodeTable("1 P 1 F 100 'A'");
    EXPECT_TRUE(run.stoppedOutside);
    EXPECT_EQ(run.units.substr(0, 3), u"\r\nA");
}

}  // namespace
