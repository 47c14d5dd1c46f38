// The extraction job: check the paths, open both files, write the byte-order mark,
// read the source whole, run the selected modes, write their units (converted to Unicode
// Mongolian when asked).
#include <algorithm>
#include <new>

#include "modes.h"
#include "job/files.h"
#include "job.h"
#include "text/menksoft_to_unicode.h"
#include "job/messages.h"
#include "text/target_encoding.h"
#include "job/zeroed_buffer.h"

namespace qandor {

namespace {

ExtractionOutcome Alert(std::u16string_view message, std::u16string_view path = {}) {
    std::u16string text(message);
    text += path;
    return {OutcomeKind::Alert, std::move(text)};
}

// Units converted at a time: the converted text is longer than the units it comes from,
// and only one piece of it is held at once, however large the document.
constexpr std::size_t kConversionPieceUnits = 64 * 1024;

// Converts the units to Unicode Mongolian and writes them in the encoding, a piece at a
// time, each piece ending where the conversion allows a cut. False when a write failed.
bool WriteConverted(TargetFile& target, TargetEncoding encoding, std::span<const char16_t> units,
                    JobReport& report) {
    const std::u16string_view text(units.data(), units.size());
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end =
            NextMenksoftCut(text, std::min(text.size(), begin + kConversionPieceUnits));
        MenksoftConversion piece = ConvertMenksoftToUnicodeCounted(text.substr(begin, end - begin));
        report.convertedUnits += static_cast<std::int64_t>(piece.glyphsConverted);
        if (!WriteUnits(target, encoding, std::span<char16_t>(piece.text), report.replacedUnits)) {
            return false;
        }
        begin = end;
    }
    return true;
}

}  // namespace

ExtractionOutcome RunExtraction(const ExtractionRequest& request) {
    JobReport report;
    return RunExtraction(request, JobOptions{}, report);
}

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options,
                                JobReport& report) {
    report = {};
    if (request.sourcePath.empty()) return Alert(messages::kNoSource);

    std::optional<SourceFile> source = SourceFile::Open(request.sourcePath);
    if (!source) return Alert(messages::kCannotOpenSource, request.sourcePath);

    if (!options.toStandardOutput && request.targetPath.empty()) return Alert(messages::kNoTarget);

    // Opening the target truncates it: a target that is the source itself (by any
    // spelling or link) would destroy the source before it is read.
    const std::optional<FileIdentity> targetIdentity =
        options.toStandardOutput ? IdentityOfStandardOutput() : IdentityOfExistingFile(request.targetPath);
    if (targetIdentity == source->Identity()) return Alert(messages::kSameFile);

    std::optional<TargetFile> target =
        options.toStandardOutput ? TargetFile::StandardOutput() : TargetFile::Open(request.targetPath);
    if (!target) return Alert(messages::kCannotOpenTarget, request.targetPath);

    const std::span<const std::uint8_t> byteOrderMark = ByteOrderMark(options.encoding);
    bool written = target->Write(byteOrderMark.data(), byteOrderMark.size());

    const std::int64_t length = source->MeasureLength();
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length < 0 || length >= kMaxSourceLength) throw std::bad_alloc();
    report.sourceLength = length;

    ScanState state;
    state.dataLength = static_cast<std::int32_t>(length);
    const auto dataLength = static_cast<std::size_t>(length);

    ZeroedBuffer<std::uint8_t> input(dataLength + kInputSlack);
    source->ReadInto(input.span().data(), dataLength);
    ZeroedBuffer<char16_t> output(2 * dataLength);

    // The command line's mode choice, or else the dialog's two flags.
    const bool formatMode = options.mode ? *options.mode != ExtractionMode::CharRange : request.formatMode;
    const bool charRangeMode = options.mode ? *options.mode == ExtractionMode::CharRange : request.charRangeMode;
    const bool charRangeWhenNoRegion = options.mode == ExtractionMode::Auto;

    std::int32_t outputCount = 0;
    FormatRegions regions;
    if (formatMode) {
        outputCount = ExtractFormat(input.span(), state, output.span(), regions);
        report.mode = ModeUsed::Format;
        report.regions = regions;
    }
    // Where format mode found nothing to decode, character-range mode is the way out
    // that the help text recommends.
    const bool fallBack = formatMode && charRangeWhenNoRegion && !regions.any();
    if (charRangeMode || fallBack) {
        outputCount = ExtractCharRange(input.span(), state, output.span());
        report.mode = ModeUsed::CharRange;
    }
    report.units = outputCount;

    // Transforms of the extracted text belong here, between the modes and the encoding.
    const std::span<char16_t> units = output.span().first(static_cast<std::size_t>(outputCount));
    const bool unitsWritten = options.convertToUnicode
                                  ? WriteConverted(*target, options.encoding, units, report)
                                  : WriteUnits(*target, options.encoding, units, report.replacedUnits);
    written = unitsWritten && written;

    input.Free();
    output.Free();
    source->Close();
    written = target->Close() && written;

    if (!written) return Alert(messages::kCannotWriteTarget, request.targetPath);
    return {OutcomeKind::Result, std::u16string(messages::kSuccess) + request.targetPath};
}

}  // namespace qandor
