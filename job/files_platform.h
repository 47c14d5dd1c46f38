// The few calls on which files_posix.cpp and files_windows.cpp differ, under what
// files_common.cpp builds on them for both: the read and write loops, the new file's
// name and its retries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files.h"

namespace qandor::file_platform {

// A handle that is closed: -1 is both a closed descriptor and INVALID_HANDLE_VALUE.
inline constexpr std::intptr_t kClosedHandle = -1;

struct Transferred {
    std::size_t bytes = 0;  // 0 with no error: the end of the file, or a full disk
    FileError error;
};
Transferred ReadSome(std::intptr_t handle, std::uint8_t* buffer, std::size_t length);
Transferred WriteSome(std::intptr_t handle, const std::uint8_t* bytes, std::size_t length);
// What a write that writes nothing at all is taken for.
FileError DiskFull();
// What a write refused because a stop was asked for fails with.
FileError Stopped();

struct Created {
    std::intptr_t handle = kClosedHandle;
    FileError error;
};
// Creates `path` for writing, only if no file of that name exists; its folders after
// the first `linkFreeFrom` characters reached without a link (POSIX).
Created CreateNew(const std::u16string& path, std::size_t linkFreeFrom = 0);
// Where the file name of `path` begins.
std::size_t NameStart(const std::u16string& path);
// Whether a file name this long may be made: at most 255 bytes (POSIX, as UTF-8) or 255
// UTF-16 units (Windows). A file system with a shorter limit refuses it as too long.
bool NameFits(const std::u16string& name);
// Gives the new file what it may keep of an existing `target` and of its source
// (TargetFile::CreateBeside; POSIX: permission bits, ACL, owner and group). Returns the
// new file's identity where it was had on the way (POSIX).
std::optional<FileIdentity> TakeOverStanding(std::intptr_t handle, const std::u16string& target,
                                             const SourceStanding& source, std::size_t linkFreeFrom = 0);

}  // namespace qandor::file_platform
