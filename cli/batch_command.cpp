#include "batch_command.h"

#include <csignal>
#include <cstdio>

#include "batch_file.h"
#include "batch_plan.h"
#include "json_report.h"
#include "progress_line.h"
#include "report_output.h"
#include "stop_signals.h"
#include "summary_report.h"

using namespace qandor;

int RunBatchCommand(const CommandLine& line) {
    InstallStopHandlers();
#ifndef _WIN32
    // A reader that goes away (`| head`) is a report that cannot be written (EPIPE),
    // told as such, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::vector<PlannedFile> plan = PlanBatch(line.paths, line.outFolder, line.to);
    std::vector<FileIdentity> sources;
    for (const PlannedFile& file : plan) {
        if (file.sourceIdentity) sources.push_back(*file.sourceIdentity);
    }

    BatchSettings settings;
    settings.mode = line.mode;
    settings.encoding = line.encoding;
    settings.unicode = line.unicode;
    settings.unicodeSpelling = line.unicodeSpelling;
    settings.to = line.to;
    settings.force = line.force;
    settings.makeFolders = line.outFolder.has_value();
    settings.stop = StopSignalToken();

    ProgressLine progress(stderr, IsTerminal(stderr), plan.size());
    // JSON lines go out as each file ends; on a terminal shared with the progress line
    // they must not be written into it.
    const bool clearForLines = line.json && IsTerminal(stdout);
    ReportOutput report(stdout);

    std::vector<FileResult> results;
    results.reserve(plan.size());
    std::int64_t bytesDone = 0;
    bool anyFailed = false;
    // JSON lines tell each document as it ends: once they cannot be written, no more
    // documents are extracted unreported.
    for (std::size_t i = 0; i < plan.size() && StopSignal() == 0 && !report.failed(); ++i) {
        progress.Show(i + 1, bytesDone);
        FileResult result = ExtractPlannedFile(plan[i], settings, sources);
        if (result.status == FileStatus::Extracted) bytesDone += result.report.sourceLength;
        anyFailed = anyFailed || result.status == FileStatus::Failed;
        if (line.json) {
            if (clearForLines) progress.Clear();
            report.Print(JsonLine(result));
        } else {
            results.push_back(std::move(result));
        }
    }
    progress.Clear();
    if (!line.json) report.Print(Summary(results));
    if (const int signal = StopSignal(); signal != 0) {
        report.Check();
        return StopExitStatus(signal);
    }
    if (!report.Check()) return 1;
    return anyFailed ? 1 : 0;
}
