#include "batch_command.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "batch_file.h"
#include "batch_plan.h"
#include "each_document.h"
#include "json_report.h"
#include "native_path.h"
#include "progress_line.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "report_output.h"
#include "stop_signals.h"
#include "summary_report.h"
#include "texts.h"

using namespace qandor;

namespace {

// Beside 0 (every document extracted or skipped) and 1 (any failed): what a script
// tells apart from success although nothing failed.
constexpr int kSomeHeldNoText = 4;
constexpr int kNoDocumentsFound = 5;

// The bytes of every planned source, for the progress line's total; a file that cannot
// be measured counts 0.
std::vector<std::int64_t> PlannedSizes(const std::vector<PlannedFile>& plan) {
    std::vector<std::int64_t> sizes;
    sizes.reserve(plan.size());
    for (const PlannedFile& file : plan) {
        std::error_code error;
        const std::uintmax_t size =
            file.problem.empty() ? std::filesystem::file_size(NativePath(file.source), error) : 0;
        // A file with a target for each of its documents counts once, with its first.
        sizes.push_back(error || file.document > 1 ? 0 : static_cast<std::int64_t>(size));
    }
    return sizes;
}

// A group ends after this many documents, this much source or this long, whichever
// comes first: one flush then covers many files, and reports still follow soon.
constexpr std::size_t kGroupDocuments = kMostPendingFiles;
constexpr std::int64_t kGroupSourceBytes = std::int64_t{256} << 20;
constexpr auto kGroupTime = std::chrono::milliseconds(1000);

}  // namespace

int RunBatchCommand(const CommandLine& line) {
    InstallStopHandlers();
#ifndef _WIN32
    // A reader that goes away (`| head`) is a report that cannot be written (EPIPE),
    // told as such, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) is a document that cannot be written (EFBIG), told
    // as such, not the end of the batch.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::vector<PlannedFile> plan = PlanBatch(line.paths, line.outFolder, line.to, StopSignalToken());
    if (line.eachDocument) plan = PlanEachDocument(std::move(plan), line.mode, StopSignalToken());
    std::vector<FileIdentity> sources;
    for (const PlannedFile& file : plan) {
        if (file.sourceIdentity) sources.push_back(*file.sourceIdentity);
    }

    BatchSettings settings;
    settings.mode = line.mode;
    settings.encoding = line.encoding;
    settings.unicode = line.unicode;
    settings.to = line.to;
    settings.headingLanguage = line.headingLanguage;
    settings.force = line.force;
    settings.makeFolders = line.outFolder.has_value();
    settings.stop = StopSignalToken();

    const bool showProgress = IsTerminal(stderr);
    // Measured only for the progress line: each file's share of the total.
    const std::vector<std::int64_t> sizes = showProgress ? PlannedSizes(plan) : std::vector<std::int64_t>();
    ProgressLine progress(stderr, showProgress, plan.size(),
                          std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0}));
    // JSON lines go out as each file ends; on a terminal shared with the progress line
    // they must not be written into it.
    const bool clearForLines = line.json && IsTerminal(stdout);
    ReportOutput report(stdout);

    std::vector<FileResult> results;
    results.reserve(plan.size());
    WrittenTargets written;
    std::int64_t bytesDone = 0;
    bool anyFailed = false;
    bool anyNoText = false;
    const auto finished = [&](FileResult& result) {
        anyFailed = anyFailed || result.status == FileStatus::Failed;
        anyNoText = anyNoText || result.status == FileStatus::NoText;
        if (!line.json) {
            results.push_back(std::move(result));
            return true;
        }
        if (clearForLines) progress.Clear();
        return report.Print(JsonLine(result));
    };

    // The batch goes on in the folders it walked (a link swapped in for one leads nowhere).
    const WalkRootsHeld walkedFolders;
    // Documents are extracted in groups whose new files are flushed together, where the
    // system can (FinishGroup); elsewhere each is flushed and renamed as it ends.
    const bool grouped = CanFlushNewTargetsTogether();
    std::vector<FileResult> group;
    std::vector<PendingTarget> pending;
    std::int64_t groupBytes = 0;
    std::chrono::steady_clock::time_point groupStart;
    const auto finishGroup = [&] {
        FinishGroup(group, pending, settings, &written, finished);
        ForgetPendingFiles();
        group.clear();
        pending.clear();
        groupBytes = 0;
    };
    // JSON lines tell each document as it ends: once they cannot be written, no more
    // documents are extracted unreported.
    for (std::size_t i = 0; i < plan.size() && StopSignal() == 0 && !report.failed(); ++i) {
        progress.Show(i + 1, bytesDone);
        if (group.empty()) groupStart = std::chrono::steady_clock::now();
        PendingTarget target;
        group.push_back(ExtractPlannedFile(plan[i], settings, sources, &written, grouped ? &target : nullptr));
        if (showProgress) bytesDone += sizes[i];
        if (!target.newTarget.empty()) {
            KeepPendingFile(target.newTarget);
            groupBytes += group.back().report.sourceLength;
        }
        pending.push_back(std::move(target));
        if (!grouped || group.size() >= kGroupDocuments || groupBytes >= kGroupSourceBytes ||
            std::chrono::steady_clock::now() - groupStart >= kGroupTime) {
            finishGroup();
        }
    }
    finishGroup();  // the last group, also after a stop: those complete by then are written
    progress.Clear();
    if (!line.json) report.Print(Summary(results));
    if (const int signal = StopSignal(); signal != 0) {
        report.Check();
        return StopExitStatus(signal);
    }
    if (!report.Check()) return 1;
    if (plan.empty()) {
        // Every PATH is a folder (a file PATH is always planned) that holds no document.
        std::string lines;
        for (const std::u16string& path : line.paths) {
            lines += "qandor-extract: " + LosslessUtf8FromUtf16(path) + ": " +
                     LosslessUtf8FromUtf16(texts::kNoDocumentsFound) + "\n";
        }
        std::fwrite(lines.data(), 1, lines.size(), stderr);
        std::fflush(stderr);
        return kNoDocumentsFound;
    }
    if (anyFailed) return 1;
    return anyNoText ? kSomeHeldNoText : 0;
}
