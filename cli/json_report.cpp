/*
 * Maps one batch result onto a ReportEntry, leaving out fields that do not apply, and hands it to
 * JsonReport for the text.
 */
#include "json_report.h"

using namespace qandor;

namespace {

std::string_view StatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Extracted: return "extracted";
        case FileStatus::Skipped: return "skipped";
        case FileStatus::Failed: return "failed";
        case FileStatus::NoText: return "no-text";
    }
    // Reached only by a value outside the enumerators.
    return "failed";
}

}  // namespace

std::string JsonLine(const FileResult& result) {
    ReportEntry entry;
    entry.source = result.source;
    // A source without text has no target: nothing was written.
    if (result.status != FileStatus::NoText) entry.target = result.target;
    entry.status = StatusName(result.status);
    // Points into `result` without copying, so the entry must not outlive it.
    entry.figures = &result.report;
    entry.countConverted = result.countConverted;
    if (result.to != TargetKind::Text) entry.to = TargetExtension(result.to);
    entry.message = result.message;
    return JsonReport(entry) + "\n";
}
