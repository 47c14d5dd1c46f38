#include "batch_command.h"

#include <cstdio>

#include "batch_file.h"
#include "batch_plan.h"
#include "json_report.h"
#include "progress_line.h"
#include "summary_report.h"

namespace {

void Print(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

int RunBatchCommand(const CommandLine& line) {
    const std::vector<PlannedFile> plan = PlanBatch(line.paths, line.outFolder);

    BatchSettings settings;
    settings.mode = line.mode;
    settings.encoding = line.encoding;
    settings.unicode = line.unicode;
    settings.force = line.force;
    settings.makeFolders = line.outFolder.has_value();

    ProgressLine progress(stderr, IsTerminal(stderr), plan.size());
    // JSON lines go out as each file ends; on a terminal shared with the progress line
    // they must not be written into it.
    const bool clearForLines = line.json && IsTerminal(stdout);

    std::vector<FileResult> results;
    results.reserve(plan.size());
    std::int64_t bytesDone = 0;
    bool anyFailed = false;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        progress.Show(i + 1, bytesDone);
        FileResult result = ExtractPlannedFile(plan[i], settings);
        bytesDone += result.sourceLength;
        anyFailed = anyFailed || result.status == FileStatus::Failed;
        if (line.json) {
            if (clearForLines) progress.Clear();
            Print(stdout, JsonLine(result));
        } else {
            results.push_back(std::move(result));
        }
    }
    progress.Clear();
    if (!line.json) Print(stdout, Summary(results));
    return anyFailed ? 1 : 0;
}
