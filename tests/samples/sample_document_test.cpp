// The sample generator against the engine: intact samples must decode to exactly the
// text the generator put in, damaged ones must decode without fault and within bounds.
#include "sample_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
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
    // The checks here are EXPECT and not ASSERT because a fatal gtest assertion returns without a
    // value and cannot stand in a function that returns one. A failed check is therefore recorded
    // and the text is still handed back to the caller.
    const ExtractedDocument document = ExtractDocument(bytes, mode);
    EXPECT_LE(document.units.size(), 2 * bytes.size()) << "length " << bytes.size();
    // With no sections the unit count has to be zero; otherwise the last section has to end
    // exactly at the last unit. Units trailing behind the final section, or a section reaching
    // past the text, both show up here.
    EXPECT_EQ(document.sections.empty() ? 0 : document.sections.back().whole.end,
              static_cast<std::int32_t>(document.units.size()));
    return std::u16string(document.units);
}

std::u16string RunFormat(std::span<const std::uint8_t> bytes) { return Run(ExtractionMode::Format, bytes); }
std::u16string RunCharRange(std::span<const std::uint8_t> bytes) { return Run(ExtractionMode::CharRange, bytes); }

// Where two texts part, for a readable failure instead of two huge strings.
std::string Difference(std::u16string_view actual, std::u16string_view expected) {
    // The four-iterator form stops at the shorter text's end, so one text being a prefix of the
    // other is still a difference. For "AB" against "ABC" the first iterator is at its end and the
    // second is not, and the report names unit 2. The empty string comes back only when both
    // iterators reach their ends, which is what the callers compare with.
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (parted.first == actual.end() && parted.second == expected.end()) return "";
    const auto at = static_cast<std::size_t>(parted.first - actual.begin());
    std::string text = "first difference at unit " + std::to_string(at) + " of " + std::to_string(actual.size()) +
                       " (expected " + std::to_string(expected.size()) + " units):";
    const auto show = [&](std::u16string_view units) {
        std::string hex;
        // Shows up to eight units from the difference on. A text that ends earlier shows fewer,
        // and one that ends right at the difference shows none, which is how a cut-off text looks
        // in the report.
        for (std::size_t i = at; i < std::min(units.size(), at + 8); ++i) {
            // A space, four hex digits and the terminating zero take six bytes. A 16-bit unit
            // cannot need more than four digits, so eight bytes suffice.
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
    // The order of the three appends matters: the result is compared unit by unit with what format
    // mode gives, which has text boxes first, then the table, then the body text.
    std::u16string sections;
    if (textBoxes) sections += document.textBoxSection;
    if (table) sections += document.tableSection;
    if (text) sections += document.textSection;
    return sections;
}

// Input for one run of the parameterized tests. The size is a target for the generator and not an
// exact length, so the tests take the real length from the document's bytes.
struct SampleCase {
    std::uint64_t seed;
    std::size_t size;
};

class IntactSample : public testing::TestWithParam<SampleCase> {};

TEST_P(IntactSample, FormatModeGivesExactlyTheTextPutIn) {
    const SampleDocument document = MakeSampleDocument(GetParam().seed, GetParam().size);
    ASSERT_TRUE(document.textBoxRegion && document.tableRegion);
    const std::u16string expected = document.ExpectedFormatOutput();
    // Comparing the difference with an empty string keeps a failure to a few lines; comparing the
    // texts directly would print both in full, up to a megabyte sample's worth.
    EXPECT_EQ(Difference(RunFormat(document.bytes), expected), "");
}

// Only the markers we placed: one start and one end marker per region, and the table's
// end marker is the text region's start marker.
TEST_P(IntactSample, MarkersStandOnlyAtTheRegionBounds) {
    const SampleDocument document = MakeSampleDocument(GetParam().seed, GetParam().size);
    // Collects each offset at which the marker stands. The search goes on one byte behind the last
    // hit, so overlapping hits would be found too. Comparing the whole list with a one-element
    // list checks the place of the marker and that it stands nowhere else, for instance by chance
    // within the text.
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
    // The braces make a list holding one offset. With parentheses the same number would be taken
    // as a length and give that many zeros.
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
    // Content and document are made in two steps here, since the test needs the runs as they were
    // before they were laid out in the file. The same seed goes into both steps.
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
    // Matches the text as a subsequence of the output. `next` moves forward only, so each text
    // unit has to be found behind the one before it, and whatever lies between is skipped. For the
    // text "AB" and the output "xAyB", `next` ends at 4 and `matched` at 2.
    std::size_t next = 0;  // in `found`
    std::size_t matched = 0;
    for (char16_t unit : text) {
        // Checks the generator before the engine is blamed: a text unit outside these two ranges
        // stops the test here, with this condition in the message, and does not turn up later as a
        // unit that was not found.
        ASSERT_TRUE((unit >= 0x1A && unit <= 0x7E) || (unit >= 0xE234 && unit <= 0xE34F));
        while (next < found.size() && found[next] != unit && !(unit == 0xE2E3 && found[next] == 0xE300)) {
            ++next;
        }
        // Leaving the loop at the first unit without a match keeps `matched` equal to that unit's
        // index, which the message below reports.
        if (next == found.size()) break;
        ++next;
        ++matched;
    }
    EXPECT_EQ(matched, text.size()) << "text unit " << matched << " of " << text.size() << " was not found in order";
}

// The targets run from 2 KiB to 1 MiB, most with a seed of their own small number, and the last
// one takes the largest 64-bit seed, so that seed arithmetic at the upper end is exercised as
// well.
INSTANTIATE_TEST_SUITE_P(Seeds, IntactSample,
                         testing::Values(SampleCase{1, 2048}, SampleCase{2, 16 * 1024}, SampleCase{3, 64 * 1024},
                                         SampleCase{4, 200 * 1000}, SampleCase{5, 1024 * 1024}, SampleCase{6, 5000},
                                         SampleCase{0xFFFFFFFFFFFFFFFFull, 40 * 1024}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             // Test names in gtest may hold only letters, digits and underscores
                             // and must differ within the suite. The first case becomes
                             // "seed1_size2048".
                             return "seed" + std::to_string(info.param.seed) + "_size" +
                                    std::to_string(info.param.size);
                         });

// Content written by hand, for the shapes that chance may not bring: regions left out,
// an empty body, empty blocks, empty runs and paragraphs, headers without a paragraph mark.
TEST(SampleDocument, HandWrittenContentGivesExactlyTheTextPutIn) {
    // `empty` has one run without units, which is accepted. That differs from a paragraph with no
    // run at all, which the refusal test below expects to be turned down.
    const Paragraph mongolian{{u"\uE264\uE2E3\uE34F", u"\uE262", u"WPS 2002\uE234"}};
    const Paragraph empty{{u""}};
    const Paragraph word{{u"\uE300"}};

    SampleContent full;
    full.textBoxes = {TextBox{{mongolian, empty, word}, false}, TextBox{{empty}, true},
                      TextBox{{Paragraph{{u"", u"A", u""}}}, true}};
    // Entries whose first flag is true carry a single paragraph with a single run here, and that
    // run may be empty. Two paragraphs or two runs under the same flags are among the refused
    // contents below, so keep to this shape when adding entries.
    full.tableEntries = {TableEntry{true, true, {Paragraph{{u"123"}}}}, TableEntry{true, true, {Paragraph{{u""}}}},
                         TableEntry{false, false, {mongolian, word}},
                         TableEntry{false, true, {empty, Paragraph{{u"x", u"", u"y"}}}}};
    // The empty run stands behind a run whose flag is true. An empty run that opens a block, or
    // that follows a run whose flag is false, is refused, as the next test shows. Blocks without
    // any run are allowed between others.
    full.body = {BodyBlock{{{u"P", false}, {u"Q", true}, {u"", true}, {u"\uE263", false}}}, BodyBlock{},
                 BodyBlock{{{u"\uE2E3", true}}}, BodyBlock{}, BodyBlock{{{u"end", false}}}};

    SampleContent bodyOnly;
    bodyOnly.body = {BodyBlock{{{u"P", true}, {u"", true}}}};
    SampleContent emptyBody;
    emptyBody.tableEntries = {TableEntry{true, true, {Paragraph{{u"7"}}}}};

    // The contents are held by reference and live in this function, so they outlast the table of
    // cases. `sections` is the number of sections the output should have; the empty body still
    // counts as one, which makes two together with its table.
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
        // Each section brings 63 equals signs and none of the texts above has one, so counting
        // them counts sections: 189 for the full content, 63 for the body alone, 126 for a table
        // with an empty body. This catches a section that is missing from, or extra in, the
        // expected text itself, which the comparison above could not.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), u'='), 63 * c.sections);
    }
}

TEST(SampleDocument, ContentThatCannotBeReadBackIsRefused) {
    const Paragraph word{{u"A"}};
    // The zero unit is built with a count and a character because a literal holding just a zero
    // would be read as an empty string, and an empty run is a different case. A failure names its
    // case by the position in this list, counted from 0.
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
    // Two sizes show that the tolerance scales: 10 percent allows about 6554 bytes either way at
    // 64 KiB. The same seed has to repeat the bytes exactly, since other tests build a document
    // twice and compare.
    for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{1024} * 1024}) {
        const SampleDocument first = MakeSampleDocument(21, size);
        EXPECT_EQ(first.bytes, MakeSampleDocument(21, size).bytes);
        EXPECT_NE(first.bytes, MakeSampleDocument(22, size).bytes);
        EXPECT_NEAR(static_cast<double>(first.bytes.size()), static_cast<double>(size),
                    0.1 * static_cast<double>(size));
        // A text cell takes four bytes, so a fifth of the size in units stands for roughly four
        // fifths of the file. At 64 KiB the bound is 13107 units, or about 52 KB of cells.
        EXPECT_GT(first.textSection.size(), size / 5);  // the body text makes up the size
    }
}

// Cut anywhere, a sample holds the regions whose end markers are still whole and
// decodes to exactly their sections; with none left, format mode hands back the bytes.
TEST(DamagedSample, EveryTruncationDecodesToTheRegionsLeft) {
    // The sample is kept small because the loop below decodes it twice for each possible length,
    // so the work grows with the square of the size.
    const SampleDocument document = MakeSampleDocument(7, 1500);
    ASSERT_TRUE(document.textBoxRegion && document.tableRegion);
    // Both ends are included: length 0 is the empty file, and the full length is the uncut
    // document with all three sections.
    for (std::size_t length = 0; length <= document.bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut = Truncated(document.bytes, length);
        ASSERT_EQ(cut.size(), length);
        // A region's end is the offset of its end marker's first byte, so the region counts once
        // that offset plus the marker's length fits into the cut. One byte less and its section
        // must be gone from the output.
        const bool textBoxes = length >= document.textBoxRegion->end + kMarkerLength;
        const bool table = length >= document.tableRegion->end + kMarkerLength;
        const bool text = length >= document.textRegion.end + kMarkerLength;
        std::u16string expected = Sections(document, textBoxes, table, text);
        if (!textBoxes && !table && !text) {
            // With no region left the bytes themselves come back, two to a unit with the low byte
            // first. The length is rounded up, so an odd last byte becomes a unit with a zero high
            // byte: 41 42 43 gives 0x4241 and 0x0043.
            expected.assign((length + 1) / 2, u'\0');
            for (std::size_t i = 0; i < length; ++i) {
                expected[i / 2] = static_cast<char16_t>(expected[i / 2] | cut[i] << (i % 2 * 8));
            }
        }
        ASSERT_EQ(Difference(RunFormat(cut), expected), "") << "cut at " << length;
        // The text is dropped on purpose; the call is made for the size and section checks inside
        // Run.
        RunCharRange(cut);
    }
}

TEST(DamagedSample, FlippedAndZeroedSamplesDecodeWithinBounds) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        const SampleDocument document = MakeSampleDocument(seed, 24 * 1024);
        // Even the smallest share changes something: 0.0005 of 24 KiB is about 12 bytes. A share
        // of 1.0 flips the whole file, markers included.
        for (const double fraction : {0.0005, 0.01, 0.2, 1.0}) {
            const std::vector<std::uint8_t> flipped = WithFlippedBytes(document.bytes, fraction, seed);
            // Makes sure the damage took place; otherwise the two calls below would just decode
            // the intact sample again. No text is expected of a damaged sample, so what is checked
            // is Run's bounds and that the decoding returns.
            ASSERT_NE(flipped, document.bytes);
            RunFormat(flipped);
            RunCharRange(flipped);
        }
        // From one zeroed span up to 64 of at most 2048 bytes each, which together may reach well
        // over the size of the sample.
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
        // The exact count means that the chosen positions are distinct and that each chosen byte
        // really gets another value. For 8000 bytes a share of 0.001 is 8 differing bytes; a share
        // of 0 leaves the copy equal and 1 leaves no byte as it was.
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
    // Marks the covered offsets before comparing, so spans that overlap or touch need no special
    // handling: an offset is either inside some span and must be zero, or outside all of them and
    // must be unchanged.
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
    // Sorting both and comparing shows that the same byte values occur equally often, so nothing
    // was lost, added or altered by the move. The check for inequality above shows that the order
    // did change.
    std::vector<std::uint8_t> sortedMoved = moved;
    std::vector<std::uint8_t> sortedBytes = bytes;
    std::sort(sortedMoved.begin(), sortedMoved.end());
    std::sort(sortedBytes.begin(), sortedBytes.end());
    EXPECT_EQ(sortedMoved, sortedBytes);

    // The span covers offsets 100 to 139. The copy therefore agrees with the source up to 140, and
    // from 140 on it continues with the source from 100 again, which covers both the repeated 40
    // bytes and the rest shifted by 40.
    const Span one[] = {{100, 40}};
    const std::vector<std::uint8_t> repeated = WithRepeatedSpans(bytes, one);
    ASSERT_EQ(repeated.size(), bytes.size() + 40);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 140, repeated.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), repeated.begin() + 140));

    const std::vector<std::uint8_t> junk = WithInsertedJunk(bytes, 3, 50, 5);
    // Three insertions of 1 to 50 bytes each add between 3 and 150 bytes. A maximum of 0 has to
    // leave the bytes as they are.
    EXPECT_GT(junk.size(), bytes.size() + 2);
    EXPECT_LE(junk.size(), bytes.size() + 150);
    EXPECT_EQ(junk, WithInsertedJunk(bytes, 3, 50, 5));
    EXPECT_EQ(WithInsertedJunk(bytes, 3, 0, 5), bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Damage that tracks where each byte went

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every byte with an origin is an unchanged copy of the source byte it names.
void ExpectOriginsHold(const TrackedBytes& damaged, std::span<const std::uint8_t> source, const std::string& what) {
    // The two lists run in parallel, so their sizes are compared before the loop indexes both. A
    // fatal failure here leaves this helper but not the test that called it. When bytes come from
    // several files, callers pass those files joined, with each file's origins starting at its
    // place in the joined bytes.
    ASSERT_EQ(damaged.origin.size(), damaged.bytes.size()) << what;
    for (std::size_t i = 0; i < damaged.bytes.size(); ++i) {
        const std::uint32_t origin = damaged.origin[i];
        if (origin == kNoOrigin) continue;
        ASSERT_LT(origin, source.size()) << what << ", byte " << i;
        ASSERT_EQ(damaged.bytes[i], source[origin]) << what << ", byte " << i;
    }
}

std::size_t CountOrigins(const TrackedBytes& damaged) {
    return static_cast<std::size_t>(
        std::count_if(damaged.origin.begin(), damaged.origin.end(), [](std::uint32_t o) { return o != kNoOrigin; }));
}

// The cells of a document are listed where they stand and make exactly its text: the
// expected output without its banners, headings and paragraph ends.
TEST(TrackedDamage, TextCellsStandWhereListedAndMakeTheText) {
    for (const std::uint64_t seed : {1u, 9u}) {
        const SampleContent content = GenerateContent(seed, 20000);
        std::vector<TextCell> cells;
        const SampleDocument document = BuildDocument(content, seed, cells);
        // Asking for the list of cells must not change the document that is built.
        EXPECT_EQ(document.bytes, BuildDocument(content, seed).bytes);
        std::u16string units;
        for (const TextCell& cell : cells) {
            // The bound is checked first because the comparison below reads four bytes from the
            // offset. A cell is the unit's low byte, its high byte and two zero bytes: 0xE264
            // stands as 64 E2 00 00.
            ASSERT_LE(cell.offset + 4u, document.bytes.size());
            const Bytes expected = {static_cast<std::uint8_t>(cell.unit), static_cast<std::uint8_t>(cell.unit >> 8), 0,
                                    0};
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), document.bytes.begin() + cell.offset));
            units.push_back(cell.unit);
        }
        std::u16string text = document.ExpectedFormatOutput();
        // Banners and headings are taken out before the line ends, while they still read as their
        // constants do. If one were missing, find would give npos and erase would throw, which
        // fails the test. Erasing the line ends afterwards costs no text, since text units start
        // at 0x1A.
        for (const std::u16string_view heading : {kTextBoxHeading, kTableHeading, kTextHeading}) {
            const std::u16string start = std::u16string(kSectionBanner) + std::u16string(heading);
            text.erase(text.find(start), start.size());
        }
        std::erase(text, u'\r');
        std::erase(text, u'\n');
        EXPECT_EQ(units, text);
    }
}

// The tracked forms of the older damage give exactly the plain forms' bytes, and their
// origins hold.
TEST(TrackedDamage, OlderKindsGiveTheSameBytesAndTrueOrigins) {
    for (const std::uint64_t seed : {2u, 3u}) {
        const Bytes source = MakeSampleDocument(seed, 12000).bytes;
        const TrackedBytes tracked = Track(source);
        const std::vector<Span> spans = ChooseSpans(source.size(), 6, 400, seed);
        // Each pair calls the same function twice, once with plain bytes and once with tracked
        // ones. The two counts at the end pick the flipped pair and the junk pair by index, 1 and
        // 5, so a new pair belongs at the end of the list.
        const std::pair<Bytes, TrackedBytes> cases[] = {
            {Truncated(source, 7000), Truncated(tracked, 7000)},
            {WithFlippedBytes(source, 0.02, seed), WithFlippedBytes(tracked, 0.02, seed)},
            {WithZeroedSpans(source, spans), WithZeroedSpans(tracked, spans)},
            {WithMovedSpans(source, spans, seed), WithMovedSpans(tracked, spans, seed)},
            {WithRepeatedSpans(source, spans), WithRepeatedSpans(tracked, spans)},
            {WithInsertedJunk(source, 5, 300, seed), WithInsertedJunk(tracked, 5, 300, seed)},
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(cases[i].second.bytes, cases[i].first) << "kind " << i;
            ExpectOriginsHold(cases[i].second, source, "kind " + std::to_string(i));
        }
        // Flipped bytes and junk are no copies: what differs has no origin.
        EXPECT_EQ(CountOrigins(cases[1].second), source.size() - std::llround(0.02 * source.size()));
        // Inserted junk pushes the source bytes apart but drops none, so the number of origins is
        // the source's full length although the copy is longer.
        EXPECT_EQ(CountOrigins(cases[5].second), source.size());
    }
}

// `apply` takes its input by value, so each call damages its own copy and the functions behind it
// can move that copy on.
struct NewKind {
    const char* name;
    std::function<TrackedBytes(TrackedBytes, std::uint64_t)> apply;
};

const std::vector<NewKind>& NewKinds() {
    // Both statics are built once, on the first call, and live to the end of the program, so the
    // returned reference stays valid. The lambdas can use `foreign` without capturing it because
    // it is static. Its cluster are untracked for the cross-link, while for the interleaving their
    // origins start at 1 << 24, far above any offset in the source.
    static const Bytes foreign = MakeSampleDocument(77, 30000).bytes;
    static const std::vector<NewKind> kinds = {
        {"lost", [](TrackedBytes b, std::uint64_t s) { return WithLostClusters(std::move(b), 2, s); }},
        {"crosslink", [](TrackedBytes b,
                         std::uint64_t s) { return WithCrossLinkedClusters(std::move(b), Untracked(foreign), 2, s); }},
        {"sectors",
         [](TrackedBytes b, std::uint64_t s) { return WithFilledSectors(std::move(b), 8, std::nullopt, s); }},
        {"chkdsk", [](TrackedBytes b, std::uint64_t s) { return ChkdskRun(std::move(b), 1 + s % 3, s); }},
        {"interleave", [](TrackedBytes b,
                          std::uint64_t s) { return InterleavedClusters(std::move(b), Track(foreign, 1u << 24), s); }},
        {"lf-crlf", [](TrackedBytes b,
                       std::uint64_t) { return WithLineEndsConverted(std::move(b), LineEndConversion::LfToCrLf); }},
        {"cr-crlf", [](TrackedBytes b,
                       std::uint64_t) { return WithLineEndsConverted(std::move(b), LineEndConversion::CrToCrLf); }},
        {"utf8", [](TrackedBytes b, std::uint64_t) { return ReEncoded(std::move(b), ReEncoding::Windows1252ToUtf8); }},
        {"gbk-utf8", [](TrackedBytes b, std::uint64_t) { return ReEncoded(std::move(b), ReEncoding::GbkToUtf8); }},
        {"7bit", [](TrackedBytes b, std::uint64_t) { return SevenBit(std::move(b)); }},
    };
    return kinds;
}

// Every new kind: origins that hold, the same bytes without tracking, the same bytes
// for the same seed, and other bytes for another where the seed chooses.
TEST(TrackedDamage, NewKindsAreDeterministicAndTheirOriginsHold) {
    const Bytes source = MakeSampleDocument(4, 30000).bytes;
    for (const NewKind& kind : NewKinds()) {
        const TrackedBytes damaged = kind.apply(Track(source), 11);
        // Interleaving is left out because the second file's origins start at 1 << 24 and would
        // fail the range check against this source alone. Its origins are checked in a test of its
        // own, against both files joined.
        if (std::string_view(kind.name) != "interleave") ExpectOriginsHold(damaged, source, kind.name);
        EXPECT_NE(damaged.bytes, source) << kind.name;
        // Tracking must not influence the damage: without origins the bytes are the same, and the
        // list of origins stays empty instead of being filled in.
        EXPECT_EQ(kind.apply(Untracked(source), 11).bytes, damaged.bytes) << kind.name;
        EXPECT_TRUE(kind.apply(Untracked(source), 11).origin.empty()) << kind.name;
        EXPECT_EQ(kind.apply(Track(source), 11).origin, damaged.origin) << kind.name;
        const std::string_view name = kind.name;
        // Just these names are compared across seeds. The line-end, re-encoding and 7-bit kinds
        // ignore the seed, so another one would give equal bytes.
        if (name == "lost" || name == "crosslink" || name == "sectors" || name == "interleave") {
            EXPECT_NE(kind.apply(Track(source), 12).bytes, damaged.bytes) << kind.name;
        }
    }
}

TEST(TrackedDamage, LostClustersAreCutOutWholeAndNeverTheFirst) {
    const Bytes source = MakeSampleDocument(5, 40000).bytes;  // 10 clusters, the last partial
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        const TrackedBytes lost = WithLostClusters(Track(source), 3, seed);
        std::vector<std::size_t> kept;
        // Since whole clusters are cut out, what is left still lies on cluster bounds and can be
        // walked in cluster steps. Each step must begin at a cluster start of the source and run
        // on without a gap; the shorter length covers the partial last cluster.
        for (std::size_t at = 0; at < lost.bytes.size(); at += kClusterSize) {
            ASSERT_EQ(lost.origin[at] % kClusterSize, 0u);
            kept.push_back(lost.origin[at] / kClusterSize);
            const std::size_t length = std::min(kClusterSize, lost.bytes.size() - at);
            for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(lost.origin[at + i], lost.origin[at] + i);
        }
        // Ten clusters less three leaves seven. Cluster 0 at the front shows that the first was
        // spared, and the ascending order shows that the rest closed up without being rearranged.
        ASSERT_EQ(kept.size(), 10u - 3u);
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    }
    // A one-cluster file has no cluster to lose.
    EXPECT_EQ(WithLostClusters(Track(Truncated(source, 4096)), 3, 1).bytes, Truncated(source, 4096));
}

TEST(TrackedDamage, CrossLinkedClustersHoldAnotherFilesCluster) {
    const Bytes source = MakeSampleDocument(6, 40000).bytes;
    const Bytes foreign = MakeSampleDocument(60, 40000).bytes;
    // The other file's origins start where the source ends, so one number tells which file a byte
    // came from and also indexes the two files joined in `both`.
    const std::uint32_t base = static_cast<std::uint32_t>(source.size());
    const TrackedBytes linked = WithCrossLinkedClusters(Track(source), Track(foreign, base), 2, 3);
    Bytes both = source;
    both.insert(both.end(), foreign.begin(), foreign.end());
    ExpectOriginsHold(linked, both, "cross-linked");
    EXPECT_EQ(WithCrossLinkedClusters(Track(source), Untracked(foreign), 2, 3).bytes, linked.bytes);
    ASSERT_EQ(linked.bytes.size(), source.size());
    std::size_t replaced = 0;
    for (std::size_t at = 0; at < source.size(); at += kClusterSize) {
        const std::size_t length = std::min(kClusterSize, source.size() - at);
        const auto begin = linked.bytes.begin() + static_cast<std::ptrdiff_t>(at);
        // An origin equal to its own offset means the cluster was left in place, so it has to
        // match the source. Any other value marks a replaced cluster, which is looked up in the
        // other file below.
        if (linked.origin[at] == at) {
            EXPECT_TRUE(std::equal(begin, begin + static_cast<std::ptrdiff_t>(length), source.begin() + at));
            continue;
        }
        EXPECT_NE(at, 0u);
        ++replaced;
        bool found = false;
        for (std::size_t from = 0; from < foreign.size() && !found; from += kClusterSize) {
            // The other file's last cluster may be partial, so no more is compared than that file
            // holds there. What fills the remainder is not checked here.
            const std::size_t taken = std::min(length, foreign.size() - from);
            found = std::equal(begin, begin + static_cast<std::ptrdiff_t>(taken), foreign.begin() + from);
        }
        EXPECT_TRUE(found) << "cluster at " << at;
        EXPECT_GE(linked.origin[at], base);  // the other file's bytes, where they came from
        // A borrowed cluster's origin is the base plus a whole number of clusters, so both leave
        // the same remainder. With a base of 40000 and clusters of 4096 that remainder is 3136.
        EXPECT_EQ(linked.origin[at] % kClusterSize, base % kClusterSize);
    }
    EXPECT_EQ(replaced, 2u);
}

TEST(TrackedDamage, FilledSectorsHoldOneFillEachAndTheRestIsKept) {
    const Bytes source = MakeSampleDocument(7, 40000).bytes;
    std::vector<std::uint8_t> fillsSeen;
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        const TrackedBytes filled = WithFilledSectors(Track(source), 10, std::nullopt, seed);
        ASSERT_EQ(filled.bytes.size(), source.size());
        std::size_t sectors = 0;
        for (std::size_t at = 0; at < source.size(); at += kSectorSize) {
            const std::size_t end = std::min(at + kSectorSize, source.size());
            // The first byte's origin decides for the whole sector: either each byte in it is
            // still in place, or the sector holds one fill value throughout.
            if (filled.origin[at] != kNoOrigin) {
                for (std::size_t i = at; i < end; ++i) ASSERT_EQ(filled.origin[i], i);
                continue;
            }
            ++sectors;
            const std::uint8_t fill = filled.bytes[at];
            EXPECT_TRUE(fill == 0x00 || fill == 0xF6 || fill == 0xE5);
            fillsSeen.push_back(fill);
            for (std::size_t i = at; i < end; ++i) ASSERT_EQ(filled.bytes[i], fill);
        }
        EXPECT_EQ(sectors, 10u);
    }
    // Without a given fill the value is chosen sector by sector, and over the 30 sectors of the
    // three seeds each of the three values has to turn up.
    for (const std::uint8_t fill : {0x00, 0xF6, 0xE5}) {
        EXPECT_NE(std::count(fillsSeen.begin(), fillsSeen.end(), fill), 0) << int{fill};
    }
    const TrackedBytes f6 = WithFilledSectors(Track(source), 4, std::uint8_t{0xF6}, 1);
    // Four sectors of 512 bytes give at least 2048 bytes of the requested fill. The bound is not
    // exact because the source may hold that value too.
    EXPECT_GE(std::count(f6.bytes.begin(), f6.bytes.end(), 0xF6), 4 * 512);
}

TEST(TrackedDamage, ChkdskRunIsTheWholeClustersFromOneOnWithoutTheHeader) {
    const Bytes source = MakeSampleDocument(8, 40000).bytes;  // 10 clusters, the last partial
    for (const std::size_t first : {0u, 1u, 4u, 9u}) {
        const TrackedBytes run = ChkdskRun(Track(source), first, 5);
        // Asking for cluster 0 gives the same run as asking for cluster 1, since the cluster with
        // the header is left out. Starting at 4 the run begins at 16384 and is 40960 - 16384 =
        // 24576 bytes long, the last cluster being filled up to full size.
        const std::size_t from = std::max<std::size_t>(first, 1) * kClusterSize;
        ASSERT_EQ(run.bytes.size(), 10 * kClusterSize - from) << first;
        EXPECT_TRUE(std::equal(source.begin() + from, source.end(), run.bytes.begin()));
        for (std::size_t i = 0; i < source.size() - from; ++i) ASSERT_EQ(run.origin[i], from + i);
        EXPECT_EQ(CountOrigins(run), source.size() - from);  // the slack is no copy
    }
    // The source has clusters 0 to 9, so a start at 10 lies behind the end and gives nothing.
    EXPECT_TRUE(ChkdskRun(Track(source), 10, 5).bytes.empty());
}

TEST(TrackedDamage, InterleavedClustersKeepEachFilesOrderInRunsOfOneToThree) {
    const Bytes first = MakeSampleDocument(9, 40000).bytes;
    const Bytes second = MakeSampleDocument(10, 25000).bytes;
    const std::uint32_t base = static_cast<std::uint32_t>(first.size());
    const TrackedBytes file = InterleavedClusters(Track(first), Track(second, base), 4);
    // Rounds up to whole clusters, as each file's last one is filled up: 40000 bytes take 10
    // clusters and 25000 take 7, so the result is 17 clusters long.
    const std::size_t clusters[] = {(first.size() + kClusterSize - 1) / kClusterSize,
                                    (second.size() + kClusterSize - 1) / kClusterSize};
    ASSERT_EQ(file.bytes.size(), (clusters[0] + clusters[1]) * kClusterSize);
    std::size_t next[2] = {0, 0};
    int previous = -1;
    std::size_t run = 0;
    std::size_t longest = 0;
    std::size_t turns = 0;
    for (std::size_t at = 0; at < file.bytes.size(); at += kClusterSize) {
        // The first byte of a cluster is file data even in a partial last cluster, so its origin
        // can be relied on to name the file. The increment below then requires each file's
        // clusters to come in their own order with none left out.
        const int which = file.origin[at] >= base ? 1 : 0;
        const std::size_t cluster = (file.origin[at] - (which ? base : 0)) / kClusterSize;
        EXPECT_EQ(cluster, next[which]++) << "at " << at;
        turns += which != previous;
        run = which == previous ? run + 1 : 1;
        // Run lengths count only while both files still have clusters to come. Once one is used
        // up, the rest of the other follows in a single run that may be longer than three.
        if (next[0] < clusters[0] && next[1] < clusters[1]) longest = std::max(longest, run);
        previous = which;
    }
    EXPECT_EQ(next[0], clusters[0]);
    EXPECT_EQ(next[1], clusters[1]);
    EXPECT_LE(longest, 3u);
    // A lower bound on the changes between files, so that writing one file behind the other would
    // fail. With 7 clusters in the second file it is 14 / 3, which is 4.
    EXPECT_GE(turns, 2 * clusters[1] / 3);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    ExpectOriginsHold(file, both, "interleave");
}

// Undoing the conversion gives the source back; the converted copy has no 0A without a
// 0D in front (LF to CR LF) or no 0D without a 0A behind (CR to CR LF).
TEST(TrackedDamage, LineEndConversionsAreUndoneExactly) {
    const Bytes source = MakeSampleDocument(11, 30000).bytes;
    const Bytes crlf = WithLineEndsConverted(Track(source), LineEndConversion::LfToCrLf).bytes;
    const Bytes crcrlf = WithLineEndsConverted(Track(source), LineEndConversion::CrToCrLf).bytes;
    const auto count = [](const Bytes& bytes, std::uint8_t value) {
        return std::count(bytes.begin(), bytes.end(), value);
    };
    // A source without any 0A would pass the checks below without testing anything.
    ASSERT_GT(count(source, 0x0A), 0);
    EXPECT_EQ(crlf.size(), source.size() + count(source, 0x0A));
    Bytes undone;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == 0x0A) {
            ASSERT_TRUE(i > 0 && crlf[i - 1] == 0x0D) << i;
            // Each 0A got a 0D of its own, even one that already had a 0D in front, so the byte
            // just pushed is the added one and is overwritten. The source 0D 0A becomes 0D 0D 0A
            // and comes back as 0D 0A.
            undone.back() = 0x0A;  // the 0D in front was added
        } else {
            undone.push_back(crlf[i]);
        }
    }
    EXPECT_EQ(undone, source);

    // Every 0D now has a 0A behind; with each 0A behind a 0D taken out, the copy and the
    // source are the same bytes; the copy grew by the lone 0D bytes of the source.
    const auto withoutLineFeedsBehindCr = [](const Bytes& bytes) {
        Bytes kept;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!(bytes[i] == 0x0A && i > 0 && bytes[i - 1] == 0x0D)) kept.push_back(bytes[i]);
        }
        return kept;
    };
    std::size_t lone = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // A 0D as the very last byte counts as lone too. That test comes first, so the byte behind
        // it is not read when there is none.
        lone += source[i] == 0x0D && (i + 1 == source.size() || source[i + 1] != 0x0A);
    }
    EXPECT_GT(lone, 0u);
    for (std::size_t i = 0; i < crcrlf.size(); ++i) {
        if (crcrlf[i] == 0x0D) {
            ASSERT_TRUE(i + 1 < crcrlf.size() && crcrlf[i + 1] == 0x0A) << i;
        }
    }
    EXPECT_EQ(withoutLineFeedsBehindCr(crcrlf), withoutLineFeedsBehindCr(source));
    EXPECT_EQ(crcrlf.size(), source.size() + lone);
}

// The code points of UTF-8 text; nothing when it is not well formed.
std::optional<std::u32string> DecodeUtf8(std::span<const std::uint8_t> bytes) {
    std::u32string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t lead = bytes[i];
        // Leads C0 and C1 could only begin overlong forms and are turned down, as are stray
        // continuation bytes. Leads from F0 on are turned down too, so this helper does not read
        // code points above FFFF.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                 : 0;
        if (length == 0 || i + length > bytes.size()) return std::nullopt;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82 AC
        // starts with 2, becomes 0x82 and ends as 0x20AC.
        char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (bytes[i + k] & 0x3F);
        }
        // Three-byte forms of values below 0x800 are overlong, and D800 to DFFF are surrogates;
        // neither is well-formed UTF-8.
        if ((length == 3 && c < 0x800) || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
        text.push_back(c);
        i += length;
    }
    return text;
}

TEST(TrackedDamage, ReEncodedFilesAreUtf8AndKeepOnlyTheirAscii) {
    const Bytes source = MakeSampleDocument(12, 20000).bytes;
    {
        const TrackedBytes utf8 = ReEncoded(Track(source), ReEncoding::Windows1252ToUtf8);
        const std::optional<std::u32string> text = DecodeUtf8(utf8.bytes);
        ASSERT_TRUE(text);
        // Each source byte becomes one code point, and a byte order mark stands in front of them,
        // hence the shift by one in the comparison below.
        ASSERT_EQ(text->size(), source.size() + 1);
        EXPECT_EQ((*text)[0], U'\uFEFF');
        for (std::size_t i = 0; i < source.size(); ++i) {
            const std::uint8_t b = source[i];
            // Outside 80 to 9F, Windows-1252 gives a byte the code point of the same number.
            // Within that range it mostly does not, so five bytes are checked by hand further
            // down; among them 81, which has no character there, is expected as 0081.
            if (b < 0x80 || b >= 0xA0) {
                ASSERT_EQ((*text)[i + 1], char32_t{b}) << i;
            }
        }
        const Bytes high = {0x80, 0x81, 0x8A, 0x9F, 0xAE};
        EXPECT_EQ(DecodeUtf8(ReEncoded(Track(high), ReEncoding::Windows1252ToUtf8).bytes),
                  std::u32string(U"\uFEFF\u20AC\u0081\u0160\u0178\u00AE"));
        // Bytes from 80 on turn into sequences of two or three bytes, so just the ASCII bytes
        // remain copies of the source.
        EXPECT_EQ(CountOrigins(utf8), static_cast<std::size_t>(std::count_if(source.begin(), source.end(),
                                                                             [](std::uint8_t b) { return b < 0x80; })));
    }
    {
        const TrackedBytes gbk = ReEncoded(Track(source), ReEncoding::GbkToUtf8);
        ASSERT_TRUE(DecodeUtf8(gbk.bytes));
        ExpectOriginsHold(gbk, source, "gbk");
        // A pair is one character, an ASCII trail goes with its lead; 80 is the euro sign,
        // FF and a lead without a trail the replacement character.
        const Bytes pairs = {'A', 0xB0, 0xA1, 0xC4, 'x', 0x80, 0xFF, 0x81, 0x7F, 'z'};
        const std::optional<std::u32string> text = DecodeUtf8(ReEncoded(Track(pairs), ReEncoding::GbkToUtf8).bytes);
        ASSERT_TRUE(text);
        // Ten bytes make eight characters: A, the pairs B0 A1 and C4 78, 80, FF, 81, 7F and z. 7F
        // cannot be a trail byte, so 81 is replaced on its own and 7F stays a character. No byte
        // order mark is expected in front here.
        ASSERT_EQ(text->size(), 8u);
        EXPECT_EQ((*text)[0], U'A');
        EXPECT_TRUE((*text)[1] >= 0x4E00 && (*text)[1] <= 0x9FA5);
        EXPECT_TRUE((*text)[2] >= 0x4E00 && (*text)[2] <= 0x9FA5);
        EXPECT_EQ(text->substr(3), std::u32string(U"\u20AC\uFFFD\uFFFD\x7Fz"));
    }
    const TrackedBytes seven = SevenBit(Track(source));
    ASSERT_EQ(seven.bytes.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        ASSERT_EQ(seven.bytes[i], source[i] & 0x7F);
        // Compares two truth values, so it holds both ways: a byte loses its origin exactly when
        // clearing the top bit changed it.
        ASSERT_EQ(seven.origin[i] == kNoOrigin, source[i] >= 0x80);
    }
}

std::uint32_t Cell32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Reads low byte first. The top byte is made unsigned before the shift because a plain byte is
    // promoted to int, and a value from 80 on would be shifted into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t Half16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(SeveralDocuments, AppendedAndZippedFilesHoldTheDocumentsWhole) {
    const Bytes a = MakeSampleDocument(13, 9000).bytes;
    const Bytes b = MakeSampleDocument(14, 7000).bytes;
    const TrackedBytes files[] = {Track(a), Track(b, static_cast<std::uint32_t>(a.size()))};
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    const TrackedBytes appended = Appended(files);
    EXPECT_EQ(appended.bytes, both);
    ExpectOriginsHold(appended, both, "appended");

    // The zip's central directory names each file, stored, with its size, CRC-32 and
    // local header, whose data are the file's bytes.
    const std::string names[] = {"doc1.wps", "doc2.wps"};
    const TrackedBytes zip = StoredZip(files, names);
    ExpectOriginsHold(zip, both, "zip");
    const Bytes& z = zip.bytes;
    // The end record is 22 bytes long when the archive has no comment, so it is read from a fixed
    // distance to the end. The entry count is at 10 in it and the offset of the central directory
    // at 16.
    const std::size_t end = z.size() - 22;
    ASSERT_EQ(Cell32(z, end), 0x06054B50u);
    ASSERT_EQ(Half16(z, end + 10), 2);
    std::size_t entry = Cell32(z, end + 16);
    for (int i = 0; i < 2; ++i) {
        const Bytes& data = i == 0 ? a : b;
        ASSERT_EQ(Cell32(z, entry), 0x02014B50u);
        EXPECT_EQ(Half16(z, entry + 10), 0);  // stored
        EXPECT_EQ(Cell32(z, entry + 20), data.size());
        EXPECT_EQ(Cell32(z, entry + 24), data.size());
        const std::size_t nameLength = Half16(z, entry + 28);
        EXPECT_EQ(std::string(z.begin() + entry + 46, z.begin() + entry + 46 + nameLength), names[i]);
        const std::size_t local = Cell32(z, entry + 42);
        ASSERT_EQ(Cell32(z, local), 0x04034B50u);
        EXPECT_EQ(Cell32(z, local + 14), Cell32(z, entry + 16));  // the same CRC-32
        // The local header is 30 bytes plus its own name and extra field, whose lengths are read
        // from it and not taken from the directory entry.
        const std::size_t start = local + 30 + Half16(z, local + 26) + Half16(z, local + 28);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), z.begin() + start));
        // Steps over the 46 fixed bytes and the name, which fits entries without extra field or
        // comment. If an entry had either, the signature check on the next round would stop the
        // test.
        entry += 46 + nameLength;
    }
    // The CRC-32 of a known text.
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const TrackedBytes one[] = {Track(check)};
    const std::string oneName[] = {"c"};
    // The first local header is at the start of the archive, so its CRC field is at offset 14 of
    // the whole file.
    EXPECT_EQ(Cell32(StoredZip(one, oneName).bytes, 14), 0xCBF43926u);
}

// Read back through its boot sector, cluster table and root directory, the disk image
// gives each document whole, beside other files, and an index of numbers 33-126.
TEST(SeveralDocuments, DiskImageHoldsTheDocumentsAmongOtherFiles) {
    for (const std::size_t count : {2u, 3u}) {
        std::vector<Bytes> documents;
        std::vector<TrackedBytes> files;
        std::uint32_t base = 0;
        for (std::size_t d = 0; d < count; ++d) {
            documents.push_back(MakeSampleDocument(20 + d, 6000 + 5000 * d).bytes);
            // Each document's origins start where the previous one's ended, so they index all
            // documents joined, which is how they are checked at the end.
            files.push_back(Track(documents.back(), base));
            base += static_cast<std::uint32_t>(documents.back().size());
        }
        const TrackedBytes image = DiskImage(files, count);
        EXPECT_EQ(image.bytes, DiskImage(files, count).bytes);
        const Bytes& disk = image.bytes;
        ASSERT_EQ(disk.size() % kClusterSize, 0u);
        // The fields are those of a FAT32 boot sector: the signature at 510, the sector size at
        // 11, the reserved sectors at 14, the sectors per table at 0x24 and the root directory's
        // cluster at 0x2C.
        ASSERT_EQ(Half16(disk, 510), 0xAA55);
        ASSERT_EQ(Half16(disk, 11), kSectorSize);
        const std::size_t tableAt = Half16(disk, 14) * kSectorSize;
        const std::size_t tableBytes = Cell32(disk, 0x24) * kSectorSize;
        const std::size_t rootCluster = Cell32(disk, 0x2C);
        // Data clusters are numbered from 2, so cluster 2 lies right behind the table. This counts
        // on a single copy of the table.
        const auto clusterAt = [&](std::size_t cluster) { return tableAt + tableBytes + (cluster - 2) * kClusterSize; };
        std::size_t documentsFound = 0;
        bool index = false;
        // Entries are 32 bytes long and a zero first byte ends the directory. The root's own
        // cluster chain is not followed, so its entries have to lie in one stretch.
        for (std::size_t entry = clusterAt(rootCluster); disk[entry] != 0; entry += 32) {
            const std::string name(disk.begin() + entry, disk.begin() + entry + 11);
            const std::size_t size = Cell32(disk, entry + 28);
            Bytes content;
            // The number of the first cluster is split over two fields, the high half at 20 and
            // the low half at 26. The loop has no condition of its own and ends at the chain's end
            // mark.
            for (std::size_t cluster = Half16(disk, entry + 26) | Half16(disk, entry + 20) << 16;;) {
                const auto at = disk.begin() + clusterAt(cluster);
                content.insert(content.end(), at, at + kClusterSize);
                const std::uint32_t next = Cell32(disk, tableAt + 4 * cluster);
                if (next >= 0x0FFFFFF8) break;
                // A free table entry of 0, or a link back to cluster 2, fails the test here
                // instead of sending the walk to a wrong place.
                ASSERT_GT(next, 2u);
                cluster = next;
            }
            // The chain yields whole clusters, so the content is at least as long as the file and
            // is then cut to the size in the entry: a file of 6000 bytes is read as 8192 and
            // trimmed.
            ASSERT_GE(content.size(), size) << name;
            content.resize(size);
            if (name.starts_with("DOC")) {
                // Documents are expected in the directory in the order they were given. One too
                // many would make `at` throw.
                EXPECT_EQ(content, documents.at(documentsFound)) << name;
                ++documentsFound;
            } else if (name == "INDEX   DAT") {
                index = true;
                ASSERT_EQ(size % 4, 0u);
                for (std::size_t i = 0; i < size; i += 4) {
                    ASSERT_TRUE(Cell32(content, i) >= 33 && Cell32(content, i) <= 126);
                }
            }
        }
        EXPECT_EQ(documentsFound, count);
        EXPECT_TRUE(index);
        Bytes all;
        for (const Bytes& d : documents) all.insert(all.end(), d.begin(), d.end());
        ExpectOriginsHold(image, all, "disk image");
        // Boot sector, table, directory, slack and the other files must carry no origin, so the
        // count comes to exactly the documents' bytes.
        EXPECT_EQ(CountOrigins(image), all.size());
    }
}

}  // namespace

namespace {

// Which text cells still stand whole: all of an untouched copy where they were; after a
// 7-bit transfer only the ASCII ones; after a lone 0D became 0D 0A, all but the cells of
// units whose low byte is 0D (a 0A now parts their bytes); a repeated cell at its first
// copy.
TEST(TrackedDamage, CellsStandWhereTheirFourBytesStayInARow) {
    std::vector<TextCell> cells;
    const SampleDocument document = BuildDocument(GenerateContent(15, 30000), 15, cells);
    std::vector<std::uint32_t> offsets;
    for (const TextCell& cell : cells) offsets.push_back(cell.offset);

    // The answer has one place per cell, in the order of the offsets passed in, with kNoOrigin for
    // a cell that no longer stands whole.
    const std::vector<std::uint32_t> untouched = WhereCellsStand(Track(document.bytes), offsets);
    EXPECT_EQ(untouched, offsets);

    const std::vector<std::uint32_t> seven = WhereCellsStand(SevenBit(Track(document.bytes)), offsets);
    const std::vector<std::uint32_t> split =
        WhereCellsStand(WithLineEndsConverted(Track(document.bytes), LineEndConversion::CrToCrLf), offsets);
    std::size_t ascii = 0;
    std::size_t parted = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ascii += cells[i].unit < 0x80;
        // A unit from 0x80 on has a byte with its top bit set, which the 7-bit transfer changes,
        // so its cell is lost. In an ASCII unit's cell all four bytes pass unchanged.
        ASSERT_EQ(seven[i] == kNoOrigin, cells[i].unit >= 0x80) << i;
        parted += (cells[i].unit & 0xFF) == 0x0D;
        // The cell of 0xE30D, 0D E3 00 00, becomes 0D 0A E3 00 00 and no longer has its four bytes
        // in a row. Other cells may move but stay whole, so just their presence is checked and not
        // their place.
        ASSERT_EQ(split[i] == kNoOrigin, (cells[i].unit & 0xFF) == 0x0D) << i;
    }
    EXPECT_GT(ascii, 0u);
    EXPECT_GT(parted, 0u);

    // The span runs from one byte in front of the cell to three behind it. Its copy starts 9 bytes
    // later, so the cell stands at its old offset and again 9 bytes on, and the first of the two
    // is expected.
    const Span twice[] = {{offsets[10] - 1, 9}};  // a cell, whole, written twice
    const std::vector<std::uint32_t> repeated =
        WhereCellsStand(WithRepeatedSpans(Track(document.bytes), twice), offsets);
    EXPECT_EQ(repeated[10], offsets[10]);
    // The cut leaves three of the cell's four bytes, which is not enough for it to count as
    // standing.
    EXPECT_EQ(WhereCellsStand(Truncated(Track(document.bytes), offsets[10] + 3), offsets)[10], kNoOrigin);
}

}  // namespace
