/*
 * Checks that the sections an extraction reports cut its units into consecutive pieces and point
 * back to the right source bytes. Sample documents with known content, whole, joined, cut short or
 * with bytes flipped, go through ExtractDocument, and the returned units and sections are compared
 * with what the sample builder recorded. Two helpers carry the shared work: one reads a range of
 * units, the other checks that the sections follow one another without gap or overlap. Later tests
 * also compare the written UTF-16 bytes with the units, add up recovered text and stop a run
 * before it starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "qandor/document.h"
#include "qandor/document_writers.h"
#include "sample_document.h"
#include "wps_fixture.h"

using namespace qandor;
using namespace qandor::samples;

namespace {

// The range is half-open: [3, 7) gives the four units from unit 3 on. A reversed range becomes a
// huge length once cast, and substr then reads on to the end of the units.
std::u16string_view Units(const ExtractedDocument& document, UnitRange range) {
    return document.units.substr(static_cast<std::size_t>(range.begin),
                                 static_cast<std::size_t>(range.end - range.begin));
}

// In output order, each text inside its whole, together covering all the units.
void ExpectSectionsCoverTheUnits(const ExtractedDocument& document, const std::string& what) {
    // Where the previous section ended, and so where the next must begin. For 25 units, [0, 10)
    // and [10, 25) pass; a second section beginning at 12 leaves a gap and fails.
    std::int32_t at = 0;
    for (const Section& section : document.sections) {
        EXPECT_EQ(section.whole.begin, at) << what;
        EXPECT_LE(section.whole.begin, section.text.begin) << what;
        EXPECT_LE(section.text.begin, section.text.end) << what;
        EXPECT_LE(section.text.end, section.whole.end) << what;
        EXPECT_LE(section.sourceBegin, section.sourceEnd) << what;
        EXPECT_LE(section.sourceEnd, document.sourceLength) << what;
        for (const UnitRange& entry : section.entries) {
            // Entries are held to the text, not the whole, so none may reach into the banner or
            // heading. Empty entries pass, and their order is not checked here.
            EXPECT_TRUE(entry.begin >= section.text.begin && entry.begin <= entry.end && entry.end <= section.text.end)
                << what;
        }
        at = section.whole.end;
    }
    // Catches units left over behind the last section. Without sections this is still 0, so only a
    // document without units passes.
    EXPECT_EQ(at, static_cast<std::int32_t>(document.units.size())) << what;
}

TEST(ExtractedDocument, IntactSampleHasItsThreeRegionsAsSections) {
    const SampleContent content = GenerateContent(5, 20000);
    const SampleDocument sample = BuildDocument(content, 5);
    for (ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::Rescue}) {
        const ExtractedDocument document = ExtractDocument(sample.bytes, mode);
        ASSERT_EQ(document.units, sample.ExpectedFormatOutput());
        // Fatal on a mismatch, because the loop below indexes three sections.
        ASSERT_EQ(document.sections.size(), 3u);
        ExpectSectionsCoverTheUnits(document, "intact");
        // In output order: the index of a row is also the index of its section.
        const struct {
            SectionKind kind;
            const std::u16string& whole;
            std::u16string_view heading;
            RegionBounds bounds;
        } expected[] = {
            {SectionKind::TextBox, sample.textBoxSection, kTextBoxHeading, *sample.textBoxRegion},
            {SectionKind::Table, sample.tableSection, kTableHeading, *sample.tableRegion},
            {SectionKind::BodyText, sample.textSection, kTextHeading, sample.textRegion},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            const Section& section = document.sections[i];
            EXPECT_EQ(section.kind, expected[i].kind);
            EXPECT_EQ(Units(document, section.whole), expected[i].whole);
            // The text begins right behind banner and heading: with a banner of 10 units and a
            // heading of 5, it would begin 15 units into the whole.
            EXPECT_EQ(section.text.begin - section.whole.begin,
                      static_cast<std::int32_t>(kSectionBanner.size() + expected[i].heading.size()));
            EXPECT_EQ(section.sourceBegin, static_cast<std::int64_t>(expected[i].bounds.start));
            EXPECT_EQ(section.sourceEnd, static_cast<std::int64_t>(expected[i].bounds.end));
        }

        // Each table entry's text: its first run first; between the entries, line ends only.
        const Section& table = document.sections[1];
        ASSERT_EQ(table.entries.size(), content.tableEntries.size());
        // End of the previous entry. The stretch from here to the next entry's begin is the gap
        // that may hold line ends only; for the first entry it starts at the table's text.
        std::int32_t at = table.text.begin;
        for (std::size_t e = 0; e < table.entries.size(); ++e) {
            const UnitRange entry = table.entries[e];
            for (char16_t unit : Units(document, {at, entry.begin})) EXPECT_TRUE(unit == u'\r' || unit == u'\n');
            // Only a prefix is compared, since an entry can hold further runs and paragraphs
            // behind its first run.
            EXPECT_TRUE(Units(document, entry).starts_with(content.tableEntries[e].paragraphs[0].runs[0])) << e;
            at = entry.end;
        }
        // The loop checks the gap in front of an entry, so the one behind the last entry is left
        // for here.
        for (char16_t unit : Units(document, {at, table.text.end})) EXPECT_TRUE(unit == u'\r' || unit == u'\n');
    }
}

// Two documents in one file: a heading section for each, then its own regions' sections,
// each read from that document's bytes, the second table's entries its own.
TEST(ExtractedDocument, EachDocumentOfAFileOfSeveralHasItsOwnSections) {
    const SampleContent firstContent = GenerateContent(3, 9000);
    const SampleContent secondContent = GenerateContent(4, 12000);
    const SampleDocument first = BuildDocument(firstContent, 3);
    const SampleDocument second = BuildDocument(secondContent, 4);
    std::vector<std::uint8_t> bytes = first.bytes;
    bytes.insert(bytes.end(), second.bytes.begin(), second.bytes.end());
    const ExtractedDocument document = ExtractDocument(bytes, ExtractionMode::Rescue);
    ASSERT_TRUE(document.rescue.has_value());
    EXPECT_EQ(document.rescue->documents, 2);
    ExpectSectionsCoverTheUnits(document, "two documents");
    // A heading section and three regions for each document: 2 * (1 + 3) = 8. The indexes used
    // below, up to 7, rely on it.
    ASSERT_EQ(document.sections.size(), 8u);
    // Source positions count from the start of the joined bytes, while the second sample's bounds
    // count from its own. With a first document of 50000 bytes, a region at 1200 in the second is
    // expected at 51200.
    const std::int64_t shift = static_cast<std::int64_t>(first.bytes.size());
    // The second heading's source begins where the first body text ends, not at the shift, so
    // bytes trailing that body text fall to the second document's heading section.
    const struct {
        SectionKind kind;
        std::int64_t sourceBegin;
    } expected[] = {
        {SectionKind::Recovered, 0},
        {SectionKind::TextBox, static_cast<std::int64_t>(first.textBoxRegion->start)},
        {SectionKind::Table, static_cast<std::int64_t>(first.tableRegion->start)},
        {SectionKind::BodyText, static_cast<std::int64_t>(first.textRegion.start)},
        {SectionKind::Recovered, static_cast<std::int64_t>(first.textRegion.end)},
        {SectionKind::TextBox, shift + static_cast<std::int64_t>(second.textBoxRegion->start)},
        {SectionKind::Table, shift + static_cast<std::int64_t>(second.tableRegion->start)},
        {SectionKind::BodyText, shift + static_cast<std::int64_t>(second.textRegion.start)},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(document.sections[i].kind, expected[i].kind) << i;
        EXPECT_EQ(document.sections[i].sourceBegin, expected[i].sourceBegin) << i;
    }
    // The document headings hold no text.
    EXPECT_TRUE(document.sections[0].text.empty());
    EXPECT_TRUE(document.sections[4].text.empty());
    EXPECT_EQ(Units(document, document.sections[7].whole), second.textSection);
    // Sections 4 to 7 belong to the second document, which makes 6 its table. Comparing with the
    // second content shows that entries of the first table have not slipped in.
    const Section& table = document.sections[6];
    ASSERT_EQ(table.entries.size(), secondContent.tableEntries.size());
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
        EXPECT_TRUE(Units(document, table.entries[e]).starts_with(secondContent.tableEntries[e].paragraphs[0].runs[0]))
            << e;
    }
}

TEST(ExtractedDocument, EveryModeOnDamagedCopiesCutsItsUnitsIntoSections) {
    const SampleDocument sample = MakeSampleDocument(9, 30000);
    const std::vector<std::vector<std::uint8_t>> sources = {
        sample.bytes,
        Truncated(sample.bytes, sample.bytes.size() / 2),
        WithFlippedBytes(sample.bytes, 0.01, 3),
        {},
        {1, 2, 3},
        // The table's banner fills the output of so short a source.
        Fixture("\"CTableECTableElement\" <FF 43> zeros:7 \"[WPSText]\"")};
    for (std::size_t s = 0; s < sources.size(); ++s) {
        for (ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::CharRange, ExtractionMode::Rescue,
                                    ExtractionMode::FormatThenCharRange}) {
            const std::string what = "source " + std::to_string(s) + " mode " + std::to_string(static_cast<int>(mode));
            const ExtractedDocument document = ExtractDocument(sources[s], mode);
            EXPECT_EQ(document.sourceLength, static_cast<std::int64_t>(sources[s].size())) << what;
            ExpectSectionsCoverTheUnits(document, what);
            // The plain UTF-16 target is the units behind FF FE; the converted one holds
            // what UnicodeUnits gives.
            WriteCounts counts;
            // Without a spelling the units are written unconverted: 2 bytes of mark and 2 for each
            // unit, so 100 units make 202 bytes. The size check is fatal to keep memcmp within
            // both buffers. Comparing memory directly relies on a little-endian host.
            const std::string plain = TargetBytes(document, TargetEncoding::Utf16LittleEndian, std::nullopt, counts);
            ASSERT_EQ(plain.size(), 2 + 2 * document.units.size()) << what;
            EXPECT_EQ(0, std::memcmp(plain.data() + 2, document.units.data(), 2 * document.units.size())) << what;
            const std::string converted =
                TargetBytes(document, TargetEncoding::Utf16LittleEndian, UnicodeSpelling::Current, counts);
            // The expected size comes from the converted units, as conversion may change their
            // number.
            const std::u16string unicode = UnicodeUnits(document);
            ASSERT_EQ(converted.size(), 2 + 2 * unicode.size()) << what;
            EXPECT_EQ(0, std::memcmp(converted.data() + 2, unicode.data(), 2 * unicode.size())) << what;
        }
        // Compared once for each source, outside the loop over modes, and by units alone.
        EXPECT_EQ(ExtractDocument(sources[s], ExtractionMode::Auto).units,
                  ExtractDocument(sources[s], ExtractionMode::Rescue).units);
    }
}

TEST(ExtractedDocument, RecoveredTextIsASectionOfItsOwn) {
    const SampleDocument sample = MakeSampleDocument(11, 30000);
    // The cut falls 4000 bytes into the body text, so its region loses its end and rescue has text
    // to recover.
    const ExtractedDocument document =
        ExtractDocument(Truncated(sample.bytes, sample.textRegion.start + 4000), ExtractionMode::Rescue);
    ASSERT_TRUE(document.rescue.has_value());
    // Without this, a run that recovered nothing would pass the sum below as 0 == 0.
    ASSERT_GT(document.rescue->recoveredUnits, 0);
    std::int64_t recovered = 0;
    for (const Section& section : document.sections) {
        // Counts the text rather than the whole, which leaves banners and headings out of the sum.
        if (section.kind == SectionKind::Recovered) recovered += section.text.end - section.text.begin;
    }
    EXPECT_EQ(recovered, document.rescue->recoveredUnits);
}

TEST(ExtractedDocument, AStopBeforeTheModeGivesNoUnits) {
    // Nonzero before the call, so the stop is already requested when extraction begins.
    std::atomic<int> flag{2};
    const SampleDocument sample = MakeSampleDocument(1, 4000);
    const ExtractedDocument stopped = ExtractDocument(sample.bytes, ExtractionMode::Format, StopToken(flag));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.units.empty());
    // The same bytes and mode with the flag cleared do give units, which shows that the flag, not
    // the sample, emptied the first result.
    flag = 0;
    EXPECT_FALSE(ExtractDocument(sample.bytes, ExtractionMode::Format, StopToken(flag)).units.empty());
    EXPECT_TRUE(ExtractDocument(sample.bytes, ExtractionMode::None).units.empty());
}

}  // namespace
