#include "batch_file.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "native_path.h"
#include "qandor/lossless_utf8.h"
#include "qandor/messages.h"
#include "qandor/target_standing.h"
#include "stop_signals.h"
#include "texts.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

FileResult Failed(FileResult result, std::u16string_view message) {
    result.status = FileStatus::Failed;
    result.report = {};
    result.message = message;
    return result;
}

// The folders above the target that do not exist yet, made; the deepest last.
std::vector<fs::path> MakeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error)); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    std::vector<fs::path> made;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, error)) break;  // a folder that cannot be made fails in the job
        made.push_back(*it);
    }
    return made;
}

void RemoveFolders(const std::vector<fs::path>& made) {
    std::error_code ignored;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);
}

}  // namespace

FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const FileIdentity> batchSources) {
    FileResult result;
    result.source = file.source;
    result.target = file.target;
    result.countConverted = settings.unicode;
    if (!file.problem.empty()) return Failed(result, file.problem);

    // A source that cannot be read fails in the job, before the target is looked at.
    if (const std::optional<FileIdentity> source = IdentityOfExistingFile(file.source)) {
        switch (InspectTarget(*source, file.target, batchSources)) {
            case TargetStanding::SourceItself: return Failed(result, messages::kSameFile);
            case TargetStanding::AnotherSource: return Failed(result, texts::kTargetIsAnotherSource);
            case TargetStanding::NotAFile: return Failed(result, texts::kTargetIsNoFile);
            case TargetStanding::Existing:
                if (settings.force) break;
                result.status = FileStatus::Skipped;
                result.message = texts::kTargetExists;
                return result;
            case TargetStanding::Free: break;
        }
    }
    const std::vector<fs::path> madeFolders =
        settings.makeFolders ? MakeFolders(NativePath(file.target).parent_path()) : std::vector<fs::path>{};

    const ExtractionRequest request = RequestFor(file.source, file.target);
    JobOptions options = OptionsFor(settings.mode, settings.encoding, settings.unicode);
    options.replaceTargetWhole = true;
    options.stop = StopSignalToken();

    std::u16string failure;
    try {
        const ExtractionOutcome outcome = RunExtraction(request, options, result.report);
        if (outcome.kind == OutcomeKind::Alert) {
            failure = outcome.text;
            if (!result.report.failureReason.empty()) failure += u": " + result.report.failureReason;
        }
    } catch (const std::bad_alloc&) {
        failure = texts::kOutOfMemory;
    } catch (const std::exception& error) {
        failure = Utf16FromLosslessUtf8(error.what());
    }
    if (StopRequested() != 0 && !failure.empty()) failure = texts::kInterrupted;
    if (!failure.empty()) {
        RemoveFolders(madeFolders);
        return Failed(result, failure);
    }
    result.status = FileStatus::Extracted;
    return result;
}
