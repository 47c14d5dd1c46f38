// The extraction job with its options and its report: what the command line asks of
// the job beyond the dialog's request, and what it learns about each document.
// RunExtraction(request) is this job with the default options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "extraction.h"
#include "format_regions.h"
#include "rescue_mode.h"
#include "target_encoding.h"

struct JobOptions {
    // With formatMode, auto mode: character-range mode produces the target instead where
    // format mode finds no region at all (and would hand back the raw bytes), or where
    // the text it decodes is too little beside what character-range mode keeps
    // (AutoTakesCharRange).
    bool charRangeWhenNoRegion = false;
    // With formatMode: rescue mode in its place, which adds the text that stands as
    // character cells outside the regions it decodes (see rescue_mode.h).
    bool rescueMode = false;
    TargetEncoding encoding = TargetEncoding::Utf16LittleEndian;
    // Write to standard output instead of a file: the request's targetPath is then
    // only the name shown in the outcome's text.
    bool toStandardOutput = false;
    // Convert the Menksoft glyph codes of the extracted text (U+E234..U+E34F) to
    // standard Unicode Mongolian before it is encoded; everything else is kept.
    bool convertToUnicode = false;
    // Write the target as a new file beside it (TargetFile::CreateBeside), handed to the
    // disk and renamed over the target only once all of it is written: a run that fails
    // or is stopped (stop.h) leaves neither that file nor a changed target behind.
    bool replaceTargetWhole = false;
};

enum class ModeUsed { None, Format, CharRange, Rescue };

// Filled as far as the run got: a run that ends in an Alert or out of memory leaves
// the fields it did not reach as they are.
struct JobReport {
    std::int64_t sourceLength = -1;  // bytes, once measured
    ModeUsed mode = ModeUsed::None;  // the mode whose units went to the target
    std::optional<FormatRegions> regions;  // when format mode ran
    std::optional<RescueCounts> rescue;    // when rescue mode ran
    std::int32_t units = 0;        // UTF-16 code units the mode produced
    std::int64_t replacedUnits = 0;  // units written as U+FFFD (UTF-8 only)
    std::int64_t convertedUnits = 0;  // Menksoft units converted (convertToUnicode only)
    // Auto mode: what the choice of mode was made from, the text units (units other
    // than CR and LF) that format mode decoded inside its regions, banners and headings
    // not counted, and those that character-range mode keeps; -1 when not counted.
    std::int64_t formatTextUnits = -1;
    std::int64_t charRangeTextUnits = -1;
    // Why the source or the target could not be opened or written: the system's reason
    // ("No such file or directory", "No space left on device"); empty otherwise.
    std::u16string failureReason;
};

// Auto mode keeps format mode's target while the text format mode decoded inside its
// regions is at least this share of the text character-range mode keeps. Measured on
// the generated samples (tests/engine/auto_mode_test.cpp): in intact documents format
// mode decodes 0.758 or more of it, in damaged copies whose regions lost most of their
// text 0.449 or less.
inline constexpr std::int64_t kAutoFormatShareNumerator = 3;
inline constexpr std::int64_t kAutoFormatShareDenominator = 5;

// The rule of auto mode, from format mode's regions and the two counts above.
bool AutoTakesCharRange(const FormatRegions& regions, std::int64_t formatTextUnits,
                        std::int64_t charRangeTextUnits);

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options,
                                JobReport& report);
