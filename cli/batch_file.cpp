#include "batch_file.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "native_path.h"
#include "qandor/file_identity.h"
#include "qandor/lossless_utf8.h"
#include "qandor/messages.h"
#include "qandor/target_standing.h"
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

struct MadeFolders {
    std::vector<fs::path> made;  // the deepest last
    std::error_code error;       // of the mkdir that failed
};

// The folders above the target that do not exist yet, made. One that another process
// made meanwhile is taken as it is, and not counted as made here.
MadeFolders MakeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error)); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    MadeFolders folders;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, folders.error)) {
            folders.made.push_back(*it);
        } else if (folders.error) {
            break;
        }
    }
    return folders;
}

// Only folders this document made, and only while they are empty: another batch into
// the same folder may have written there meanwhile.
void RemoveFolders(const std::vector<fs::path>& made) {
    std::error_code ignored;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);
}

std::u16string CannotOpenTarget(const std::u16string& target, const std::error_code& error) {
    return std::u16string(messages::kCannotOpenTarget) + target + u": " + Utf16FromLosslessUtf8(error.message());
}

}  // namespace

FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const FileIdentity> batchSources) {
    FileResult result;
    result.source = file.source;
    result.target = file.target;
    result.to = settings.to;
    // A document always holds Unicode Mongolian: its conversions are counted.
    result.countConverted = settings.unicode || settings.to != TargetKind::Text;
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
    const ExtractionRequest request = RequestFor(file.source, file.target);
    JobOptions options = OptionsFor(settings.mode, settings.encoding, settings.unicode, settings.to);
    options.unicodeSpelling = settings.unicodeSpelling;
    options.replaceTargetWhole = true;
    // Without --force nothing is replaced, also not a target that appeared meanwhile.
    options.replaceExistingTarget = settings.force;
    options.stop = settings.stop;
    if (settings.meanwhile) options.beforeReplace = [&] { settings.meanwhile(BatchSettings::Moment::BeforeReplace); };

    std::vector<fs::path> madeFolders;
    std::u16string failure;
    for (int attempt = 0;; ++attempt) {
        if (settings.makeFolders) {
            MadeFolders folders = MakeFolders(NativePath(file.target).parent_path());
            madeFolders.insert(madeFolders.end(), folders.made.begin(), folders.made.end());
            if (folders.error) {
                RemoveFolders(madeFolders);
                return Failed(result, CannotOpenTarget(file.target, folders.error));
            }
        }
        if (settings.meanwhile) settings.meanwhile(BatchSettings::Moment::FoldersMade);
        failure.clear();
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
        // Another batch into the same --out may remove an empty folder it made just as
        // this one is about to write there: the folder is made again, once.
        const bool folderVanished = result.report.targetProblem == TargetProblem::FolderMissing;
        if (!(folderVanished && settings.makeFolders && attempt == 0)) break;
    }
    if (settings.stop.requested() && !failure.empty()) failure = texts::kInterrupted;
    if (!failure.empty()) {
        RemoveFolders(madeFolders);
        switch (result.report.targetProblem) {
            case TargetProblem::Appeared:
                result.status = FileStatus::Skipped;
                result.report = {};
                result.message = texts::kTargetExists;
                return result;
            case TargetProblem::FolderRefusesNewFile:
                if (NameExists(file.target)) failure = texts::kFolderNotWritable;
                break;
            default: break;
        }
        return Failed(result, failure);
    }
    result.status = FileStatus::Extracted;
    return result;
}
