// What stands at a target's name before the job writes it, judged by file identity
// (device and inode; volume serial number and file index on Windows), so that no
// spelling, symbolic link or hard link can make a target overwrite a source.
#pragma once

#include <span>
#include <string>

#include "qandor/file_identity.h"

namespace qandor {

enum class TargetStanding {
    Free,           // nothing has that name
    Existing,       // a regular file, or a symbolic link that leads nowhere
    SourceItself,   // the source of the same extraction
    AnotherSource,  // one of `otherSources`
    NotAFile,       // a folder, a pipe, a device: never written
};

TargetStanding InspectTarget(const FileIdentity& source, const std::u16string& targetPath,
                             std::span<const FileIdentity> otherSources = {});

}  // namespace qandor
