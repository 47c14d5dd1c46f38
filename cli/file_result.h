// What became of one document of a batch: what the report and the JSON lines show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "job.h"

enum class FileStatus { Extracted, Skipped, Failed };

struct FileResult {
    std::u16string source;
    std::u16string target;  // empty when there is none (a folder that could not be read)
    FileStatus status = FileStatus::Failed;
    qandor::ModeUsed mode = qandor::ModeUsed::None;        // when extracted
    std::optional<qandor::FormatRegions> regions;  // when format mode ran
    std::int32_t units = 0;
    std::int64_t replacedUnits = 0;
    std::optional<std::int64_t> convertedUnits;  // with --unicode: Menksoft units converted
    std::int64_t sourceLength = 0;  // bytes read, for the progress line
    std::u16string message;         // why it was skipped or failed
};
