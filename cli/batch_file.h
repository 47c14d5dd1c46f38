// Extracts one planned document of a batch: the existing-target policy, then the job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch_plan.h"
#include "command_line.h"
#include "file_result.h"

struct BatchSettings {
    qandor::ExtractionMode mode = qandor::ExtractionMode::Rescue;
    qandor::TargetEncoding encoding = qandor::TargetEncoding::Utf16LittleEndian;
    qandor::UnicodeConversion unicode;                 // convert to Unicode Mongolian
    qandor::TargetKind to = qandor::TargetKind::Text;  // the text, or a .docx or .odt
    bool force = false;                                // overwrite existing targets
    bool makeFolders = false;                          // create the target's folder when it is missing (--out)
    qandor::StopToken stop;                            // a stop asked for: the document fails, interrupted
    // The language of a document's heading over recovered text.
    qandor::HeadingLanguage headingLanguage = qandor::HeadingLanguage::Mongolian;
    // Where a test acts as another process would, at the moments a batch's files can
    // change under it: once the target's folders are made, and just before the rename
    // (JobOptions::beforeReplace).
    enum class Moment { FoldersMade, BeforeReplace };
    std::function<void(Moment)> meanwhile;
};

// Never throws for a failure of the document's own: an Alert, out of memory or any
// other error comes back as a failed result; the message of a file that could not be
// opened or written ends with the system's reason. A target that is, by identity, the
// source or one of `batchSources` fails, and so does one that is no regular file. The
// target is written whole or not at all (JobOptions::replaceTargetWhole), and without
// `force` never over a file, also not one that appeared while the document was
// extracted: that document is skipped. A source in which rescue mode finds no text
// leaves no target and comes back as FileStatus::NoText. Folders are made for the target only when it is
// written; a mkdir that fails is the document's failure.
//
// `written`, where given, holds the targets this batch has written, by identity (device,
// inode) with the source of each: a target that is, by identity, one of them (another
// spelling of its name on a file system that folds letter case) fails as written
// already, and a target written is added.
//
// With `pending`, an extracted document's target is not yet written: its new file is
// left standing (JobOptions::leaveNewTarget) and told in `pending`, for FinishGroup.
using WrittenTargets = std::map<std::pair<std::uint64_t, std::uint64_t>, std::u16string>;
struct PendingTarget {
    std::u16string newTarget;                        // empty: nothing to finish
    std::optional<qandor::FileIdentity> identity;    // the new file's, where known
    std::vector<std::filesystem::path> madeFolders;  // removed again when it is not written
    std::size_t linkFreeFrom = 0;                    // PlannedFile::targetLinkFreeFrom
};
FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const qandor::FileIdentity> batchSources = {},
                              WrittenTargets* written = nullptr, PendingTarget* pending = nullptr);

// Writes the targets of a group of documents extracted with `pending` (results[i] with
// pending[i]): one flush of the new files' file systems (FlushNewTargets), then each
// renamed (a file that appeared at its name meanwhile is kept without --force: that
// document is skipped), then each folder flushed once. A document is extracted only
// once renamed; a failed flush fails the group's documents and removes their new
// files. A stop fails only the document it interrupted (in ExtractPlannedFile): those
// complete by then are written. `finished` is told each result in order, a renamed one just
// after its rename; once it returns false (its report could not be written) the rest
// are neither renamed nor told.
void FinishGroup(std::span<FileResult> results, std::span<PendingTarget> pending, const BatchSettings& settings,
                 WrittenTargets* written, const std::function<bool(FileResult&)>& finished);
