#include "batch_file.h"

#include <filesystem>
#include <new>
#include <optional>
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

// The file system decides which names are one: a name that differs from one written
// already only in letter case is that file where the system folds case.
std::optional<std::u16string> WrittenAlready(const std::u16string& target, const WrittenTargets* written) {
    if (written == nullptr || written->empty()) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOfExistingFile(target);
    if (!identity) return std::nullopt;
    const auto earlier = written->find({identity->device, identity->index});
    if (earlier == written->end()) return std::nullopt;
    return std::u16string(texts::kSameTargetAs) + earlier->second + std::u16string(texts::kNotWrittenTwice);
}

void AddWritten(const std::u16string& target, const std::u16string& source, WrittenTargets* written,
                std::optional<FileIdentity> identity = std::nullopt) {
    if (written == nullptr) return;
    if (!identity) identity = IdentityOfExistingFile(target);
    if (identity) {
        written->emplace(std::pair{identity->device, identity->index}, source);
    }
}

std::u16string CannotOpenTarget(const std::u16string& target, const std::error_code& error) {
    return std::u16string(messages::kCannotOpenTarget) + target + u": " + Utf16FromLosslessUtf8(error.message());
}

}  // namespace

FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const FileIdentity> batchSources, WrittenTargets* written,
                              PendingTarget* pending) {
    FileResult result;
    result.source = file.source;
    result.target = file.target;
    result.to = settings.to;
    // A document always holds Unicode Mongolian: its conversions are counted.
    result.countConverted = settings.unicode.has_value() || settings.to != TargetKind::Text;
    if (!file.problem.empty()) return Failed(result, file.problem);
    if (!file.skipped.empty()) {
        result.status = FileStatus::Skipped;
        result.message = file.skipped;
        return result;
    }

    // A group's targets are compared when they are renamed (FinishGroup).
    if (pending == nullptr) {
        if (std::optional<std::u16string> same = WrittenAlready(file.target, written)) return Failed(result, *same);
    }
    // A source that cannot be read fails in the job, before the target is looked at.
    const std::optional<FileIdentity> source =
        file.sourceIdentity ? file.sourceIdentity : IdentityOfExistingFile(file.source);
    if (source) {
        // A target that no listing of its folder held is not looked at again where nothing
        // at its name is ever replaced: one that appears meanwhile is refused at the rename
        // (FinishGroup), and the document skipped then.
        const bool free = pending != nullptr && !settings.force && file.targetUnlisted;
        switch (free ? TargetStanding::Free : InspectTarget(*source, file.target, batchSources)) {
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
    options.headingLanguage = settings.headingLanguage;
    options.documentOnly = file.document;
    options.replaceTargetWhole = true;
    options.followSourceLink = !file.walked;
    options.sourceLinkFreeFrom = file.sourceLinkFreeFrom;
    options.targetLinkFreeFrom = file.targetLinkFreeFrom;
    // Without --force nothing is replaced, also not a target that appeared meanwhile.
    options.replaceExistingTarget = settings.force;
    options.stop = settings.stop;
    if (settings.meanwhile) options.beforeReplace = [&] { settings.meanwhile(BatchSettings::Moment::BeforeReplace); };
    options.leaveNewTarget = pending != nullptr;

    std::vector<fs::path> madeFolders;
    std::u16string failure;
    bool noText = false;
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
            noText = outcome.kind == OutcomeKind::NoText;
            if (outcome.kind == OutcomeKind::Alert) {
                failure = outcome.text;
                if (!result.report.failureReason.empty()) failure += u": " + result.report.failureReason;
            }
        } catch (const SourceTooLarge& tooLarge) {
            failure = Utf16FromLosslessUtf8(tooLarge.what());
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
    if (noText) {
        RemoveFolders(madeFolders);
        result.status = FileStatus::NoText;
        result.report.units = 0;  // none written: a heading alone is no text
        result.message = texts::kNoTextFound;
        return result;
    }
    result.status = FileStatus::Extracted;
    if (pending != nullptr) {
        pending->newTarget = std::move(result.report.newTarget);
        pending->identity = result.report.newTargetIdentity;
        result.report.newTarget.clear();
        result.report.newTargetIdentity.reset();
        pending->madeFolders = std::move(madeFolders);
        pending->linkFreeFrom = file.targetLinkFreeFrom;
    } else {
        AddWritten(file.target, file.source, written);
    }
    return result;
}

void FinishGroup(std::span<FileResult> results, std::span<PendingTarget> pending, const BatchSettings& settings,
                 WrittenTargets* written, const std::function<bool(FileResult&)>& finished) {
    std::vector<std::u16string> newTargets;
    for (const PendingTarget& target : pending) {
        if (!target.newTarget.empty()) newTargets.push_back(target.newTarget);
    }
    // A flush that fails before any rename: no target of the group is written. A stop
    // asked for meanwhile leaves the documents that were complete to be written.
    std::u16string reason;
    if (!newTargets.empty()) reason = FlushNewTargets(newTargets);
    std::vector<std::u16string> renamed;
    bool reporting = true;
    for (std::size_t i = 0; i < results.size() && i < pending.size(); ++i) {
        PendingTarget& target = pending[i];
        FileResult& result = results[i];
        if (target.newTarget.empty()) {
            reporting = reporting && finished(result);
            continue;
        }
        if (!reporting) {  // what cannot be told is not written
            RemoveNewTarget(target.newTarget);
            RemoveFolders(target.madeFolders);
            continue;
        }
        std::optional<std::u16string> failure;
        if (!reason.empty()) {
            failure = std::u16string(messages::kCannotWriteTarget) + result.target + u": " + reason;
        } else {
            if (settings.meanwhile) settings.meanwhile(BatchSettings::Moment::BeforeReplace);
            // A rename that replaces must first be told whether the name is one of a target
            // written already; one that never replaces finds out when it is refused.
            if (settings.force) failure = WrittenAlready(result.target, written);
        }
        bool appeared = false;
        if (!failure) {
            const std::u16string renameFailure =
                RenameNewTarget(target.newTarget, result.target, settings.force, appeared, target.linkFreeFrom);
            if (!renameFailure.empty()) {
                failure = std::u16string(messages::kCannotWriteTarget) + result.target + u": " + renameFailure;
            } else if (appeared) {
                failure = WrittenAlready(result.target, written);
                appeared = !failure;
            }
        }
        if (!failure && !appeared) {
            renamed.push_back(result.target);
            AddWritten(result.target, result.source, written, target.identity);
        } else {
            RemoveNewTarget(target.newTarget);
            RemoveFolders(target.madeFolders);
            if (appeared) {
                result.status = FileStatus::Skipped;
                result.report = {};
                result.message = texts::kTargetExists;
            } else {
                result = Failed(std::move(result), *failure);
            }
        }
        reporting = finished(result);
    }
    FlushFoldersOf(renamed);
}
