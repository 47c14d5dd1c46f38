// The sample generator against the engine: intact samples must decode to exactly the
// text the generator put in, damaged ones must decode without fault and within bounds.
#include "sample_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qandor/document.h"

using namespace qandor;

namespace {

using namespace qandor::samples;

// One mode over `bytes` through the engine's one call; its units stay within the room
// of 2 x length units, and its sections cover them.
std::u16string Run(ExtractionMode mode, std::span<const std::uint8_t> bytes) {
    const RescuedDocument document = RescueDocument(bytes, mode);
    EXPECT_LE(document.units.size(), 2 * bytes.size()) << "length " << bytes.size();
    EXPECT_EQ(document.sections.empty() ? 0 : document.sections.back().whole.end,
              static_cast<std::int32_t>(document.units.size()));
    return std::u16string(document.units);
}

std::u16string RunFormat(std::span<const std::uint8_t> bytes) { return Run(ExtractionMode::Format, bytes); }
std::u16string RunCharRange(std::span<const std::uint8_t> bytes) { return Run(ExtractionMode::CharRange, bytes); }

// Where two texts part, for a readable failure instead of two huge strings.
std::string Difference(std::u16string_view actual, std::u16string_view expected) {
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (parted.first == actual.end() && parted.second == expected.end()) return "";
    const auto at = static_cast<std::size_t>(parted.first - actual.begin());
    std::string text = "first difference at unit " + std::to_string(at) + " of " + std::to_string(actual.size()) +
                       " (expected " + std::to_string(expected.size()) + " units):";
    const auto show = [&](std::u16string_view units) {
        std::string hex;
        for (std::size_t i = at; i < std::min(units.size(), at + 8); ++i) {
            char digits[8];
            std::snprintf(digits, sizeof digits, " %04X", static_cast<unsigned>(units[i]));
            hex += digits;
        }
        return hex;
    };
    return text + "\n  actual  " + show(actual) + "\n  expected" + show(expected);
}

// The expected text when a region is not in the (possibly cut) document.
std::u16string Sections(const SampleDocument& document, bool textBoxes, bool table, bool text) {
    std::u16string sections;
    if (textBoxes) sections += document.textBoxSection;
    if (table) sections += document.tableSection;
    if (text) sections += document.textSection;
    return sections;
}

struct SampleCase {
    std::uint64_t seed;
    std::size_t size;
};

class IntactSample : public testing::TestWithParam<SampleCase> {};

TEST_P(IntactSample, FormatModeGivesExactlyTheTextPutIn) {
    const SampleDocument document = MakeSampleDocument(GetParam().seed, GetParam().size);
    ASSERT_TRUE(document.textBoxRegion && document.tableRegion);
    const std::u16string expected = document.ExpectedFormatOutput();
    EXPECT_EQ(Difference(RunFormat(document.bytes), expected), "");
}

// Only the markers we placed: one start and one end marker per region, and the table's
// end marker is the text region's start marker.
TEST_P(IntactSample, MarkersStandOnlyAtTheRegionBounds) {
    const SampleDocument document = MakeSampleDocument(GetParam().seed, GetParam().size);
    const auto offsetsOf = [&](std::string_view marker) {
        std::vector<std::size_t> offsets;
        const auto bytes =
            std::string_view(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size());
        for (std::size_t at = bytes.find(marker); at != std::string_view::npos; at = bytes.find(marker, at + 1)) {
            offsets.push_back(at);
        }
        return offsets;
    };
    using Offsets = std::vector<std::size_t>;
    EXPECT_EQ(offsetsOf("CFrameTe"), Offsets{document.textBoxRegion->start});
    EXPECT_EQ(offsetsOf("WPS2002\xAE"), Offsets{document.textBoxRegion->end});
    EXPECT_EQ(offsetsOf("CTableEl"), Offsets{document.tableRegion->start});
    EXPECT_EQ(offsetsOf("[WPSText"), Offsets{document.tableRegion->end});
    EXPECT_EQ(document.textRegion.start, document.tableRegion->end);
    EXPECT_EQ(offsetsOf("PageInfo"), Offsets{document.textRegion.end});
}

// Character-range mode reads every unit of the text, in order, among whatever else it
// keeps from the structures. One exception follows from its byte-wise scan: the byte in
// front of a character cell is zero, and a unit whose low byte is E3 (0xE2E3) is then
// also read one byte early, with that zero, as 0xE300; the scan takes that and steps
// past the real unit. (It reads 0xE2E3 itself when a run length of 13 in front of it
// was taken for a paragraph end.) So 0xE2E3 may come out as 0xE300.
TEST_P(IntactSample, CharRangeModeFindsEveryTextUnitInOrder) {
    const std::uint64_t seed = GetParam().seed;
    const SampleContent content = GenerateContent(seed, GetParam().size);
    const SampleDocument document = BuildDocument(content, seed);

    // The text in file order: text boxes, table, body.
    std::u16string text;
    for (const TextBox& box : content.textBoxes) {
        for (const Paragraph& paragraph : box.paragraphs) {
            for (const std::u16string& run : paragraph.runs) text += run;
        }
    }
    for (const TableEntry& entry : content.tableEntries) {
        for (const Paragraph& paragraph : entry.paragraphs) {
            for (const std::u16string& run : paragraph.runs) text += run;
        }
    }
    for (const BodyBlock& block : content.body) {
        for (const BodyRun& run : block.runs) text += run.units;
    }

    const std::u16string found = RunCharRange(document.bytes);
    std::size_t next = 0;  // in `found`
    std::size_t matched = 0;
    for (char16_t unit : text) {
        ASSERT_TRUE((unit >= 0x1A && unit <= 0x7E) || (unit >= 0xE234 && unit <= 0xE34F));
        while (next < found.size() && found[next] != unit && !(unit == 0xE2E3 && found[next] == 0xE300)) {
            ++next;
        }
        if (next == found.size()) break;
        ++next;
        ++matched;
    }
    EXPECT_EQ(matched, text.size()) << "text unit " << matched << " of " << text.size() << " was not found in order";
}

INSTANTIATE_TEST_SUITE_P(Seeds, IntactSample,
                         testing::Values(SampleCase{1, 2048}, SampleCase{2, 16 * 1024}, SampleCase{3, 64 * 1024},
                                         SampleCase{4, 200 * 1000}, SampleCase{5, 1024 * 1024}, SampleCase{6, 5000},
                                         SampleCase{0xFFFFFFFFFFFFFFFFull, 40 * 1024}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             return "seed" + std::to_string(info.param.seed) + "_size" +
                                    std::to_string(info.param.size);
                         });

// Content written by hand, for the shapes that chance may not bring: regions left out,
// an empty body, empty blocks, empty runs and paragraphs, headers without a paragraph mark.
TEST(SampleDocument, HandWrittenContentGivesExactlyTheTextPutIn) {
    const Paragraph mongolian{{u"\uE264\uE2E3\uE34F", u"\uE262", u"WPS 2002\uE234"}};
    const Paragraph empty{{u""}};
    const Paragraph word{{u"\uE300"}};

    SampleContent full;
    full.textBoxes = {TextBox{{mongolian, empty, word}, false}, TextBox{{empty}, true},
                      TextBox{{Paragraph{{u"", u"A", u""}}}, true}};
    full.tableEntries = {TableEntry{true, true, {Paragraph{{u"123"}}}}, TableEntry{true, true, {Paragraph{{u""}}}},
                         TableEntry{false, false, {mongolian, word}},
                         TableEntry{false, true, {empty, Paragraph{{u"x", u"", u"y"}}}}};
    full.body = {BodyBlock{{{u"P", false}, {u"Q", true}, {u"", true}, {u"\uE263", false}}}, BodyBlock{},
                 BodyBlock{{{u"\uE2E3", true}}}, BodyBlock{}, BodyBlock{{{u"end", false}}}};

    SampleContent bodyOnly;
    bodyOnly.body = {BodyBlock{{{u"P", true}, {u"", true}}}};
    SampleContent emptyBody;
    emptyBody.tableEntries = {TableEntry{true, true, {Paragraph{{u"7"}}}}};

    const struct {
        const char* name;
        const SampleContent& content;
        std::size_t sections;
    } cases[] = {{"full", full, 3}, {"body only", bodyOnly, 1}, {"empty body", emptyBody, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleDocument document = BuildDocument(c.content, 9);
        const std::u16string expected = document.ExpectedFormatOutput();
        EXPECT_EQ(Difference(RunFormat(document.bytes), expected), "");
        EXPECT_EQ(std::count(expected.begin(), expected.end(), u'='), 63 * c.sections);
    }
}

TEST(SampleDocument, ContentThatCannotBeReadBackIsRefused) {
    const Paragraph word{{u"A"}};
    const std::vector<SampleContent> refused = {
        SampleContent{{TextBox{{}, true}}, {}, {}},             // no paragraph
        SampleContent{{TextBox{{Paragraph{}}, true}}, {}, {}},  // no run
        SampleContent{{TextBox{{Paragraph{{std::u16string(1, u'\0')}}}, true}}, {}, {}},
        SampleContent{{}, {TableEntry{true, true, {word, word}}}, {}},  // two paragraphs
        SampleContent{{}, {TableEntry{true, true, {Paragraph{{u"A", u"B"}}}}}, {}},
        SampleContent{{}, {TableEntry{false, true, {Paragraph{{u"\u0E00"}}}}}, {}},
        SampleContent{{}, {}, {BodyBlock{{{u"", true}}}}},                  // opens a block
        SampleContent{{}, {}, {BodyBlock{{{u"A", false}, {u"", false}}}}},  // inside a paragraph
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_THROW(BuildDocument(refused[i], 1), std::invalid_argument) << "case " << i;
    }
}

TEST(SampleDocument, SameSeedSameBytesAndSizeNearTheTarget) {
    for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{1024} * 1024}) {
        const SampleDocument first = MakeSampleDocument(21, size);
        EXPECT_EQ(first.bytes, MakeSampleDocument(21, size).bytes);
        EXPECT_NE(first.bytes, MakeSampleDocument(22, size).bytes);
        EXPECT_NEAR(static_cast<double>(first.bytes.size()), static_cast<double>(size),
                    0.1 * static_cast<double>(size));
        EXPECT_GT(first.textSection.size(), size / 5);  // the body text makes up the size
    }
}

// Cut anywhere, a sample holds the regions whose end markers are still whole and
// decodes to exactly their sections; with none left, format mode hands back the bytes.
TEST(DamagedSample, EveryTruncationDecodesToTheRegionsLeft) {
    const SampleDocument document = MakeSampleDocument(7, 1500);
    ASSERT_TRUE(document.textBoxRegion && document.tableRegion);
    for (std::size_t length = 0; length <= document.bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut = Truncated(document.bytes, length);
        ASSERT_EQ(cut.size(), length);
        const bool textBoxes = length >= document.textBoxRegion->end + kMarkerLength;
        const bool table = length >= document.tableRegion->end + kMarkerLength;
        const bool text = length >= document.textRegion.end + kMarkerLength;
        std::u16string expected = Sections(document, textBoxes, table, text);
        if (!textBoxes && !table && !text) {
            expected.assign((length + 1) / 2, u'\0');
            for (std::size_t i = 0; i < length; ++i) {
                expected[i / 2] = static_cast<char16_t>(expected[i / 2] | cut[i] << (i % 2 * 8));
            }
        }
        ASSERT_EQ(Difference(RunFormat(cut), expected), "") << "cut at " << length;
        RunCharRange(cut);
    }
}

TEST(DamagedSample, FlippedAndZeroedSamplesDecodeWithinBounds) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        const SampleDocument document = MakeSampleDocument(seed, 24 * 1024);
        for (const double fraction : {0.0005, 0.01, 0.2, 1.0}) {
            const std::vector<std::uint8_t> flipped = WithFlippedBytes(document.bytes, fraction, seed);
            ASSERT_NE(flipped, document.bytes);
            RunFormat(flipped);
            RunCharRange(flipped);
        }
        for (const std::size_t spans : {1u, 8u, 64u}) {
            const std::vector<std::uint8_t> zeroed =
                WithZeroedSpans(document.bytes, ChooseSpans(document.bytes.size(), spans, 2048, seed));
            ASSERT_NE(zeroed, document.bytes);
            RunFormat(zeroed);
            RunCharRange(zeroed);
        }
    }
}

TEST(Damage, FlipChangesExactlyTheShareAsked) {
    const std::vector<std::uint8_t> bytes = MakeSampleDocument(3, 8000).bytes;
    for (const double fraction : {0.0, 0.001, 0.3, 1.0}) {
        const std::vector<std::uint8_t> flipped = WithFlippedBytes(bytes, fraction, 5);
        ASSERT_EQ(flipped.size(), bytes.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) differing += flipped[i] != bytes[i];
        EXPECT_EQ(differing, static_cast<std::size_t>(std::llround(fraction * static_cast<double>(bytes.size()))));
        EXPECT_EQ(flipped, WithFlippedBytes(bytes, fraction, 5));
    }
    EXPECT_NE(WithFlippedBytes(bytes, 0.01, 5), WithFlippedBytes(bytes, 0.01, 6));
}

TEST(Damage, ZeroedSpansAreZeroAndTheRestIsKept) {
    const std::vector<std::uint8_t> bytes = MakeSampleDocument(4, 8000).bytes;
    const std::vector<Span> spans = ChooseSpans(bytes.size(), 12, 300, 8);
    ASSERT_EQ(spans.size(), 12u);
    const std::vector<std::uint8_t> zeroed = WithZeroedSpans(bytes, spans);
    ASSERT_EQ(zeroed.size(), bytes.size());
    std::vector<bool> inside(bytes.size(), false);
    for (const Span& span : spans) {
        EXPECT_GE(span.length, 1u);
        EXPECT_LE(span.length, 300u);
        EXPECT_LE(span.offset + span.length, bytes.size());
        for (std::size_t i = span.offset; i < span.offset + span.length; ++i) inside[i] = true;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(zeroed[i], inside[i] ? 0 : bytes[i]) << "offset " << i;
    }
}

}  // namespace

namespace {

// Moved spans keep the size and the bytes, in another order; repeated spans and junk
// make the copy longer by exactly what they add, and the copy of a span stands right
// behind it.
TEST(DamagedSample, MovedRepeatedAndInsertedBytes) {
    const SampleDocument document = MakeSampleDocument(5, 8 * 1024);
    const std::vector<std::uint8_t>& bytes = document.bytes;
    const std::vector<Span> spans = ChooseSpans(bytes.size(), 4, 100, 5);

    std::vector<std::uint8_t> moved = WithMovedSpans(bytes, spans, 5);
    EXPECT_NE(moved, bytes);
    EXPECT_EQ(moved, WithMovedSpans(bytes, spans, 5));
    std::vector<std::uint8_t> sortedMoved = moved;
    std::vector<std::uint8_t> sortedBytes = bytes;
    std::sort(sortedMoved.begin(), sortedMoved.end());
    std::sort(sortedBytes.begin(), sortedBytes.end());
    EXPECT_EQ(sortedMoved, sortedBytes);

    const Span one[] = {{100, 40}};
    const std::vector<std::uint8_t> repeated = WithRepeatedSpans(bytes, one);
    ASSERT_EQ(repeated.size(), bytes.size() + 40);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 140, repeated.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), repeated.begin() + 140));

    const std::vector<std::uint8_t> junk = WithInsertedJunk(bytes, 3, 50, 5);
    EXPECT_GT(junk.size(), bytes.size() + 2);
    EXPECT_LE(junk.size(), bytes.size() + 150);
    EXPECT_EQ(junk, WithInsertedJunk(bytes, 3, 50, 5));
    EXPECT_EQ(WithInsertedJunk(bytes, 3, 0, 5), bytes);
}

}  // namespace
