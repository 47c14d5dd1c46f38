// The extraction job: check the paths, open both files, write the byte-order mark,
// read the source whole, rescue the document (ExtractDocument) and write it.
#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <new>
#include <span>
#include <vector>

#include "files.h"
#include "qandor/document_package.h"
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
FileError ReadUnmeasured(SourceFile& source, std::vector<std::uint8_t>& bytes, StopToken stop) {
    const FileError error = source.ReadToEnd(bytes, static_cast<std::size_t>(kMaxSourceLength), stop);
    if (!error.failed() && bytes.size() >= static_cast<std::size_t>(kMaxSourceLength)) throw SourceTooLarge();
    return error;
}

// NewTargetBeingWritten()'s path, and whether it holds one: the flag is cleared before
// the path changes, so that a signal handler never reads half of one.
char newTargetNative[8192];
volatile std::sig_atomic_t newTargetPublished = 0;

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
        newTargetPublished = 0;
        if (!renamed) RemoveFile(path);
    }
    // Tells a signal handler which file to remove (NewTargetBeingWritten).
    void Publish() {
        newTargetPublished = 0;
#ifndef _WIN32
        const std::string native = LosslessUtf8FromUtf16(path);
        if (native.empty() || native.size() >= sizeof newTargetNative) return;
        std::copy(native.begin(), native.end(), newTargetNative);
        newTargetNative[native.size()] = '\0';
        newTargetPublished = 1;
#endif
    }
    // Once renamed, the file is the target: nothing for a handler to remove.
    void Renamed() {
        newTargetPublished = 0;
        renamed = true;
    }
};

// StopSignalsHeld's hold, and a signal a handler left while it held (HoldBackStopSignal).
std::atomic<int> stopsHeldBack{0};
std::atomic<int> heldBackSignal{0};

// The properties of an editable document: titled with the source's file name.
DocumentProperties DocumentPropertiesFor(const ExtractionRequest& request, const JobOptions& options) {
    std::u16string_view name = request.sourcePath;
#ifdef _WIN32
    const std::size_t slash = name.find_last_of(u"\\/:");
#else
    const std::size_t slash = name.find_last_of(u'/');
#endif
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    return {std::u16string(name), "Qandor", options.toolVersion, options.headingLanguage};
}

// Writes `bytes` after `heldMark` where one is held: a small piece in one write with it,
// joined on the stack.
bool WriteAfterMark(TargetFile& target, std::span<const std::uint8_t>& heldMark, const void* bytes, std::size_t size) {
    if (heldMark.empty()) return target.Write(bytes, size);
    const std::span<const std::uint8_t> mark = heldMark;
    heldMark = {};
    std::array<std::uint8_t, 4096> joined;
    if (mark.size() + size > joined.size()) return target.Write(mark.data(), mark.size()) && target.Write(bytes, size);
    std::copy(mark.begin(), mark.end(), joined.begin());
    std::copy_n(static_cast<const std::uint8_t*>(bytes), size,
                joined.begin() + static_cast<std::ptrdiff_t>(mark.size()));
    return target.Write(joined.data(), mark.size() + size);
}

}  // namespace

bool CanFlushNewTargetsTogether() { return FileSystemsCanBeFlushed(); }

std::u16string FlushNewTargets(const std::vector<std::u16string>& newTargets) {
    return FlushFileSystemsOf(newTargets).Reason();
}

std::u16string RenameNewTarget(const std::u16string& newTarget, const std::u16string& targetPath, bool replaceExisting,
                               bool& appeared, std::size_t linkFreeFrom) {
    const FileError error = ReplaceWith(newTarget, targetPath, replaceExisting ? Replace::Existing : Replace::Never,
                                        FolderFlush::Later, linkFreeFrom);
    appeared = error.kind() == FileError::Kind::Exists;
    return appeared ? std::u16string() : error.Reason();
}

void FlushFoldersOf(const std::vector<std::u16string>& targetPaths) { FlushFolders(targetPaths); }

void RemoveNewTarget(const std::u16string& newTarget) { RemoveFile(newTarget); }

const char* NewTargetBeingWritten() { return newTargetPublished != 0 ? newTargetNative : nullptr; }

StopSignalsHeld::StopSignalsHeld(bool hold) : held_(hold) {
    if (held_) stopsHeldBack.store(1);
}

StopSignalsHeld::~StopSignalsHeld() {
    if (!held_) return;
    stopsHeldBack.store(0);
    if (const int signal = heldBackSignal.exchange(0); signal != 0) std::raise(signal);
}

bool StopSignalsHeldBack() { return stopsHeldBack.load() != 0; }

void HoldBackStopSignal(int signal) { heldBackSignal.store(signal); }

const char* SourceTooLarge::what() const noexcept {
    return "the source is too large: a document may be at most 1 GiB less one byte";
}

WalkRootsHeld::WalkRootsHeld() { HoldWalkRoots(true); }
WalkRootsHeld::~WalkRootsHeld() { HoldWalkRoots(false); }

std::optional<ExtractedDocument> ExtractSource(const std::u16string& sourcePath, const JobOptions& options) {
    if (sourcePath.empty()) return std::nullopt;
    Opened<SourceFile> source = SourceFile::Open(
        sourcePath, options.followSourceLink ? SourceLink::Follow : SourceLink::Refuse, options.sourceLinkFreeFrom);
    if (!source) return std::nullopt;
    std::int64_t length = source->MeasureLength();
    std::vector<std::uint8_t> unmeasured;
    if (length < 0) {
        if (ReadUnmeasured(*source, unmeasured, options.stop).failed()) return std::nullopt;
        length = static_cast<std::int64_t>(unmeasured.size());
    }
    if (length >= kMaxSourceLength) throw SourceTooLarge();
    SourceBuffer bytes(length);
    if (!unmeasured.empty()) {
        std::copy(unmeasured.begin(), unmeasured.end(), bytes.data().begin());
    } else if (source->ReadInto(bytes.data().data(), bytes.data().size(), options.stop).failed()) {
        return std::nullopt;
    }
    source->Close();
    return ExtractDocument(std::move(bytes), options.mode, options.stop);
}

ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options, JobReport& report) {
    report = {};
    if (request.sourcePath.empty()) return Alert(messages::kNoSource);

    Opened<SourceFile> source =
        SourceFile::Open(request.sourcePath, options.followSourceLink ? SourceLink::Follow : SourceLink::Refuse,
                         options.sourceLinkFreeFrom);
    if (!source) return FileAlert(messages::kCannotOpenSource, request.sourcePath, source.error(), report);

    if (!options.toStandardOutput && request.targetPath.empty()) return Alert(messages::kNoTarget);

    // Opening the target truncates it: a target that is the source itself (by any
    // spelling or link) would destroy the source before it is read.
    const bool sameFile = options.toStandardOutput ? IdentityOfStandardOutput() == source->Identity()
                          : options.replaceTargetWhole && options.leaveNewTarget
                              ? false
                              : InspectTarget(source->Identity(), request.targetPath) == TargetStanding::SourceItself;
    if (sameFile) return Alert(messages::kSameFile);

    NewTargetName newTarget;
    std::optional<Opened<TargetFile>> opened;
    std::span<const std::uint8_t> heldMark;  // the byte-order mark, not written yet
    const bool toDocument = options.target != TargetKind::Text;
    bool written = true;
    // Opens the target and writes the byte-order mark; an Alert when it cannot be opened.
    const auto openTarget = [&]() -> std::optional<ExtractionOutcome> {
        const StopSignalsHeld held(options.replaceTargetWhole && !options.toStandardOutput);
        opened.emplace(options.toStandardOutput ? TargetFile::StandardOutput()
                       : options.replaceTargetWhole
                           ? TargetFile::CreateBeside(request.targetPath, newTarget.path, options.stop,
                                                      source->Standing(), options.replaceExistingTarget,
                                                      options.targetLinkFreeFrom)
                           : TargetFile::Open(request.targetPath));
        if (!*opened) {
            if (options.replaceTargetWhole) report.targetProblem = ProblemCreatingBeside(opened->error());
            return FileAlert(messages::kCannotOpenTarget, request.targetPath, opened->error(), report);
        }
        if (options.replaceTargetWhole) newTarget.Publish();
        const std::span<const std::uint8_t> byteOrderMark =
            toDocument ? std::span<const std::uint8_t>() : ByteOrderMark(options.encoding);
        // Where nothing can end the run between here and the text's first bytes with a
        // target that is kept (a new file is removed on failure; a target opened after the
        // rescue), the mark goes out with them, in one write.
        if (options.replaceTargetWhole || options.refuseNoText) {
            heldMark = byteOrderMark;
        } else {
            written = (*opened)->Write(byteOrderMark.data(), byteOrderMark.size());
        }
        return std::nullopt;
    };
    if (!options.refuseNoText) {
        if (std::optional<ExtractionOutcome> alert = openTarget()) return *alert;
    }

    std::int64_t length = source->MeasureLength();
    std::vector<std::uint8_t> unmeasured;
    if (length < 0) {
        const FileError error = ReadUnmeasured(*source, unmeasured, options.stop);
        if (error.failed()) return FileAlert(messages::kCannotOpenSource, request.sourcePath, error, report);
        length = static_cast<std::int64_t>(unmeasured.size());
    }
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length >= kMaxSourceLength) throw SourceTooLarge();
    if (length < 0) throw std::bad_alloc();
    report.sourceLength = length;

    ExtractedDocument document;
    {
        SourceBuffer bytes(length);
        if (unmeasured.empty()) {
            const FileError error = source->ReadInto(bytes.data().data(), bytes.data().size(), options.stop);
            if (error.failed()) return FileAlert(messages::kCannotOpenSource, request.sourcePath, error, report);
        } else {
            std::copy(unmeasured.begin(), unmeasured.end(), bytes.data().begin());
            unmeasured = {};
        }
        document = ExtractDocument(std::move(bytes), options.mode, options.stop);
    }
    if (options.documentOnly > 0) document = OneDocument(document, options.documentOnly);
    report.mode = document.mode;
    report.regions = document.regions;
    report.units = static_cast<std::int32_t>(document.units.size());
    report.rescue = document.rescue;
    if (options.refuseNoText) {
        if (!document.stopped && FoundNoText(report)) return {OutcomeKind::NoText, {}};
        if (std::optional<ExtractionOutcome> alert = openTarget()) return *alert;
    }
    Opened<TargetFile>& target = *opened;

    WriteCounts counts;
    std::u16string packFailure;
    if (toDocument) {
        std::string error;
        const std::optional<std::string> file = PackDocument(
            options.target, document, DocumentPropertiesFor(request, options), counts, error, options.stop);
        if (file) {
            written = target->Write(file->data(), file->size()) && written;
        } else {
            packFailure = Utf16FromLosslessUtf8(error);
            written = false;
        }
    } else {
        const bool unitsWritten = WriteDocument(
            document, options.encoding, options.unicode,
            [&](const void* bytes, std::size_t size) { return WriteAfterMark(*target, heldMark, bytes, size); },
            counts);
        written = unitsWritten && written;
        if (!heldMark.empty()) written = target->Write(heldMark.data(), heldMark.size()) && written;  // no text
    }
    report.replacedUnits = counts.replacedUnits;
    report.convertedUnits = counts.convertedUnits;

    document = {};
    source->Close();
    const bool leave = options.replaceTargetWhole && options.leaveNewTarget;
    if (leave) {
        target->StartWriteOut();
    } else if (options.replaceTargetWhole) {
        written = written && target->Flush();
    }
    written = target->Close() && written;
    FileError error = target->error();
    if (written && leave && packFailure.empty()) {
        if (options.stop.requested()) return FileAlert(messages::kCannotWriteTarget, request.targetPath, error, report);
        report.newTarget = newTarget.path;
        report.newTargetIdentity = target->Identity();
        newTarget.Renamed();
    } else if (written && options.replaceTargetWhole) {
        if (options.beforeReplace) options.beforeReplace();
        const bool stopped = options.stop.requested();
        if (!stopped) {
            error = ReplaceWith(newTarget.path, request.targetPath,
                                options.replaceExistingTarget ? Replace::Existing : Replace::Never, FolderFlush::Now,
                                options.targetLinkFreeFrom);
        }
        written = !stopped && !error.failed();
        if (written) newTarget.Renamed();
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
