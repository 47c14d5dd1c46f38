// What became of one document of a batch: what the report and the JSON lines show.
#pragma once

#include <string>

#include "qandor/job.h"

// NoText: rescue mode found no text in the source (texts::kNoTextFound); no target.
enum class FileStatus { Extracted, Skipped, Failed, NoText };

struct FileResult {
    std::u16string source;
    std::u16string target;  // empty when there is none (a folder that could not be read)
    FileStatus status = FileStatus::Failed;
    // The job's report when extracted or found without text (its mode, regions and
    // counts); the default, with ModeUsed::None, otherwise.
    qandor::JobReport report;
    bool countConverted = false;  // with --unicode or a document: the reports show report.convertedUnits
    qandor::TargetKind to = qandor::TargetKind::Text;  // what the target is (reports name documents only)
    std::u16string message;                            // why it was skipped or failed
};
