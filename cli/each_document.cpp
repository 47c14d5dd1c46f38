#include "each_document.h"

#include <fstream>
#include <iterator>

#include "native_path.h"
#include "qandor/document.h"

using namespace qandor;

namespace {

// How many documents rescue mode finds in the source; 1 when it cannot be read here.
int DocumentsIn(const PlannedFile& file, ExtractionMode mode, StopToken stop) {
    std::ifstream in(NativePath(file.source), std::ios::binary);
    if (!in) return 1;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || static_cast<std::int64_t>(bytes.size()) >= kMaxSourceLength) return 1;
    return DocumentCount(ExtractDocument(bytes, mode, stop));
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
