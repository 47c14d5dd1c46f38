// Extracts one planned document of a batch: the existing-target policy, then the job.
#pragma once

#include <functional>
#include <span>

#include "batch_plan.h"
#include "command_line.h"
#include "file_result.h"

struct BatchSettings {
    qandor::ExtractionMode mode = qandor::ExtractionMode::Rescue;
    qandor::TargetEncoding encoding = qandor::TargetEncoding::Utf16LittleEndian;
    bool unicode = false;                              // convert to Unicode Mongolian
    qandor::UnicodeSpelling unicodeSpelling = qandor::UnicodeSpelling::Current;
    qandor::TargetKind to = qandor::TargetKind::Text;  // the text, or a .docx or .odt
    bool force = false;                                // overwrite existing targets
    bool makeFolders = false;                          // create the target's folder when it is missing (--out)
    qandor::StopToken stop;                            // a stop asked for: the document fails, interrupted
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
// extracted: that document is skipped. Folders are made for the target only when it is
// written; a mkdir that fails is the document's failure.
FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const qandor::FileIdentity> batchSources = {});
