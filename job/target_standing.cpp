#include "qandor/target_standing.h"

#include "files.h"

#include <algorithm>

namespace qandor {

TargetStanding InspectTarget(const FileIdentity& source, const std::u16string& targetPath,
                             std::span<const FileIdentity> otherSources) {
    // Most targets do not exist yet: the name itself is looked at first, once.
    if (!NameExists(targetPath)) return TargetStanding::Free;
    const std::optional<ExistingFile> target = InspectExistingFile(targetPath);
    if (!target) return TargetStanding::Existing;  // a link that leads nowhere
    if (target->identity == source) return TargetStanding::SourceItself;
    if (std::find(otherSources.begin(), otherSources.end(), target->identity) != otherSources.end()) {
        return TargetStanding::AnotherSource;
    }
    return target->regular ? TargetStanding::Existing : TargetStanding::NotAFile;
}

}  // namespace qandor
