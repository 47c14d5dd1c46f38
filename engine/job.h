// The extraction job: what the dialog and the command line hand in (the request and
// the options), what they get back (the outcome and the report), and the one
// operation that turns a source document into a text file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format_regions.h"
#include "text/target_encoding.h"

namespace qandor {

enum class OutcomeKind { Alert, Result };

struct ExtractionRequest {
    std::u16string sourcePath;  // used exactly as given
    std::u16string targetPath;  // used exactly as given
    bool formatMode = false;
    bool charRangeMode = false;
};

struct ExtractionOutcome {
    OutcomeKind kind = OutcomeKind::Result;
    std::u16string text;
};

// The mode choice: format mode, character-range mode, or format mode with
// character-range mode for a document in which it finds no region.
enum class ExtractionMode { Format, CharRange, Auto };

struct JobOptions {
    // The mode to run. Unset, the request's two flags choose, as the dialog sets them:
    // format mode, then character-range mode (whose units then replace format mode's).
    std::optional<ExtractionMode> mode;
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
    std::int64_t sourceLength = -1;        // bytes, once measured
    ModeUsed mode = ModeUsed::None;        // the mode whose units went to the target
    std::optional<FormatRegions> regions;  // when format mode ran
    std::int32_t units = 0;                // UTF-16 code units the mode produced
    std::int64_t replacedUnits = 0;        // units written as U+FFFD (UTF-8 only)
    std::int64_t convertedUnits = 0;       // Menksoft units converted (convertToUnicode only)
};

// Reads the source, runs the selected modes and writes the target. Returns an Alert
// for a missing path or a file that cannot be opened or written, otherwise the
// success text. Throws std::bad_alloc when a buffer cannot be had (the target then
// holds the byte-order mark alone and both files are closed). The first form runs
// the job with the default options, as the dialog does.
ExtractionOutcome RunExtraction(const ExtractionRequest& request);
ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options, JobReport& report);

}  // namespace qandor
