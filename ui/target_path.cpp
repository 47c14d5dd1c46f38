/*
 * Cuts a matching extension off a view of the path, then builds the target from what remains.
 */
#include "target_path.h"

namespace {
constexpr std::u16string_view kSourceExtension = u".wps";
constexpr std::u16string_view kTargetExtension = u".txt";
}  // namespace

std::optional<std::u16string> ProposeTargetPath(std::u16string_view sourcePath) {
    const std::size_t lastDot = sourcePath.rfind(u'.');
    if (lastDot != std::u16string_view::npos) {
        // In "a.b.wps" only ".wps" is compared, which leaves "a.b".
        if (sourcePath.substr(lastDot) != kSourceExtension) return std::nullopt;
        sourcePath = sourcePath.substr(0, lastDot);
    }
    std::u16string target(sourcePath);
    target += kTargetExtension;
    return target;
}
