// The extraction job with its options and its report: what the command line asks of
// the job beyond the dialog's request, and what it learns about each document.
// RunExtraction(request) is this job with the default options.
#pragma once

#include <cstdint>
#include <optional>

#include "modes.h"
#include "format_regions.h"
#include "text/target_encoding.h"

struct JobOptions {
    // With formatMode: where format mode finds no region at all (and would hand back
    // the raw bytes), character-range mode produces the target instead.
    bool charRangeWhenNoRegion = false;
    TargetEncoding encoding = TargetEncoding::Utf16LittleEndian;
    // Write to standard output instead of a file: the request's targetPath is then
    // only the name shown in the outcome's text.
    bool toStandardOutput = false;
    // Convert the Menksoft glyph codes of the extracted text (U+E234..U+E34F) to
    // standard Unicode Mongolian before it is encoded; everything else is kept.
    bool convertToUnicode = false;
};

enum class ModeUsed { None, Format, CharRange };

// Filled as far as the run got: a run that ends in an Alert or out of memory leaves
// the fields it did not reach as they are.
struct JobReport {
    std::int64_t sourceLength = -1;  // bytes, once measured
    ModeUsed mode = ModeUsed::None;  // the mode whose units went to the target
    std::optional<FormatRegions> regions;  // when format mode ran
    std::int32_t units = 0;        // UTF-16 code units the mode produced
    std::int64_t replacedUnits = 0;  // units written as U+FFFD (UTF-8 only)
    std::int64_t convertedUnits = 0;  // Menksoft units converted (convertToUnicode only)
};

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options,
                                JobReport& report);
