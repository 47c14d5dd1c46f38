#include "each_document.h"

#include <new>
#include <optional>

#include "qandor/document.h"
#include "qandor/job.h"

using namespace qandor;

namespace {

// How many documents rescue mode finds in the source; 1 when it cannot be read here.
// It is read as its extraction reads it: a FIFO or a device is not opened, a link met in
// a walk not followed, the walk's folders reached without a link.
int DocumentsIn(const PlannedFile& file, ExtractionMode mode, StopToken stop) {
    JobOptions options;
    options.mode = mode;
    options.stop = stop;
    options.followSourceLink = !file.walked;
    options.sourceLinkFreeFrom = file.sourceLinkFreeFrom;
    try {
        const std::optional<ExtractedDocument> document = ExtractSource(file.source, options);
        return document ? DocumentCount(*document) : 1;
    } catch (const std::bad_alloc&) {  // too large or out of memory: its extraction says so
        return 1;
    }
}

}  // namespace

std::u16string DocumentTargetName(std::u16string_view target, int number) {
    const std::size_t slash = target.find_last_of(u"/\\");
    const std::size_t nameBegin = slash == std::u16string_view::npos ? 0 : slash + 1;
    const std::size_t dot = target.rfind(u'.');
    const bool hasExtension = dot != std::u16string_view::npos && dot > nameBegin;
    const std::size_t at = hasExtension ? dot : target.size();
    std::u16string name(target.substr(0, at));
    name += u'.';
    for (const char digit : std::to_string(number)) name += static_cast<char16_t>(digit);
    name += target.substr(at);
    return name;
}

std::vector<PlannedFile> PlanEachDocument(std::vector<PlannedFile> plan, ExtractionMode mode, StopToken stop) {
    if (mode != ExtractionMode::Rescue && mode != ExtractionMode::Auto) return plan;
    std::vector<PlannedFile> each;
    each.reserve(plan.size());
    for (PlannedFile& file : plan) {
        const bool readable = file.problem.empty() && file.skipped.empty() && !file.target.empty();
        const int documents = readable && !stop.requested() ? DocumentsIn(file, mode, stop) : 1;
        if (documents < 2) {
            each.push_back(std::move(file));
            continue;
        }
        for (int number = 1; number <= documents; ++number) {
            PlannedFile one = file;
            one.target = DocumentTargetName(file.target, number);
            one.targetUnlisted = false;  // the listing looked at the file's own target name
            one.document = number;
            each.push_back(std::move(one));
        }
    }
    return each;
}
