#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "format/format_mode.h"
#include "modes.h"
#include "rescue/cell_text.h"
#include "rescue/rescue_mode.h"
#include "rescue/transfer_damage.h"
#include "wps_fixture.h"

using namespace qandor;

namespace {

const std::u16string kBanner = u"\n" + std::u16string(63, u'=') + u"\n";
const std::u16string kTextHeading = kBanner + u"Menk WPS2002 Text:\n ";
const std::u16string kRecovered = kBanner + u"Menk WPS2002 Recovered Text:\n ";

struct Rescued {
    std::u16string units;
    RescueCounts counts;
};

Rescued RunRescue(const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> input = WithSlack(source);
    std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(source.size());
    Rescued rescued;
    RescueRun run;
    const std::int32_t count = ExtractRescue(input, state, output, run);
    rescued.counts = run.counts;
    EXPECT_LE(static_cast<std::size_t>(count), output.size());
    rescued.units.assign(output.data(), static_cast<std::size_t>(count));
    return rescued;
}

std::u16string RunFormat(const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> input = WithSlack(source);
    std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(source.size());
    const std::int32_t count = ExtractFormat(input, state, output);
    return std::u16string(output.data(), static_cast<std::size_t>(count));
}

// `count` copies of a token, for runs longer than one wants to write out.
std::string Repeat(const std::string& token, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += token + " ";
    return text;
}

// A text region of one block whose runs are `runs` (in the notation), complete with its
// end marker; the block count says 1.
std::string TextRegion(const std::string& runCount, const std::string& runs) {
    return "\"[WPSText]\" 1 7 7 " + runCount + " F " + runs +
           " <50 00 00 00> 0 <00 00 20 00> F 0 <50 00 00 00> 0 <00 00 20 00> \"PageInfo\"";
}

struct RescueCase {
    const char* name;
    std::string document;
    std::u16string expected;
    std::int64_t recovered;  // units in the recovered section, heading left out
};

// Damaged documents whose text stands in the file, and what rescue mode gives for them.
const RescueCase kCases[] = {
    {"cut short: the runs behind the last end marker", "\"[WPSText]\" 1 7 7 2 F 3 'A' 'B' 'C' P 4 'D' 'E' 'F' 'G'",
     kRecovered + u"ABC\r\nDEFG", 9},
    {"a run length in the text range is left out", "zeros:8 2 'a' 'b' 32 " + Repeat("'c'", 32) + "P zeros:8",
     kRecovered + u"ab" + std::u16string(32, u'c') + u"\r\n", 36},
    {"a run that ends at a run length in the text range",
     "zeros:8 36 " + Repeat("'d'", 36) + "33 " + Repeat("'e'", 33) + "zeros:8",
     kRecovered + std::u16string(36, u'd') + std::u16string(33, u'e'), 69},
    {"a character cell with a changed high half keeps its unit", "zeros:8 3 'A' <42 00 01 00> 'C' 'D' P zeros:8",
     kRecovered + u"ABCD\r\n", 6},
    {"a damaged character cell is left out, the run goes on", "zeros:8 5 'A' 'B' <42 FF 00 00> 'D' 'E' zeros:8",
     kRecovered + u"ABDE", 4},
    {"the closing record is no letter P", "zeros:8 2 'A' 'B' <50 00 00 00> 0 <00 00 20 00> zeros:8", kRecovered + u"AB",
     2},
    {"the box terminator is no letter P", "zeros:8 2 'A' 'B' Z zeros:8", kRecovered + u"AB", 2},
    {"a few text cells without a run length are no text", "zeros:8 7 'A' 'B' 9 zeros:8 'x' zeros:8", kRecovered, 0},
    {"a short run with its run length is text", "zeros:8 2 'O' 'K' 9 zeros:8", kRecovered + u"OK", 2},
    {"text at the other offsets is found as well", "<00 00 00> 2 'A' 'B' P <00> 3 'C' 'D' 'E' zeros:4",
     kRecovered + u"AB\r\nCDE", 7},
    {"text before an intact region comes first, in file order",
     "zeros:4 2 'X' 'Y' zeros:4 " + TextRegion("2", "2 'H' 'i' P 1 '!'"),
     kRecovered + u"XY" + kTextHeading + u"Hi\r\n!", 2},
    {"nothing at all: the heading alone", "<01 02 03 04 05 06 07 08 09>", kRecovered, 0},
};

TEST(RescueMode, DamagedDocumentsGiveTheTextThatStands) {
    for (const RescueCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Zero bytes behind the document give the output room for banner and heading.
        const Rescued rescued = RunRescue(Fixture(c.document + " zeros:64"));
        EXPECT_EQ(Describe(rescued.units), Describe(c.expected));
        EXPECT_EQ(rescued.counts.recoveredUnits, c.recovered);
    }
}

TEST(RescueMode, RegionsDecodedToTheirEndGiveFormatModesUnitsExactly) {
    const std::string document = TextRegion("3", "2 'H' 'i' P 1 '!' 2 'a' 'b'");
    const Rescued rescued = RunRescue(Fixture(document));
    EXPECT_EQ(rescued.units, RunFormat(Fixture(document)));
    EXPECT_EQ(rescued.units, kTextHeading + u"Hi\r\n!ab");
    EXPECT_EQ(rescued.counts.regionUnits, 7);
    EXPECT_EQ(rescued.counts.recoveredUnits, 0);
}

TEST(RescueMode, ARegionThatSkippedStandingTextIsReplacedByWhatStands) {
    // The block count says 1, so the decoder stops after the first block although it
    // ends inside its region; the second block's run stands there still.
    const std::string document =
        "\"[WPSText]\" 1 7 7 1 F 2 'H' 'i' <50 00 00 00> 0 <00 00 20 00> "
        "F 0 <50 00 00 00> 0 <00 00 20 00> 7 7 1 F 4 'l' 'o' 's' 't' "
        "<50 00 00 00> 0 <00 00 20 00> \"PageInfo\"";
    const Rescued rescued = RunRescue(Fixture(document));
    EXPECT_EQ(RunFormat(Fixture(document)), kTextHeading + u"Hi");
    EXPECT_EQ(Describe(rescued.units), Describe(kRecovered + u"Hilost"));
    EXPECT_EQ(rescued.counts.regionUnits, 0);
    EXPECT_EQ(rescued.counts.recoveredUnits, 6);
}

TEST(RescueMode, SmallBuffersStayWithinTheOutput) {
    // Two units of room per byte: the heading alone does not fit a 40-byte source.
    for (const char* document : {"", "<41>", "2 'A' 'B' zeros:8", "zeros:8 2 'A' 'B' P"}) {
        SCOPED_TRACE(document);
        const std::vector<std::uint8_t> source = Fixture(document);
        const Rescued rescued = RunRescue(source);
        EXPECT_LE(rescued.units.size(), 2 * source.size());
    }
}

TEST(RescueMode, AStopAskedForBeforehandEndsTheRunWithNothing) {
    const std::vector<std::uint8_t> source = Fixture(kCases[0].document);
    std::vector<std::uint8_t> input = WithSlack(source);
    std::vector<char16_t> output(2 * source.size(), kUnclearedRoom);
    for (const int reason : {0, 2}) {
        const std::atomic<int> flag{reason};
        ScanState state;
        state.dataLength = static_cast<std::int32_t>(source.size());
        RescueRun run;
        if (reason == 0) {
            const std::int32_t count = ExtractRescue(input, state, output, run, StopToken(flag));
            EXPECT_EQ(std::u16string(output.data(), static_cast<std::size_t>(count)), kCases[0].expected);
        } else {
            EXPECT_THROW(ExtractRescue(input, state, output, run, StopToken(flag)), StopAsked);
        }
    }
}

// Format mode's part of a rescue run looks at the token between regions and within its
// bulk searches: a stop asked for beforehand ends it on a document and on bytes longer
// than a search's piece with no marker in them; a token that asks for none changes
// nothing of format mode's output.
TEST(RescueMode, FormatModesPartLooksForAStop) {
    const std::vector<std::uint8_t> document = Fixture(kCases[0].document);
    const std::vector<std::uint8_t> zeros(2 * kStopStride + 12, 0);
    for (const std::vector<std::uint8_t>* source : {&document, &zeros}) {
        const std::vector<std::uint8_t> input = WithSlack(*source);
        for (const int reason : {0, 2}) {
            const std::atomic<int> flag{reason};
            const StopToken token(flag);
            std::vector<char16_t> output(2 * source->size());
            ScanState state;
            state.dataLength = static_cast<std::int32_t>(source->size());
            FormatTrace trace;
            if (reason != 0) {
                EXPECT_THROW(ExtractFormatTraced(input, state, output, trace, &token), StopAsked);
                continue;
            }
            const std::int32_t count = ExtractFormatTraced(input, state, output, trace, &token);
            EXPECT_EQ(std::u16string(output.data(), static_cast<std::size_t>(count)), RunFormat(*source));
        }
    }
}

// The search looks for a stop within every kStopStride units of work, on the
// shapes that cost it most: one long stretch of text cells that could all be run
// lengths, text cells between junk, and no text at all.
TEST(CellText, TheSearchLooksForAStopWithinEachStrideOfWork) {
    const auto cells = [](std::initializer_list<std::uint32_t> pattern, std::size_t count) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t cell = *(pattern.begin() + i % pattern.size());
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * b)));
        }
        return bytes;
    };
    const std::size_t many = 3 * kStopStride;
    for (const std::vector<std::uint8_t>& source :
         {cells({0x20}, many), cells({0xE2A0, 0x12345678}, many), cells({0}, many), cells({'A', 0x77, 0x1234}, many)}) {
        const std::vector<std::uint8_t> input = WithSlack(source);
        const BoundedInput bounded(input);
        const auto length = static_cast<std::int64_t>(source.size());
        const std::atomic<int> asked{15};
        StopCheck stop(StopToken{asked});
        EXPECT_THROW(RecoverCellText(bounded, 0, length, nullptr, &stop), StopAsked);
        StopCheck stopAgain(StopToken{asked});
        EXPECT_THROW(CountStandingRunText(bounded, 0, length, &stopAgain), StopAsked);
        // Less work than one stride runs to its end.
        StopCheck shortRun(StopToken{asked});
        EXPECT_NO_THROW(RecoverCellText(bounded, 0, kStopStride / 4, nullptr, &shortRun));
        const std::atomic<int> none{0};
        StopCheck never(StopToken{none});
        EXPECT_NO_THROW(RecoverCellText(bounded, 0, length, nullptr, &never));
    }
}

}  // namespace

namespace {

// The units on both sides of each edge of the text ranges, at every position of
// buffers of every length up to a few vector widths: the vector counts and the tails
// behind them must agree with the unit-by-unit rule.
TEST(CellText, CountCellTextUnitsAgreesWithTheUnitRuleAtEveryPosition) {
    const char16_t edges[] = {0x0000, 0x001F, 0x0020, 0x0050, 0x007E, 0x007F, 0x00E2,
                              0x8020, 0xE233, 0xE234, 0xE2FF, 0xE34F, 0xE350, 0xFFFF};
    std::u16string units;
    for (std::size_t length = 0; length <= 100; ++length) {
        units.resize(length);
        for (std::size_t i = 0; i < length; ++i) units[i] = edges[(i * 5 + length) % std::size(edges)];
        std::int64_t expected = 0;
        for (const char16_t unit : units) expected += IsCellTextUnit(unit) ? 1 : 0;
        EXPECT_EQ(CountCellTextUnits(units.data(), units.size()), expected) << "length " << length;
    }
    // Buffers long enough that counts kept per vector lane are summed more than once on
    // the way, every unit a text unit or every other one.
    for (const std::size_t length : {std::size_t{65536 + 17}, std::size_t{3 * 65536 + 5}}) {
        units.assign(length, u'\xE234');
        EXPECT_EQ(CountCellTextUnits(units.data(), units.size()), static_cast<std::int64_t>(length));
        for (std::size_t i = 0; i < length; i += 2) units[i] = u'\x001F';
        EXPECT_EQ(CountCellTextUnits(units.data(), units.size()), static_cast<std::int64_t>(length / 2));
    }
}

// What the bytes tell of a transfer: line ends as a conversion leaves them, 7 bits, and
// UTF-8 as a validator takes it (no overlong forms, surrogates or values past U+10FFFF).
TEST(TransferDamage, TheBytesTellWhatATransferDid) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        Bytes bytes;
        bool lineFeedsBehindReturns;
        bool returnsBeforeLineFeeds;
    } lineEnds[] = {
        {{}, false, false},
        {{0x41, 0x0D, 0x0A, 0x42}, true, true},
        {{0x0D, 0x0A, 0x0D, 0x42}, true, false},
        {{0x0A, 0x0D, 0x0A}, false, true},
        {{0x0D, 0x0A, 0x0A}, false, true},
        {{0x0D}, false, false},
        {{0x0A, 0x0D}, false, false},
        // A lone 0D first: the pairs and lone 0A bytes behind it still tell.
        {{0x0D, 0x42, 0x0D, 0x0A}, true, false},
        {{0x0D, 0x0D, 0x0A, 0x0A}, false, false},
        {{0x0D, 0x42, 0x0A}, false, false},
    };
    for (const auto& c : lineEnds) {
        const LineEndShape shape = LineEndsOf(c.bytes);
        EXPECT_EQ(shape.everyLineFeedBehindReturn, c.lineFeedsBehindReturns) << c.bytes.size();
        EXPECT_EQ(shape.everyReturnBeforeLineFeed, c.returnsBeforeLineFeeds) << c.bytes.size();
    }
    // Far apart, past the vector search's rounds.
    Bytes wide(300, 0x20);
    wide[150] = 0x0D, wide[151] = 0x0A, wide[299] = 0x0A;
    EXPECT_FALSE(LineEndsOf(wide).everyLineFeedBehindReturn);
    EXPECT_TRUE(LineEndsOf(wide).everyReturnBeforeLineFeed);
    wide[3] = 0x0D, wide[299] = 0x20;
    EXPECT_TRUE(LineEndsOf(wide).everyLineFeedBehindReturn);
    EXPECT_FALSE(LineEndsOf(wide).everyReturnBeforeLineFeed);
    wide[151] = 0x20;
    EXPECT_FALSE(LineEndsOf(wide).everyLineFeedBehindReturn);

    const Bytes mixed = {0x0D, 0x0D, 0x0A, 0x41, 0x0D, 0x0A, 0x0A};
    std::uint8_t out[8];
    EXPECT_EQ(Bytes(out, out + DropReturnBeforeLineFeed(mixed, out)), (Bytes{0x0D, 0x0A, 0x41, 0x0A, 0x0A}));
    EXPECT_EQ(Bytes(out, out + DropLineFeedAfterReturn(mixed, out)), (Bytes{0x0D, 0x0D, 0x41, 0x0D, 0x0A}));

    // Undone in place and put back: the bytes as they stood, where the line ends allowed it.
    const struct {
        Bytes bytes;
        int way;  // 0: the 0D of each 0D 0A dropped, 1: its 0A
    } undoings[] = {
        {{0x0D, 0x0D, 0x0A, 0x41, 0x0D, 0x0D, 0x0A, 0x0D}, 0},
        {{0x0D, 0x0A, 0x0D, 0x0A}, 0},
        {{0x0D, 0x0A, 0x0A, 0x41, 0x0D, 0x0A}, 1},
        {{0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x0A}, 1},
        {{0x41, 0x42}, 0},
        {{}, 1},
    };
    for (const auto& c : undoings) {
        Bytes bytes = c.bytes;
        const std::size_t length =
            c.way == 0 ? DropReturnBeforeLineFeed(bytes, bytes.data()) : DropLineFeedAfterReturn(bytes, bytes.data());
        std::uint8_t copy[8];
        EXPECT_EQ(length,
                  c.way == 0 ? DropReturnBeforeLineFeed(c.bytes, copy) : DropLineFeedAfterReturn(c.bytes, copy));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), copy));
        if (c.way == 0) {
            PutBackReturnBeforeLineFeed(bytes.data(), length, bytes.size());
        } else {
            PutBackLineFeedAfterReturn(bytes.data(), length, bytes.size());
        }
        EXPECT_EQ(bytes, c.bytes) << c.way;
    }

    EXPECT_TRUE(HoldsSevenBitsOnly(Bytes(17, 0x7F)));
    Bytes high(17, 0x41);
    high[16] = 0x80;
    EXPECT_FALSE(HoldsSevenBitsOnly(high));

    const struct {
        Bytes bytes;
        bool utf8WithHighBytes;
    } utf8[] = {
        {{0x41, 0x42}, false},              // no high byte
        {{0xC2, 0xAE}, true},               // U+00AE
        {{0xE2, 0x82, 0xAC, 0x00}, true},   // U+20AC and a 0
        {{0xF0, 0x9F, 0x98, 0x80}, true},   // U+1F600
        {{0xC0, 0xAE}, false},              // overlong
        {{0xE0, 0x82, 0xAC}, false},        // overlong
        {{0xED, 0xA0, 0x80}, false},        // a surrogate
        {{0xF4, 0x90, 0x80, 0x80}, false},  // past U+10FFFF
        {{0xE2, 0x82}, false},              // cut short
        {{0xAE, 0x41}, false},              // a continuation byte alone
    };
    for (const auto& c : utf8) EXPECT_EQ(IsUtf8WithHighBytes(c.bytes), c.utf8WithHighBytes) << int{c.bytes[0]};
}

}  // namespace
