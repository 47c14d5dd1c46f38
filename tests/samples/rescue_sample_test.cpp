// Rescue mode on the sample documents: exactly format mode's units for an intact one,
// and for one cut short inside its body text, the sections in front of the cut and the
// body text up to it.
#include "sample_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qandor/document.h"
#include "rescue/rescue_mode.h"

using namespace qandor;

namespace {

using namespace qandor::samples;

std::u16string Extract(bool rescue, const std::vector<std::uint8_t>& bytes, RescueCounts* counts = nullptr) {
    const RescuedDocument document = RescueDocument(bytes, rescue ? ExtractionMode::Rescue : ExtractionMode::Format);
    EXPECT_LE(document.units.size(), 2 * bytes.size());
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
TEST(IntactRescue, ManySeedsGiveFormatModesUnitsExactly) {
    for (const std::size_t size : {std::size_t{1500}, std::size_t{6000}, std::size_t{20000}}) {
        for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
            const SampleDocument document = MakeSampleDocument(seed, size);
            ASSERT_TRUE(Extract(true, document.bytes) == Extract(false, document.bytes))
                << "seed " << seed << ", size " << size;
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
