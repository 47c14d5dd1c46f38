/*
 * Classifies what stands at a target path by file identity, not spelling, testing for the sources
 * before the file's kind.
 */
#include "qandor/target_standing.h"

#include "job/files.h"

#include <algorithm>

namespace qandor {

TargetStanding InspectTarget(const FileIdentity& source, const std::u16string& targetPath,
                             std::span<const FileIdentity> otherSources) {
    const std::optional<ExistingFile> target = InspectExistingFile(targetPath);
    // A name can exist though no file could be inspected there; it counts as Existing, never Free.
    if (!target) return NameExists(targetPath) ? TargetStanding::Existing : TargetStanding::Free;
    if (target->identity == source) return TargetStanding::SourceItself;
    if (std::find(otherSources.begin(), otherSources.end(), target->identity) != otherSources.end()) {
        return TargetStanding::AnotherSource;
    }
    return target->regular ? TargetStanding::Existing : TargetStanding::NotAFile;
}

}  // namespace qandor
