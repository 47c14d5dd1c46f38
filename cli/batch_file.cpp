#include "batch_file.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "job/files.h"
#include "text/lossless_utf8.h"
#include "job/messages.h"
#include "native_path.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

bool Exists(const std::u16string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(NativePath(path), ignored));
}

FileResult Failed(FileResult result, std::u16string_view message) {
    result.status = FileStatus::Failed;
    result.message = message;
    return result;
}

}  // namespace

FileResult ExtractPlannedFile(const PlannedFile& file, const BatchSettings& settings) {
    FileResult result;
    result.source = file.source;
    result.target = file.target;
    if (settings.unicode) result.convertedUnits = 0;
    if (!file.problem.empty()) return Failed(result, file.problem);

    // A source that cannot be read fails in the job, before the target is looked at.
    const std::optional<FileIdentity> source = IdentityOfExistingFile(file.source);
    if (source) {
        if (IdentityOfExistingFile(file.target) == source) return Failed(result, messages::kSameFile);
        if (!settings.force && Exists(file.target)) {
            result.status = FileStatus::Skipped;
            result.message = kTargetExists;
            return result;
        }
    }
    if (settings.makeFolders) {
        std::error_code ignored;  // a folder that cannot be made fails in the job
        fs::create_directories(NativePath(file.target).parent_path(), ignored);
    }

    const ExtractionRequest request = RequestFor(settings.mode, file.source, file.target);
    const JobOptions options = OptionsFor(settings.mode, settings.encoding, settings.unicode);

    JobReport report;
    try {
        const ExtractionOutcome outcome = RunExtraction(request, options, report);
        if (outcome.kind == OutcomeKind::Alert) return Failed(result, outcome.text);
    } catch (const std::bad_alloc&) {
        return Failed(result, kOutOfMemory);
    } catch (const std::exception& error) {
        return Failed(result, Utf16FromLosslessUtf8(error.what()));
    }
    result.status = FileStatus::Extracted;
    result.mode = report.mode;
    result.regions = report.regions;
    result.units = report.units;
    result.replacedUnits = report.replacedUnits;
    if (settings.unicode) result.convertedUnits = report.convertedUnits;
    result.sourceLength = report.sourceLength;
    return result;
}
