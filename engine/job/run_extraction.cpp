// The extraction job: check the paths, open both files, write the byte-order mark,
// read the source whole, run the selected modes, write their units (converted to Unicode
// Mongolian when asked).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "format/format_mode.h"
#include "job.h"
#include "job/files.h"
#include "job/messages.h"
#include "job/target_standing.h"
#include "job/zeroed_buffer.h"
#include "modes.h"
#include "rescue/rescue_mode.h"
#include "text/menksoft_to_unicode.h"
#include "text/target_encoding.h"

namespace qandor {

namespace {

ExtractionOutcome Alert(std::u16string_view message, std::u16string_view path = {}) {
    std::u16string text(message);
    text += path;
    return {OutcomeKind::Alert, std::move(text)};
}

// An Alert for a file that could not be opened or written, with the system's reason in
// the report.
ExtractionOutcome FileAlert(std::u16string_view message, std::u16string_view path, const FileError& error,
                            JobReport& report) {
    report.failureReason = error.Reason();
    return Alert(message, path);
}

TargetProblem ProblemCreatingBeside(const FileError& error) {
    switch (error.kind()) {
        case FileError::Kind::NotFound: return TargetProblem::FolderMissing;
        case FileError::Kind::AccessDenied: return TargetProblem::FolderRefusesNewFile;
        default: return TargetProblem::None;
    }
}

// The source's bytes, for a source whose length cannot be measured (a file of /proc):
// read to its end. Throws std::bad_alloc beyond the longest source the job takes.
FileError ReadUnmeasured(SourceFile& source, std::vector<std::uint8_t>& bytes) {
    const FileError error = source.ReadToEnd(bytes, static_cast<std::size_t>(kMaxSourceLength));
    if (!error.failed() && bytes.size() >= static_cast<std::size_t>(kMaxSourceLength)) throw std::bad_alloc();
    return error;
}

// The new file that replaceTargetWhole writes: removed when the run ends without having
// renamed it over the target (an Alert, out of memory, a stop). Declared before the
// TargetFile, so that the file is closed before it is removed.
class NewTargetName {
public:
    std::u16string path;
    bool renamed = false;
    NewTargetName() = default;
    NewTargetName(const NewTargetName&) = delete;
    NewTargetName& operator=(const NewTargetName&) = delete;
    ~NewTargetName() {
        if (!renamed) RemoveFile(path);
    }
};

// Units other than the line ends: what auto mode compares.
std::int64_t TextUnits(std::span<const char16_t> units) {
    return static_cast<std::int64_t>(units.size()) -
           std::count_if(units.begin(), units.end(), [](char16_t unit) { return unit == u'\r' || unit == u'\n'; });
}

std::span<const char16_t> Units(std::span<const char16_t> output, const TextStretch& stretch) {
    return output.subspan(static_cast<std::size_t>(stretch.begin),
                          static_cast<std::size_t>(stretch.end - stretch.begin));
}

std::int64_t StretchTextUnits(std::span<const char16_t> output, const TextStretches& texts) {
    std::int64_t count = 0;
    for (const TextStretch& stretch : texts) count += TextUnits(Units(output, stretch));
    return count;
}

// Units converted at a time: the converted text is longer than the units it comes from,
// and only one piece of it is held at once, however large the document.
constexpr std::size_t kConversionPieceUnits = 64 * 1024;

// Converts the units to Unicode Mongolian and writes them in the encoding, a piece at a
// time, each piece ending where the conversion allows a cut. False when a write failed.
bool WriteConverted(TargetFile& target, TargetEncoding encoding, std::span<const char16_t> units, JobReport& report) {
    const std::u16string_view text(units.data(), units.size());
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = NextMenksoftCut(text, std::min(text.size(), begin + kConversionPieceUnits));
        MenksoftConversion piece = ConvertMenksoftToUnicodeCounted(text.substr(begin, end - begin));
        report.convertedUnits += static_cast<std::int64_t>(piece.glyphsConverted);
        if (!WriteUnits(target, encoding, std::span<char16_t>(piece.text), report.replacedUnits)) {
            return false;
        }
        begin = end;
    }
    return true;
}

// A mode's output with each stretch of text converted as text that begins and ends
// there; the banners and headings around them are written as they are.
bool WriteTextsConverted(TargetFile& target, TargetEncoding encoding, std::span<char16_t> units,
                         const TextStretches& texts, JobReport& report) {
    std::size_t written = 0;
    for (const TextStretch& stretch : texts) {
        const auto begin = static_cast<std::size_t>(stretch.begin);
        if (!WriteUnits(target, encoding, units.subspan(written, begin - written), report.replacedUnits) ||
            !WriteConverted(target, encoding, Units(units, stretch), report)) {
            return false;
        }
        written = static_cast<std::size_t>(stretch.end);
    }
    return WriteUnits(target, encoding, units.subspan(written), report.replacedUnits);
}

}  // namespace

bool AutoTakesCharRange(const FormatRegions& regions, std::int64_t formatTextUnits, std::int64_t charRangeTextUnits) {
    if (!regions.any()) return true;
    return formatTextUnits * kAutoFormatShareDenominator < charRangeTextUnits * kAutoFormatShareNumerator;
}

ExtractionOutcome RunExtraction(const ExtractionRequest& request) {
    JobReport report;
    return RunExtraction(request, JobOptions{}, report);
}

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options, JobReport& report) {
    report = {};
    if (request.sourcePath.empty()) return Alert(messages::kNoSource);

    Opened<SourceFile> source = SourceFile::Open(request.sourcePath);
    if (!source) return FileAlert(messages::kCannotOpenSource, request.sourcePath, source.error(), report);

    if (!options.toStandardOutput && request.targetPath.empty()) return Alert(messages::kNoTarget);

    // Opening the target truncates it: a target that is the source itself (by any
    // spelling or link) would destroy the source before it is read.
    const bool sameFile = options.toStandardOutput
                              ? IdentityOfStandardOutput() == source->Identity()
                              : InspectTarget(source->Identity(), request.targetPath) == TargetStanding::SourceItself;
    if (sameFile) return Alert(messages::kSameFile);

    NewTargetName newTarget;
    Opened<TargetFile> target = options.toStandardOutput ? TargetFile::StandardOutput()
                                : options.replaceTargetWhole
                                    ? TargetFile::CreateBeside(request.targetPath, newTarget.path, options.stop)
                                    : TargetFile::Open(request.targetPath);
    if (!target) {
        if (options.replaceTargetWhole) report.targetProblem = ProblemCreatingBeside(target.error());
        return FileAlert(messages::kCannotOpenTarget, request.targetPath, target.error(), report);
    }

    const std::span<const std::uint8_t> byteOrderMark = ByteOrderMark(options.encoding);
    bool written = target->Write(byteOrderMark.data(), byteOrderMark.size());

    std::int64_t length = source->MeasureLength();
    std::vector<std::uint8_t> unmeasured;
    if (length < 0) {
        const FileError error = ReadUnmeasured(*source, unmeasured);
        if (error.failed()) return FileAlert(messages::kCannotOpenSource, request.sourcePath, error, report);
        length = static_cast<std::int64_t>(unmeasured.size());
    }
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length < 0 || length >= kMaxSourceLength) throw std::bad_alloc();
    report.sourceLength = length;

    ScanState state;
    state.dataLength = static_cast<std::int32_t>(length);
    const auto dataLength = static_cast<std::size_t>(length);

    ZeroedBuffer<std::uint8_t> input(dataLength + kInputSlack);
    if (unmeasured.empty()) {
        source->ReadInto(input.span().data(), dataLength);
    } else {
        std::copy(unmeasured.begin(), unmeasured.end(), input.span().begin());
        unmeasured = {};
    }
    ZeroedBuffer<char16_t> output(2 * dataLength);

    std::int32_t outputCount = 0;
    FormatRegions regions;
    // Where the document's text lies in the output, when the mode put headings around it.
    TextStretches texts;
    bool headed = false;
    const auto extractFormat = [&] {
        state = ScanState{};
        state.dataLength = static_cast<std::int32_t>(length);
        FormatTrace trace;
        outputCount = ExtractFormatTraced(input.span(), state, output.span(), trace);
        regions = FoundRegions(trace);
        report.mode = ModeUsed::Format;
        report.regions = regions;
        texts.clear();
        headed = regions.any();
        AddRegionTexts(trace, texts);
    };
    const auto extractCharRange = [&] {
        state = ScanState{};
        state.dataLength = static_cast<std::int32_t>(length);
        outputCount = ExtractCharRange(input.span(), state, output.span());
        report.mode = ModeUsed::CharRange;
        headed = false;
    };
    const auto clearOutput = [&] { std::memset(output.span().data(), 0, output.span().size_bytes()); };
    const auto produced = [&] { return output.span().first(static_cast<std::size_t>(outputCount)); };

    // The command line's mode choice, or else the dialog's two flags.
    const ExtractionMode mode = options.mode.value_or(
        request.charRangeMode && !request.formatMode ? ExtractionMode::CharRange : ExtractionMode::Format);
    if (!options.mode && !request.formatMode && !request.charRangeMode) {
        // Neither mode: the target holds the byte-order mark alone.
    } else if (!options.mode && request.formatMode && request.charRangeMode) {
        // As the dialog runs both: character-range mode on the state format mode left.
        extractFormat();
        outputCount = ExtractCharRange(input.span(), state, output.span());
        report.mode = ModeUsed::CharRange;
        headed = false;
    } else if (mode == ExtractionMode::Rescue) {
        RescueCounts counts;
        outputCount = ExtractRescue(input.span(), state, output.span(), regions, counts, texts);
        headed = true;
        report.mode = ModeUsed::Rescue;
        report.regions = regions;
        report.rescue = counts;
    } else if (mode == ExtractionMode::Auto) {
        // Auto mode counts what each mode gets out of the document; character-range mode
        // runs first, as format mode's target is the one usually kept.
        extractCharRange();
        report.charRangeTextUnits = TextUnits(produced());
        clearOutput();
        extractFormat();
        report.formatTextUnits = StretchTextUnits(output.span(), texts);
        if (AutoTakesCharRange(regions, report.formatTextUnits, report.charRangeTextUnits)) {
            clearOutput();
            extractCharRange();
        }
    } else if (mode == ExtractionMode::Format) {
        extractFormat();
    } else {
        extractCharRange();
    }
    report.units = outputCount;

    // Transforms of the extracted text belong here, between the modes and the encoding.
    const std::span<char16_t> units = produced();
    bool unitsWritten;
    if (!options.convertToUnicode) {
        unitsWritten = WriteUnits(*target, options.encoding, units, report.replacedUnits);
    } else if (headed) {
        unitsWritten = WriteTextsConverted(*target, options.encoding, units, texts, report);
    } else {
        unitsWritten = WriteConverted(*target, options.encoding, units, report);
    }
    written = unitsWritten && written;

    input.Free();
    output.Free();
    source->Close();
    if (options.replaceTargetWhole) written = written && target->Flush();
    written = target->Close() && written;
    FileError error = target->error();
    if (written && options.replaceTargetWhole) {
        if (options.beforeReplace) options.beforeReplace();
        const bool stopped = options.stop.requested();
        if (!stopped) {
            error = ReplaceWith(newTarget.path, request.targetPath,
                                options.replaceExistingTarget ? Replace::Existing : Replace::Never);
        }
        written = !stopped && !error.failed();
        newTarget.renamed = written;
        if (error.kind() == FileError::Kind::Exists) report.targetProblem = TargetProblem::Appeared;
    }

    if (!written) return FileAlert(messages::kCannotWriteTarget, request.targetPath, error, report);
    return {OutcomeKind::Result, std::u16string(messages::kSuccess) + request.targetPath};
}

}  // namespace qandor
