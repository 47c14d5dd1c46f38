#include "document/source_buffer.h"
#include "job/files.h"
#include "qandor/job.h"
#include "qandor/messages.h"
#include "qandor/target_standing.h"

namespace qandor {

namespace {

ExtractionOutcome Alert(std::u16string_view message, std::u16string_view path = {}) {
    std::u16string text(message);
    text += path;
    return {OutcomeKind::Alert, std::move(text)};
}

// An Alert for a file that could not be opened or written, with the system's reason in
// the report.
ExtractionOutcome FileAlert(std::u16string_view message, std::u16string_view path, JobReport& report) {
    report.failureReason = LastFileError();
    return Alert(message, path);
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

}  // namespace

JobReport DocumentReport(const RescuedDocument& document, const WriteCounts& counts) {
    JobReport report;
    report.sourceLength = document.sourceLength;
    report.mode = document.mode;
    report.regions = document.regions;
    report.units = static_cast<std::int32_t>(document.units.size());
    report.replacedUnits = counts.replacedUnits;
    report.convertedUnits = counts.convertedUnits;
    report.rescue = document.rescue;
    return report;
}

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options, JobReport& report) {
    report = {};
    if (request.sourcePath.empty()) return Alert(messages::kNoSource);

    std::optional<SourceFile> source = SourceFile::Open(request.sourcePath);
    if (!source) return FileAlert(messages::kCannotOpenSource, request.sourcePath, report);

    if (!options.toStandardOutput && request.targetPath.empty()) return Alert(messages::kNoTarget);

    // Opening the target truncates it: a target that is the source itself (by any
    // spelling or link) would destroy the source before it is read.
    const bool sameFile = options.toStandardOutput
                              ? IdentityOfStandardOutput() == source->Identity()
                              : InspectTarget(source->Identity(), request.targetPath) == TargetStanding::SourceItself;
    if (sameFile) return Alert(messages::kSameFile);

    NewTargetName newTarget;
    std::optional<TargetFile> target = options.toStandardOutput ? TargetFile::StandardOutput()
                                       : options.replaceTargetWhole
                                           ? TargetFile::CreateBeside(request.targetPath, newTarget.path, options.stop)
                                           : TargetFile::Open(request.targetPath);
    if (!target) return FileAlert(messages::kCannotOpenTarget, request.targetPath, report);

    const std::span<const std::uint8_t> byteOrderMark = ByteOrderMark(options.encoding);
    bool written = target->Write(byteOrderMark.data(), byteOrderMark.size());

    const std::int64_t length = source->MeasureLength();
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length < 0 || length >= kMaxSourceLength) throw std::bad_alloc();
    report.sourceLength = length;

    RescuedDocument document;
    {
        SourceBuffer bytes(length);
        source->ReadInto(bytes.data().data(), bytes.data().size());
        document = RescueSource(std::move(bytes), options.mode, options.stop);
    }
    report.mode = document.mode;
    report.regions = document.regions;
    report.units = static_cast<std::int32_t>(document.units.size());
    report.rescue = document.rescue;

    WriteCounts counts;
    const bool unitsWritten = WriteDocument(
        document, options.encoding, options.convertToUnicode,
        [&](const void* bytes, std::size_t size) { return target->Write(bytes, size); }, counts);
    report.replacedUnits = counts.replacedUnits;
    report.convertedUnits = counts.convertedUnits;
    written = unitsWritten && written;

    document = {};
    source->Close();
    if (options.replaceTargetWhole) written = written && target->Flush();
    written = target->Close() && written;
    if (written && options.replaceTargetWhole) {
        written = !options.stop.requested() && ReplaceWith(newTarget.path, request.targetPath);
        newTarget.renamed = written;
    }

    if (!written) return FileAlert(messages::kCannotWriteTarget, request.targetPath, report);
    return {OutcomeKind::Result, std::u16string(messages::kSuccess) + request.targetPath};
}

}  // namespace qandor
