// Extracts one planned document of a batch: the existing-target policy, then the job.
#pragma once

#include <span>

#include "batch_plan.h"
#include "command_line.h"
#include "file_result.h"

struct BatchSettings {
    qandor::ExtractionMode mode = qandor::ExtractionMode::Rescue;
    qandor::TargetEncoding encoding = qandor::TargetEncoding::Utf16LittleEndian;
    bool unicode = false;      // convert to Unicode Mongolian
    bool force = false;        // overwrite existing targets
    bool makeFolders = false;  // create the target's folder when it is missing (--out)
};

// Never throws for a failure of the document's own: an Alert, out of memory or any
// other error comes back as a failed result; the message of a file that could not be
// opened or written ends with the system's reason. A target that is, by identity, the
// source or one of `batchSources` fails, and so does one that is no regular file. The
// target is written whole or not at all (JobOptions::replaceTargetWhole); folders are
// made for it only when it is written.
FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings,
                              std::span<const qandor::FileIdentity> batchSources = {});
