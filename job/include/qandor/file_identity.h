// What makes two paths name the same file: device and inode, or volume serial number
// and file index. No spelling, symbolic link or hard link changes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qandor {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the existing file that path names (following links), if any.
std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path);

// True when the name itself exists (a link that leads nowhere included).
bool NameExists(const std::u16string& path);

}  // namespace qandor
