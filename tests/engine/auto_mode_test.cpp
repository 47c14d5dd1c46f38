// Auto mode's rule measured on generated documents: every intact sample that the tests
// use stays in format mode, and a damaged copy whose regions lost most of their text
// goes to character-range mode. The share kAutoFormatShareNumerator /
// kAutoFormatShareDenominator lies between what the two groups decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "job.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "text/lossless_utf8.h"

using namespace qandor;

namespace fs = std::filesystem;
using namespace qandor::samples;

namespace {

std::u16string Path(const fs::path& path) { return JobPath(path); }

struct AutoRun {
    JobReport report;
    double share = 0;  // formatTextUnits / charRangeTextUnits
};

AutoRun RunAuto(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir / "doc.wps", bytes);
    JobOptions options;
    options.mode = ExtractionMode::Auto;
    AutoRun run;
    RunExtraction({Path(dir / "doc.wps"), Path(dir / "doc.txt"), true, false}, options, run.report);
    run.share = run.report.charRangeTextUnits > 0 ? static_cast<double>(run.report.formatTextUnits) /
                                                        static_cast<double>(run.report.charRangeTextUnits)
                                                  : 1.0;
    return run;
}

struct SampleCase {
    std::uint64_t seed;
    std::size_t size;
};

// Every seed and size that the sample, job and command-line tests generate.
constexpr SampleCase kSamples[] = {
    {1, 2048},
    {2, 16 * 1024},
    {3, 64 * 1024},
    {4, 200 * 1000},
    {5, 1024 * 1024},
    {6, 5000},
    {0xFFFFFFFFFFFFFFFFull, 40 * 1024},
    {7, 48 * 1024},
    {7, 1500},
    {1, 24 * 1024},
    {2, 24 * 1024},
    {3, 24 * 1024},
    {4, 24 * 1024},
    {3, 8000},
    {4, 8000},
    {1, 48 * 1024},
    {5, 48 * 1024},
    {3, 32 * 1024},
};

TEST(AutoMode, IntactSamplesStayInFormatModeAndDamagedOnesThatLostTheirTextSwitch) {
    const double threshold = static_cast<double>(kAutoFormatShareNumerator) / kAutoFormatShareDenominator;
    TempDir dir;
    double lowestIntact = 1e9, highestSwitched = 0;
    int switched = 0, damagedKeptMost = 0;
    for (const SampleCase& sample : kSamples) {
        const SampleDocument document = MakeSampleDocument(sample.seed, sample.size);
        const AutoRun intact = RunAuto(dir, document.bytes);
        EXPECT_EQ(intact.report.mode, ModeUsed::Format) << "seed " << sample.seed << " size " << sample.size;
        lowestIntact = std::min(lowestIntact, intact.share);

        const std::size_t size = document.bytes.size();
        std::vector<std::vector<std::uint8_t>> damaged;
        for (const double part : {0.25, 0.5, 0.75, 0.9}) {
            damaged.push_back(Truncated(document.bytes, static_cast<std::size_t>(part * size)));
        }
        for (const double fraction : {0.001, 0.01, 0.05}) {
            damaged.push_back(WithFlippedBytes(document.bytes, fraction, sample.seed));
        }
        for (const std::size_t spans : {1u, 4u, 16u}) {
            damaged.push_back(WithZeroedSpans(
                document.bytes, ChooseSpans(size, spans, std::max<std::size_t>(size / 100, 1), sample.seed)));
        }
        for (const std::vector<std::uint8_t>& bytes : damaged) {
            const AutoRun run = RunAuto(dir, bytes);
            // The regions lost most of their text while the document still holds it:
            // format mode decodes less than half of what it decodes in the intact
            // document, character-range mode keeps three quarters or more of what it
            // keeps there. (A copy cut short loses the text itself, for both modes.)
            const bool lostMost = run.report.formatTextUnits * 2 < intact.report.formatTextUnits &&
                                  run.report.charRangeTextUnits * 4 >= intact.report.charRangeTextUnits * 3;
            if (lostMost) {
                EXPECT_EQ(run.report.mode, ModeUsed::CharRange)
                    << "seed " << sample.seed << " size " << sample.size << ": format " << run.report.formatTextUnits
                    << " of " << intact.report.formatTextUnits << ", charset " << run.report.charRangeTextUnits;
                ++switched;
                highestSwitched = std::max(highestSwitched, run.share);
            } else {
                damagedKeptMost += run.report.mode == ModeUsed::Format;
            }
        }
    }
    std::printf(
        "intact: lowest share %.3f; damaged that lost most of their text: %d, highest share %.3f; "
        "damaged kept in format mode: %d; threshold %.3f\n",
        lowestIntact, switched, highestSwitched, damagedKeptMost, threshold);
    EXPECT_GT(lowestIntact, threshold);
    EXPECT_LT(highestSwitched, threshold);
    EXPECT_GT(switched, 0);
}

}  // namespace
