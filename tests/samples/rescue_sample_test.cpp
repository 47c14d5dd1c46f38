// Rescue mode on the sample documents: exactly format mode's units for an intact one,
// and for one cut short inside its body text, the sections in front of the cut and the
// body text up to it; text cells outside the regions, several documents in one file, a
// text transfer's line ends, re-encoded and 7-bit files, sources of a few bytes.
#include "sample_document.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qandor/document.h"
#include "rescue/rescue_mode.h"

using namespace qandor;

namespace {

using namespace qandor::samples;

std::u16string Extract(bool rescue, const std::vector<std::uint8_t>& bytes, RescueCounts* counts = nullptr) {
    const ExtractedDocument document = ExtractDocument(bytes, rescue ? ExtractionMode::Rescue : ExtractionMode::Format);
    EXPECT_LE(document.units.size(), RescueOutputRoom(bytes.size()));
    if (counts != nullptr) *counts = document.rescue.value_or(RescueCounts{});
    return std::u16string(document.units);
}

struct SampleCase {
    std::uint64_t seed;
    std::size_t size;
};

class IntactRescue : public testing::TestWithParam<SampleCase> {};

TEST_P(IntactRescue, GivesFormatModesUnitsExactly) {
    const SampleDocument document = MakeSampleDocument(GetParam().seed, GetParam().size);
    RescueCounts counts;
    const std::u16string rescued = Extract(true, document.bytes, &counts);
    EXPECT_TRUE(rescued == document.ExpectedFormatOutput());
    EXPECT_EQ(counts.recoveredUnits, 0);
    // The decoded text alone: banners and headings (89, 86 and 85 units) left out.
    const std::size_t headings = (document.textBoxRegion ? 89 : 0) + (document.tableRegion ? 86 : 0) + 85;
    EXPECT_EQ(counts.regionUnits, static_cast<std::int64_t>(rescued.size() - headings));
}

// The seeds and sizes the sample tests use.
INSTANTIATE_TEST_SUITE_P(Seeds, IntactRescue,
                         testing::Values(SampleCase{1, 2048}, SampleCase{2, 16 * 1024}, SampleCase{3, 64 * 1024},
                                         SampleCase{4, 200 * 1000}, SampleCase{5, 1024 * 1024}, SampleCase{6, 5000},
                                         SampleCase{7, 1500}, SampleCase{21, 64 * 1024}, SampleCase{21, 1024 * 1024},
                                         SampleCase{22, 64 * 1024}, SampleCase{0xFFFFFFFFFFFFFFFFull, 40 * 1024}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             return "seed" + std::to_string(info.param.seed) + "_size" +
                                    std::to_string(info.param.size);
                         });

// Every intact sample of many seeds, small to middling: the record fields that stand
// behind a table entry's run (a value that reads as a letter) leave the table whole.
// Nor is a clean document taken for several, or for one that a transfer changed.
TEST(IntactRescue, ManySeedsGiveFormatModesUnitsExactly) {
    for (const std::size_t size : {std::size_t{1500}, std::size_t{6000}, std::size_t{20000}}) {
        for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
            const SampleDocument document = MakeSampleDocument(seed, size);
            RescueCounts counts;
            ASSERT_TRUE(Extract(true, document.bytes, &counts) == Extract(false, document.bytes))
                << "seed " << seed << ", size " << size;
            ASSERT_EQ(counts.documents, 1) << "seed " << seed << ", size " << size;
            ASSERT_EQ(counts.transfer, TransferNote::None) << "seed " << seed << ", size " << size;
            ASSERT_TRUE(counts.textFound);
        }
    }
}

TEST(IntactRescue, HandWrittenContentGivesFormatModesUnitsExactly) {
    const Paragraph word{{u"\uE300", u"A"}};
    SampleContent full;
    full.textBoxes = {TextBox{{word, Paragraph{{u""}}}, false}};
    full.tableEntries = {TableEntry{true, true, {Paragraph{{u"123"}}}}, TableEntry{false, true, {word, word}}};
    full.body = {BodyBlock{{{u"P", false}, {u"Q", true}, {u"", true}}}, BodyBlock{}, BodyBlock{{{u"end", false}}}};
    SampleContent bodyOnly;
    bodyOnly.body = {BodyBlock{{{u"Hi", true}}}};
    SampleContent emptyBody;
    for (const SampleContent* content : {&full, &bodyOnly, &emptyBody}) {
        const SampleDocument document = BuildDocument(*content, 3);
        EXPECT_TRUE(Extract(true, document.bytes) == Extract(false, document.bytes));
    }
}

using Bytes = std::vector<std::uint8_t>;

void PutCell(Bytes& bytes, std::uint32_t cell) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * b)));
}

// `count` text cells of Mongolian words (Menksoft letters) parted by word spaces, and the
// units they read as.
Bytes TextCells(std::size_t count, std::u16string& units) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(i % 6 == 5 ? 0xE262 : 0xE264 + (i * 37) % 0xEB);
        PutCell(bytes, unit);
        units.push_back(unit);
    }
    return bytes;
}

Bytes Joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
    Bytes bytes;
    for (const std::span<const std::uint8_t> part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

std::u16string Heading(std::u16string_view heading) {
    return u"\n" + std::u16string(63, u'=') + u"\n" + std::u16string(heading);
}

std::u16string DocumentHeading(int number) {
    return Heading(std::u16string(kDocumentHeadingPrefix) + static_cast<char16_t>(u'0' + number) +
                   std::u16string(kDocumentHeadingSuffix));
}

// Text cells before the first region, between two and behind the last go into recovered
// sections in file order; the regions keep format mode's sections.
TEST(IntactRescue, TextOutsideTheRegionsIsRecoveredInFileOrder) {
    const SampleDocument document = MakeSampleDocument(5, 12 * 1024);
    std::u16string units;
    const Bytes cells = TextCells(200, units);
    const std::span<const std::uint8_t> bytes(document.bytes);
    const std::size_t tableStart = document.tableRegion->start;
    const std::u16string recovered = Heading(kRecoveredHeading) + units;

    RescueCounts counts;
    EXPECT_TRUE(Extract(true, Joined({bytes, cells}), &counts) == document.ExpectedFormatOutput() + recovered);
    EXPECT_EQ(counts.recoveredUnits, 200);
    EXPECT_EQ(counts.documents, 1);

    const std::size_t header = document.textBoxRegion->start;
    EXPECT_TRUE(Extract(true, Joined({bytes.first(header), cells, bytes.subspan(header)})) ==
                recovered + document.ExpectedFormatOutput());

    // Between the text box's end marker and the table's start marker.
    EXPECT_TRUE(Extract(true, Joined({bytes.first(tableStart), cells, bytes.subspan(tableStart)})) ==
                document.textBoxSection + recovered + document.tableSection + document.textSection);
    // Behind the body's end marker, among the page record's fields.
    const std::size_t bodyEnd = document.textRegion.end + 8;
    EXPECT_TRUE(Extract(true, Joined({bytes.first(bodyEnd), cells, bytes.subspan(bodyEnd)})) ==
                document.ExpectedFormatOutput() + recovered);
}

// A foreign end marker in the body (a cluster of another document's page record) stops
// the body's decoder early: the body text behind it is recovered, not lost.
TEST(DamagedRescue, TextBehindAnEndMarkerThatStopsARegionEarlyIsRecovered) {
    const SampleDocument document = MakeSampleDocument(7, 24 * 1024);
    const std::size_t at = document.textRegion.start + (document.textRegion.end - document.textRegion.start) / 2;
    const std::string_view marker = "CPageInfo";
    Bytes bytes(document.bytes.begin(), document.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.insert(bytes.end(), marker.begin(), marker.end());
    bytes.insert(bytes.end(), document.bytes.begin() + static_cast<std::ptrdiff_t>(at), document.bytes.end());
    RescueCounts counts;
    const std::u16string rescued = Extract(true, bytes, &counts);
    // The body's text of the second half (the last 200 units) stands in the output.
    const std::u16string tail = document.textSection.substr(document.textSection.size() - 200);
    EXPECT_NE(rescued.find(tail), std::u16string::npos);
    EXPECT_GT(counts.recoveredUnits, 1000);
    EXPECT_EQ(Extract(false, bytes).find(tail), std::u16string::npos);
}

// Several documents in one file, as appending, an archive stored without compression or
// a disk image holds them: each one's sections as format mode writes them for it alone,
// behind a heading of its own, in file order.
TEST(SeveralDocuments, EachDocumentsSectionsStandUnderItsOwnHeading) {
    const SampleDocument a = MakeSampleDocument(1, 16 * 1024);
    const SampleDocument b = MakeSampleDocument(2, 20 * 1024);
    const SampleDocument c = MakeSampleDocument(3, 6 * 1024);
    RescueCounts counts;
    EXPECT_TRUE(Extract(true, Joined({a.bytes, b.bytes}), &counts) ==
                DocumentHeading(1) + a.ExpectedFormatOutput() + DocumentHeading(2) + b.ExpectedFormatOutput());
    EXPECT_EQ(counts.documents, 2);
    EXPECT_EQ(counts.recoveredUnits, 0);

    // Other bytes around and between them: zeros, an archive's headers, an index of
    // small numbers; and text cells between two documents go with the first.
    Bytes zeros(4096, 0);
    Bytes index;
    for (std::uint32_t i = 0; i < 1000; ++i) PutCell(index, 33 + (i * 7919) % 94);
    const std::string_view header = "PK\3\4 stored entry b.wps";
    const Bytes archive(header.begin(), header.end());
    std::u16string units;
    const Bytes cells = TextCells(64, units);
    EXPECT_TRUE(Extract(true, Joined({zeros, a.bytes, index, archive, b.bytes, cells, zeros, c.bytes, index}),
                        &counts) == DocumentHeading(1) + a.ExpectedFormatOutput() + DocumentHeading(2) +
                                        b.ExpectedFormatOutput() + Heading(kRecoveredHeading) + units +
                                        DocumentHeading(3) + c.ExpectedFormatOutput());
    EXPECT_EQ(counts.documents, 3);
    EXPECT_EQ(counts.recoveredUnits, 64);

    // The first cut short in its body, the second behind it: the first's body region runs
    // on to the second's page record and is not decoded whole, so the second's markers
    // inside it still begin a document.
    const std::size_t cut = a.textRegion.start + (a.textRegion.end - a.textRegion.start) / 2;
    const std::u16string cutShort = Extract(true, Joined({Truncated(a.bytes, cut), b.bytes}), &counts);
    EXPECT_EQ(counts.documents, 2);
    EXPECT_TRUE(cutShort.ends_with(DocumentHeading(2) + b.ExpectedFormatOutput()));

    // An intact document among several is written as format mode writes it alone: a
    // header field that reads as a letter behind a count of 1 stays out, as it does for
    // the document alone.
    const SampleDocument small = MakeSampleDocument(94, 1500);
    ASSERT_TRUE(Extract(true, small.bytes) == small.ExpectedFormatOutput());
    EXPECT_TRUE(Extract(true, Joined({small.bytes, small.bytes})) ==
                DocumentHeading(1) + small.ExpectedFormatOutput() + DocumentHeading(2) + small.ExpectedFormatOutput());
}

// A document without a table in front of one with all three regions: the table's start
// marker is the second document's, whose text box stands behind the first's body.
TEST(SeveralDocuments, ARegionTheFormatWritesEarlierBeginsTheNextDocument) {
    SampleContent content = GenerateContent(4, 8 * 1024);
    content.tableEntries.clear();
    const SampleDocument first = BuildDocument(content, 4);
    const SampleDocument second = MakeSampleDocument(6, 8 * 1024);
    SampleContent bodyOnly = GenerateContent(8, 4 * 1024);
    bodyOnly.textBoxes.clear();
    bodyOnly.tableEntries.clear();
    const SampleDocument third = BuildDocument(bodyOnly, 8);
    RescueCounts counts;
    EXPECT_TRUE(Extract(true, Joined({first.bytes, second.bytes, third.bytes}), &counts) ==
                DocumentHeading(1) + first.ExpectedFormatOutput() + DocumentHeading(2) + second.ExpectedFormatOutput() +
                    DocumentHeading(3) + third.ExpectedFormatOutput());
    EXPECT_EQ(counts.documents, 3);
}

// Documents of a few bytes each, whose format-mode runs fill their room with banners (a
// second region's banner past the room's end): no region of theirs is kept, their bytes
// are searched, and the output stays in its room.
TEST(SeveralDocuments, DocumentsOfAFewBytesEachStayInTheirRoom) {
    const Bytes bytes = {
        0x43, 0x54, 0x61, 0x62, 0x6C, 0x65, 0x45, 0x6C, 0x65, 0x6D, 0x65, 0x5B, 0x57, 0x50, 0x53, 0x54, 0x65, 0x78,
        0x74, 0x5D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x69, 0x00, 0x00, 0x40, 0x00, 0x00,
        0x70, 0x60, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x50, 0x61, 0x67, 0x65,
        0x49, 0x6E, 0x66, 0x6F, 0x50, 0xFF, 0x65, 0x5B, 0x57, 0x50, 0x53, 0x54, 0x65, 0x78, 0x74, 0x5D, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x43,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5B, 0x57, 0x50, 0x53, 0x54, 0x65, 0x78, 0x74, 0x5D,
    };
    RescueCounts counts;
    const std::u16string rescued = Extract(true, bytes, &counts);
    EXPECT_EQ(counts.documents, 3);
    EXPECT_TRUE(rescued.starts_with(DocumentHeading(1)));
    EXPECT_NE(rescued.find(DocumentHeading(3)), std::u16string::npos);
}

// A table of small 32-bit values (33 to 126) outside the regions is not text.
TEST(IntactRescue, ATableOfSmallNumbersIsNoText) {
    const SampleDocument document = MakeSampleDocument(9, 8 * 1024);
    Bytes index;
    for (std::uint32_t i = 0; i < 4096; ++i) PutCell(index, 33 + (i * 2654435761u >> 7) % 94);
    RescueCounts counts;
    EXPECT_TRUE(Extract(true, Joined({index, document.bytes, index}), &counts) == document.ExpectedFormatOutput());
    EXPECT_EQ(counts.recoveredUnits, 0);
}

// Every 0A turned into 0D 0A (or every lone 0D into 0D 0A) by a text-mode transfer: the
// conversion is undone and the document comes back exactly.
TEST(TransferDamage, LineEndsConvertedByATextTransferAreUndone) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 11u}) {
        const SampleDocument document = MakeSampleDocument(seed, 16 * 1024);
        Bytes toCrLf;
        Bytes crToCrLf;
        for (std::size_t i = 0; i < document.bytes.size(); ++i) {
            const std::uint8_t byte = document.bytes[i];
            if (byte == 0x0A && (i == 0 || document.bytes[i - 1] != 0x0D)) toCrLf.push_back(0x0D);
            toCrLf.push_back(byte);
            crToCrLf.push_back(byte);
            if (byte == 0x0D && (i + 1 == document.bytes.size() || document.bytes[i + 1] != 0x0A))
                crToCrLf.push_back(0x0A);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        RescueCounts counts;
        EXPECT_TRUE(Extract(true, toCrLf, &counts) == document.ExpectedFormatOutput());
        EXPECT_EQ(counts.transfer, TransferNote::LineEndsUndone);
        const std::u16string fromCr = Extract(true, crToCrLf, &counts);
        EXPECT_EQ(counts.transfer, TransferNote::LineEndsUndone);
        EXPECT_EQ(counts.recoveredUnits, 0);
        EXPECT_EQ(fromCr.size(), document.ExpectedFormatOutput().size());

        // The conversion is undone in the input itself, which holds its bytes again after.
        for (const Bytes* converted : {&toCrLf, &crToCrLf}) {
            Bytes input = *converted;
            input.resize(input.size() + kInputSlack, 0);
            const Bytes before = input;
            std::vector<char16_t> output(RescueOutputRoom(converted->size()));
            ScanState state;
            state.dataLength = static_cast<std::int32_t>(converted->size());
            RescueRun run;
            const std::int32_t count = ExtractRescue(input, state, output, run);
            EXPECT_EQ(run.counts.transfer, TransferNote::LineEndsUndone);
            EXPECT_GT(count, 0);
            EXPECT_TRUE(input == before);
        }
    }
}

// Re-encoded as UTF-8 (read as Latin-1) or sent through a 7-bit channel: named, and the
// ASCII text that survives is kept.
TEST(TransferDamage, ReencodedAndSevenBitFilesAreNamed) {
    const SampleDocument document = MakeSampleDocument(12, 16 * 1024);
    Bytes utf8;
    Bytes sevenBit;
    for (const std::uint8_t byte : document.bytes) {
        if (byte < 0x80) {
            utf8.push_back(byte);
        } else {
            utf8.push_back(static_cast<std::uint8_t>(0xC0 | byte >> 6));
            utf8.push_back(static_cast<std::uint8_t>(0x80 | (byte & 0x3F)));
        }
        sevenBit.push_back(byte & 0x7F);
    }
    RescueCounts counts;
    const std::u16string fromUtf8 = Extract(true, utf8, &counts);
    EXPECT_EQ(counts.transfer, TransferNote::ReencodedUtf8);
    EXPECT_NE(fromUtf8.find(u"Internet"), std::u16string::npos);
    Extract(true, sevenBit, &counts);
    EXPECT_EQ(counts.transfer, TransferNote::SevenBit);
    EXPECT_TRUE(counts.textFound);
}

// Sources of a few bytes: the banners and headings have room, the text is never cut.
TEST(DamagedRescue, ATinySourcesTextIsNeverCutByTheHeadings) {
    const std::u16string alone = Heading(kRecoveredHeading);
    for (std::size_t length = 1; length < 48; ++length) {
        RescueCounts counts;
        EXPECT_TRUE(Extract(true, Bytes(length, 0x41), &counts) == alone) << length;
        EXPECT_FALSE(counts.textFound);
        EXPECT_EQ(counts.documents, 0);
    }
    for (std::size_t cells = 4; cells <= 12; ++cells) {
        std::u16string units;
        const Bytes bytes = TextCells(cells, units);
        RescueCounts counts;
        EXPECT_TRUE(Extract(true, bytes, &counts) == alone + units) << cells;
        EXPECT_TRUE(counts.textFound);
    }
}

TEST(DamagedRescue, CutInsideTheBodyGivesTheTextUpToTheCut) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        const SampleDocument document = MakeSampleDocument(seed, 24 * 1024);
        const std::size_t bodyStart = document.textRegion.start;
        for (const double at : {0.3, 0.6, 0.9}) {
            const std::size_t cut =
                bodyStart + static_cast<std::size_t>(at * static_cast<double>(document.textRegion.end - bodyStart));
            SCOPED_TRACE("seed " + std::to_string(seed) + ", cut at " + std::to_string(cut));
            const std::u16string rescued = Extract(true, Truncated(document.bytes, cut));
            const std::u16string front = document.textBoxSection + document.tableSection + u"\n" +
                                         std::u16string(63, u'=') + u"\n" + std::u16string(kRecoveredHeading);
            ASSERT_EQ(rescued.substr(0, front.size()), front);
            // The recovered text is the body text up to the cut, empty lines and the run
            // cut through included.
            const std::u16string recovered = rescued.substr(front.size());
            const std::u16string body = document.textSection.substr(85);
            ASSERT_GT(recovered.size(), 100u);
            EXPECT_TRUE(body.compare(0, recovered.size(), recovered) == 0);
        }
    }
}

}  // namespace
