/*
 * Runs ExtractCharRange over short byte sequences and checks the units it writes and the position
 * it stops at. The table fixes exact results for chosen bytes, while the random test checks only
 * bounds on the count and the final position. Both go through RunCharRange, which prepares the
 * slack, the output room and the state.
 */
#include <gtest/gtest.h>

#include <random>

#include "modes.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

struct CharRangeCase {
    const char* source;  // bytes in hexadecimal
    const char* units;   // expected units
    // Can lie past the source length, since a unit or paragraph end that starts near the end is
    // completed from the slack.
    std::int32_t finalPosition;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its hex source
// instead of dumping the struct's raw bytes.
void PrintTo(const CharRangeCase& c, std::ostream* out) { *out << c.source; }

std::u16string RunCharRange(const std::vector<std::uint8_t>& source, ScanState& state) {
    std::vector<std::uint8_t> input = WithSlack(source);
    // The prefilled room makes a count larger than the units really written show up as filler in
    // the result.
    std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
    state.dataLength = static_cast<std::int32_t>(source.size());
    state.position = 12345;  // whatever a mode finds here, it must set first
    const std::int32_t count = ExtractCharRange(input, state, output);
    return std::u16string(output.data(), static_cast<std::size_t>(count));
}

class CharRangeTable : public testing::TestWithParam<CharRangeCase> {};

TEST_P(CharRangeTable, KeepsAcceptedUnitsAtAnyOffset) {
    const CharRangeCase& c = GetParam();
    ScanState state;
    const std::u16string units = RunCharRange(Fixture(std::string("<") + c.source + ">"), state);
    EXPECT_EQ(Describe(units), Describe(Units(c.units)));
    EXPECT_EQ(state.position, c.finalPosition);
}

// A rejected offset moves the scan on by one byte, an accepted unit by two, a paragraph end by
// four. In "41 42" the unit 0x4241 is rejected, then 42 with a zero slack byte gives B and
// position 3.
INSTANTIATE_TEST_SUITE_P(Sources, CharRangeTable,
                         testing::Values(CharRangeCase{"", "", 0}, CharRangeCase{"00", "", 1},
                                         CharRangeCase{"41", "A", 2}, CharRangeCase{"1B 00", "0x1B", 2},
                                         CharRangeCase{"41 00 42 00", "A B", 4}, CharRangeCase{"41 42", "B", 3},
                                         CharRangeCase{"41 42 43 44", "D", 5}, CharRangeCase{"00 41 00", "A", 3},
                                         CharRangeCase{"31 00 32", "1 2", 4}, CharRangeCase{"7F 00 41 00", "A", 4},
                                         CharRangeCase{"0D", "CR LF", 4}, CharRangeCase{"0D 00 00 00", "CR LF", 4},
                                         CharRangeCase{"0D 00 0A 00", "", 4}, CharRangeCase{"0D 00 41 00", "A", 4},
                                         CharRangeCase{"41 00 0D", "A CR LF", 6},
                                         CharRangeCase{"41 0D 00 00 00", "CR LF", 5},
                                         CharRangeCase{"20 00 0D 00 00 00 21 00", "0x20 CR LF !", 8},
                                         CharRangeCase{"19 00 1A 00 7E 00 7F 00", "0x1A ~", 8},
                                         CharRangeCase{"34 E2 4F E3", "0xE234 0xE34F", 4},
                                         CharRangeCase{"33 E2 50 E3", "", 4}, CharRangeCase{"E2 34", "4", 3},
                                         CharRangeCase{"FF FE 41 00", "A", 4},
                                         CharRangeCase{"09 00 0A 00 1F 00", "0x1F", 6}));

// Each unit uses up at least two bytes of input, so the output never passes
// (dataLength + 3) / 2 units, well inside its 2 x dataLength room.
TEST(CharRange, OutputStaysWithinHalfTheInputOnRandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> source(random() % 64);
        // Bias towards the bytes that matter: CR, zero, ASCII and the Menksoft high bytes.
        const std::uint8_t palette[] = {0x0D, 0x00, 0x41, 0xE2, 0xE3, 0x34, 0x20, 0xFF};
        for (auto& byte : source) byte = palette[random() % 8];
        ScanState state;
        const std::u16string units = RunCharRange(source, state);
        // A lone 0D reaches the bound: one byte, two units, (1 + 3) / 2 = 2.
        ASSERT_LE(units.size(), (source.size() + 3) / 2);
        if (!source.empty()) {
            ASSERT_GE(state.position, state.dataLength);
            // The furthest stop is a four-byte paragraph end that starts on the last source byte.
            ASSERT_LE(state.position, state.dataLength + 3);
        }
    }
}

}  // namespace
