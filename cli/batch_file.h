// Extracts one planned document of a batch: the existing-target policy, then the job.
#pragma once

#include "batch_plan.h"
#include "command_line.h"
#include "file_result.h"

struct BatchSettings {
    qandor::ExtractionMode mode = qandor::ExtractionMode::Format;
    qandor::TargetEncoding encoding = qandor::TargetEncoding::Utf16LittleEndian;
    bool unicode = false;        // convert to Unicode Mongolian
    bool force = false;          // overwrite existing targets
    bool makeFolders = false;    // create the target's folder when it is missing (--out)
};

inline constexpr std::u16string_view kTargetExists = u"the target exists (--force overwrites it)";
inline constexpr std::u16string_view kOutOfMemory = u"Out of memory.";

// Never throws for a failure of the document's own: an Alert, out of memory or any
// other error comes back as a failed result.
FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings);
