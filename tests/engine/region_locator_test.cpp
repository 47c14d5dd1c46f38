/*
 * Checks where the three region locators leave the shared ScanState. A locator looks for a start
 * marker, then for an end marker from there on, and returns nothing: position, regionEnd and
 * cursor carry the result. Each row of the table gives a document, a locator and the state
 * expected after the call.
 */
#include <gtest/gtest.h>

#include "format/format_mode.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

using LocatorFn = void (*)(const BoundedInput&, ScanState&);

// A found region has its cursor on regionEnd. Otherwise regionEnd is the data length and the
// cursor one before it, or kNoCell for an empty file.
struct LocatorCase {
    const char* name;
    const char* document;
    LocatorFn locate;
    bool found;
    std::int32_t position;
    std::int32_t regionEnd;
    std::int32_t cursor;  // offset, or kNoCell
};

void PrintTo(const LocatorCase& c, std::ostream* out) { *out << c.name; }

class LocatorTable : public testing::TestWithParam<LocatorCase> {};

TEST_P(LocatorTable, LeavesBoundsAndCursor) {
    const LocatorCase& c = GetParam();
    const std::vector<std::uint8_t> document = Fixture(c.document);
    const std::vector<std::uint8_t> buffer = WithSlack(document);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(document.size());
    // Stale values show that a locator sets all three fields itself, also when it finds nothing.
    state.cursor = 99, state.position = 99, state.regionEnd = 99;  // left by an earlier region
    c.locate(BoundedInput(buffer), state);
    // The sign by which a region counts as found: its end marker begins inside the data.
    EXPECT_EQ(state.regionEnd < state.dataLength, c.found);
    // The start marker's offset, kept even when the end marker is missing. Without a start marker
    // it is the data length, 17 for the smallest text.
    EXPECT_EQ(state.position, c.position);
    EXPECT_EQ(state.regionEnd, c.regionEnd);
    EXPECT_EQ(state.cursor, c.cursor);
}

// "[WPSText" at 0 and "PageInfo" at 9 in a 17-byte file.
constexpr const char* kSmallestText = "\"[WPSText\" <00> \"PageInfo\"";
// "CTableEl" at 0, "[WPSText" at 12, "PageInfo" at 24; 32 bytes.
constexpr const char* kTableThenText = "\"CTableEl\" 7 \"[WPSText\" 7 \"PageInfo\"";
// "[WPSText" at 0, "CTableEl" at 12, "PageInfo" at 24; 32 bytes.
constexpr const char* kTextThenTable = "\"[WPSText\" 7 \"CTableEl\" 7 \"PageInfo\"";

// The offsets follow from the marker lengths: a plain number takes four bytes, so in
// kTableThenText the markers lie at 0, 8 + 4 = 12 and 24. An end marker may follow its start
// marker directly, as in "[WPSTextPageInfo", where the region ends at 8. Searches go byte by byte,
// so a start at offset 1 is found too.
INSTANTIATE_TEST_SUITE_P(
    Documents, LocatorTable,
    testing::Values(
        LocatorCase{"EmptyFile", "", LocateTextRegion, false, 0, 0, kNoCell},
        LocatorCase{"SmallestText", kSmallestText, LocateTextRegion, true, 0, 9, 9},
        LocatorCase{"SmallestTextHasNoTable", kSmallestText, LocateTableRegion, false, 17, 17, 16},
        LocatorCase{"SmallestTextHasNoTextBox", kSmallestText, LocateTextBoxRegion, false, 17, 17, 16},
        LocatorCase{"EndMarkerShortByOneByte", "\"[WPSText\" <00> \"PageInf\"", LocateTextRegion, false, 0, 16, 15},
        LocatorCase{"TableEndsWhereTextBegins", kTableThenText, LocateTableRegion, true, 0, 12, 12},
        LocatorCase{"TextAfterTable", kTableThenText, LocateTextRegion, true, 12, 24, 24},
        LocatorCase{"NoTextMarkerAfterTable", kTextThenTable, LocateTableRegion, false, 12, 32, 31},
        LocatorCase{"TextBeforeTable", kTextThenTable, LocateTextRegion, true, 0, 24, 24},
        LocatorCase{"SearchAdvancesByOneByte", "<43> \"CFrameTe\" \"WPS2002\" <AE>", LocateTextBoxRegion, true, 1, 9,
                    9},
        LocatorCase{"StartMarkerWithAnyTail", "\"CFrameTe\" \"xyz\" \"WPS2002\" <AE>", LocateTextBoxRegion, true, 0, 11,
                    11},
        LocatorCase{"EndMarkerNeedsItsLastByte", "\"CFrameTe\" \"WPS2002\" <AF>", LocateTextBoxRegion, false, 0, 16,
                    15},
        LocatorCase{"EndSearchStartsOnStartMarker", "\"[WPSTextPageInfo\"", LocateTextRegion, true, 0, 8, 8},
        LocatorCase{"FirstStartMarkerCounts", "\"[WPSText\" \"[WPSText\" \"PageInfo\"", LocateTextRegion, true, 0, 16,
                    16},
        LocatorCase{"TableEndIsTextStart", "\"CTableEl\" \"PageInfo\" \"[WPSText\"", LocateTableRegion, true, 0, 16,
                    16}),
    [](const testing::TestParamInfo<LocatorCase>& info) { return info.param.name; });

}  // namespace
