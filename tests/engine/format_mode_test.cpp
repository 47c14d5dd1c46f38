/*
 * Checks how format mode turns a document's bytes into UTF-16 text: a heading and the decoded text
 * for each region it finds, or the raw bytes as units when it finds none. Fixture builds the bytes
 * from a short description, and RunFormat hands them to ExtractFormat with room for two units per
 * source byte. Several expected texts depend on that room, since output is cut where it is full.
 * The last test calls ExtractFormat itself, because it also needs the region flags.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "modes.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

// 65 units: 63 signs between two line breaks. With their titles the headings come to 89, 86 and 85
// units for text box, table and text.
const std::u16string kBanner = u"\n" + std::u16string(63, u'=') + u"\n";
const std::u16string kTextBoxHeading = kBanner + u"Menk WPS2002 Text Box:\n ";
const std::u16string kTableHeading = kBanner + u"Menk WPS2002 Table:\n ";
const std::u16string kTextHeading = kBanner + u"Menk WPS2002 Text:\n ";

std::u16string RunFormat(const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> input = WithSlack(source);
    // Prefilled, so that a unit which is counted but not written shows up in the comparison.
    std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(source.size());
    const std::int32_t count = ExtractFormat(input, state, output);
    EXPECT_LE(static_cast<std::size_t>(count), output.size());
    return std::u16string(output.data(), static_cast<std::size_t>(count));
}

TEST(FormatMode, EmptySourceGivesNothing) { EXPECT_EQ(RunFormat({}), u""); }

TEST(FormatMode, WithoutRegionsTheRawBytesComeBack) {
    const std::u16string units = RunFormat(Fixture("<41 42 43 44 45>"));
    // Units are little-endian, so 41 42 gives 0x4241. The fifth byte has no partner and gets a
    // zero high half: five bytes give three units.
    EXPECT_EQ(units, std::u16string({0x4241, 0x4443, 0x0045}));
}

TEST(FormatMode, StartMarkersWithoutEndMarkersGiveTheRawBytes) {
    const std::vector<std::uint8_t> source = Fixture("\"CFrameTe\" zeros:4 \"[WPSText\" zeros:4");
    const std::u16string units = RunFormat(source);
    ASSERT_EQ(units.size(), source.size() / 2);
    EXPECT_EQ(std::memcmp(units.data(), source.data(), source.size()), 0);
}

TEST(FormatMode, OnlyTheTextRegionFound) {
    const std::u16string units =
        RunFormat(Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64"));
    EXPECT_EQ(units, kTextHeading + u"Hi");
}

TEST(FormatMode, FoundRegionsWithoutTextKeepTheirHeadings) {
    const std::u16string units =
        RunFormat(Fixture("\"CFrameText\" zeros:4 \"WPS2002\" <AE> \"CTableElement\" zeros:4 \"[WPSText]\" zeros:4 "
                          "\"PageInfo\" zeros:80"));
    // 89 + 86 + 85 units. The one "[WPSText]" both ends the table region and starts the text
    // region.
    EXPECT_EQ(units.size(), 260u);
    EXPECT_EQ(units, kTextBoxHeading + kTableHeading + kTextHeading);
}

TEST(FormatMode, RegionsComeInTheirOrderWithTheirText) {
    const std::u16string units =
        RunFormat(Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 1 'C' 0 \"PageInfo\" "
                          "\"CTableElement\" R 1 'B' \"[WPSText]\" "
                          "\"CFrameText\" T 1 P 1 F 1 'A' Z \"WPS2002\" <AE> zeros:64"));
    // The document holds text, table and text box in that order, and the output reverses it. The
    // line break before "A" comes from the text box's decoding, not from its heading.
    EXPECT_EQ(units, kTextBoxHeading + u"\r\nA" + kTableHeading + u"B" + kTextHeading + u"C");
}

TEST(FormatMode, TableFirstWhenNoTextBoxes) {
    const std::u16string units = RunFormat(Fixture("\"CTableElement\" R 1 'B' \"[WPSText]\" zeros:64"));
    EXPECT_EQ(units, kTableHeading + u"B");
}

// The room is 2 x dataLength units, whatever banners and headings need.
TEST(FormatMode, SmallestTextRegionFillsTheRoomWithTheBanner) {
    const std::u16string units = RunFormat(Fixture("\"[WPSText\" <00> \"PageInfo\""));
    // 8 + 1 + 8 = 17 bytes give 34 units of room, so the 65-unit banner is cut and no title
    // follows.
    EXPECT_EQ(units, kBanner.substr(0, 34));
}

TEST(FormatMode, DecoderOutputStopsWhenTheRoomIsFull) {
    // 44 bytes give 88 units of room: the heading's 85, then 'A' and the cells "Page"
    // and "Info" of the run that reaches past the region; its fourth cell does not fit.
    const std::vector<std::uint8_t> source = Fixture("\"[WPSText\" 1 zeros:8 1 F 4 'A' \"PageInfo\"");
    // A cell takes four bytes and its low two give the unit: "Page" starts with 50 61, hence
    // 0x6150, and "Info" with 49 6E, hence 0x6E49.
    ASSERT_EQ(source.size(), 44u);
    EXPECT_EQ(RunFormat(source), kTextHeading + u"A\u6150\u6E49");
}

TEST(FormatMode, RegionThatLeavesTheBufferEndsAndTheNextGoesOn) {
    // The text box's run of 1000 cells runs off the end of the input.
    const std::u16string units =
        RunFormat(Fixture("\"CFrameText\" T 1 P 1 F 1000 'A' \"WPS2002\" <AE> "
                          "\"CTableElement\" R 1 'B' \"[WPSText]\" zeros:64"));
    // Keeps the unsigned subtraction below from wrapping. What the runaway run decodes between the
    // two compared ends is left open.
    ASSERT_GT(units.size(), kTextBoxHeading.size() + 3);
    EXPECT_EQ(units.substr(0, kTextBoxHeading.size() + 3), kTextBoxHeading + u"\r\nA");
    EXPECT_EQ(units.substr(units.size() - kTableHeading.size() - 1), kTableHeading + u"B");
}

TEST(FormatMode, TellsWhichRegionsItFound) {
    const struct {
        const char* document;
        FormatRegions found;
    } cases[] = {
        {"<41 42 43>", {}},
        {"zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64", {false, false, true}},
        {"\"CTableElement\" R 1 'B' \"[WPSText]\" zeros:64", {false, true, false}},
        {"\"CFrameText\" zeros:4 \"WPS2002\" <AE> \"CTableElement\" zeros:4 \"[WPSText]\" zeros:4 "
         "\"PageInfo\" zeros:80",
         {true, true, true}},
        // Room for the text box's heading only: the output is full before the text region
        // is looked for.
        {"\"CFrameText\" zeros:4 \"WPS2002\" <AE> \"CTableElement\" zeros:4 \"[WPSText]\" zeros:4 "
         "\"PageInfo\"",
         {true, true, false}},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> source = Fixture(c.document);
        std::vector<std::uint8_t> input = WithSlack(source);
        std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
        ScanState state;
        state.dataLength = static_cast<std::int32_t>(source.size());
        // Starts with every flag set, so a flag that ExtractFormat leaves untouched fails the
        // cases that expect false.
        FormatRegions found{true, true, true};
        ExtractFormat(input, state, output, found);
        EXPECT_EQ(found, c.found) << c.document;
    }
}

}  // namespace
