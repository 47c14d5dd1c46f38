// The extraction engine's public face: what the dialog and the command line hand in,
// what they get back, and the one operation that turns a source document into a
// UTF-16LE text file with a byte-order mark.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "format_regions.h"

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

// Offset value of ScanState::cursor when it designates no cell.
inline constexpr std::int32_t kNoCell = std::numeric_limits<std::int32_t>::min();

// The read position shared by the routines of one mode. The job sets dataLength only;
// every mode sets the other fields before it reads them.
struct ScanState {
    std::int32_t dataLength = 0;  // bytes of file data in the input buffer
    std::int32_t cursor = kNoCell;  // offset of the cell examined last
    std::int32_t position = 0;      // offset at which the running mode reads next
    std::int32_t regionEnd = 0;     // offset of the current region's end marker
};

// Bytes of zero slack that follow the file data in the input buffer.
inline constexpr std::int32_t kInputSlack = 8;

// Sources of this many bytes or more cannot be extracted: the output buffer of
// 4 x dataLength bytes would not fit a 32-bit size.
inline constexpr std::int64_t kMaxSourceLength = std::int64_t{1} << 30;

// The two modes. `input` holds state.dataLength bytes of file data followed by
// kInputSlack zero bytes; `output` has room for 2 x state.dataLength units and is
// zero on entry. Each returns the number of units written from output[0] on.
// The second form of ExtractFormat also tells which regions it found.
std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state,
                              std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output);
std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state,
                           std::span<char16_t> output, FormatRegions& found);

// Reads the source, runs the selected modes and writes the target. Returns an Alert
// for a missing path or a file that cannot be opened or written, otherwise the
// success text. Throws std::bad_alloc when a buffer cannot be had (the target then
// holds the byte-order mark alone and both files are closed). The job with its
// default options: see job_options.h for the others and for its report.
ExtractionOutcome RunExtraction(const ExtractionRequest& request);
