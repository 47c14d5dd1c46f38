// The extraction job: check the paths, open both files, write the byte-order mark,
// read the source whole, rescue the document (RescueDocument) and write it.
#include <algorithm>
#include <new>
#include <vector>

#include "job/files.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "qandor/messages.h"
#include "qandor/source_buffer.h"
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

// The properties of an editable document: titled with the source's file name.
DocumentProperties DocumentPropertiesFor(const ExtractionRequest& request, const JobOptions& options) {
    std::u16string_view name = request.sourcePath;
#ifdef _WIN32
    const std::size_t slash = name.find_last_of(u"\\/:");
#else
    const std::size_t slash = name.find_last_of(u'/');
#endif
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    return {std::u16string(name), "Qandor", options.toolVersion};
}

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

    const bool toDocument = options.target != TargetKind::Text;
    const std::span<const std::uint8_t> byteOrderMark =
        toDocument ? std::span<const std::uint8_t>() : ByteOrderMark(options.encoding);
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

    RescuedDocument document;
    {
        SourceBuffer bytes(length);
        if (unmeasured.empty()) {
            source->ReadInto(bytes.data().data(), bytes.data().size());
        } else {
            std::copy(unmeasured.begin(), unmeasured.end(), bytes.data().begin());
            unmeasured = {};
        }
        document = RescueDocument(std::move(bytes), options.mode, options.stop);
    }
    report.mode = document.mode;
    report.regions = document.regions;
    report.units = static_cast<std::int32_t>(document.units.size());
    report.rescue = document.rescue;

    WriteCounts counts;
    std::u16string packFailure;
    if (toDocument) {
        std::optional<std::string> file;
        std::string error = "the documents (.docx, .odt) are not in this build";
        if (options.packDocument != nullptr) {
            file =
                options.packDocument(options.target, document, DocumentPropertiesFor(request, options), counts, error);
        }
        if (file) {
            written = target->Write(file->data(), file->size()) && written;
        } else {
            packFailure = Utf16FromLosslessUtf8(error);
            written = false;
        }
    } else {
        const bool unitsWritten = WriteDocument(
            document, options.encoding, options.convertToUnicode,
            [&](const void* bytes, std::size_t size) { return target->Write(bytes, size); }, counts,
            options.unicodeSpelling);
        written = unitsWritten && written;
    }
    report.replacedUnits = counts.replacedUnits;
    report.convertedUnits = counts.convertedUnits;

    document = {};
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

    if (!packFailure.empty()) {
        report.failureReason = packFailure;
        return Alert(messages::kCannotWriteTarget, request.targetPath);
    }
    if (!written) return FileAlert(messages::kCannotWriteTarget, request.targetPath, error, report);
    return {OutcomeKind::Result, std::u16string(messages::kSuccess) + request.targetPath};
}

}  // namespace qandor
