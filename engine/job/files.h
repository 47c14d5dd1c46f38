// The two files of one extraction, opened by UTF-16 path as the platform's native
// path (wide on Windows, lossless UTF-8 bytes elsewhere). Raw bytes, no newline
// translation; each handle is closed when its object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "qandor/file_identity.h"
#include "qandor/stop_token.h"

namespace qandor {

class SourceFile {
public:
    // Nothing when the path cannot be opened for reading or names no regular file.
    static std::optional<SourceFile> Open(const std::u16string& path);

    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&&) = delete;
    ~SourceFile();

    // Seeks to the end, takes the position there and seeks back to the start.
    std::int64_t MeasureLength();
    // Reads up to `length` bytes; how many arrived is not needed by the job.
    void ReadInto(std::uint8_t* buffer, std::size_t length);
    FileIdentity Identity() const { return identity_; }
    void Close();

private:
    SourceFile(std::intptr_t handle, FileIdentity identity) : handle_(handle), identity_(identity) {}
    std::intptr_t handle_;
    FileIdentity identity_;
};

class TargetFile {
public:
    // Creates the file or truncates it to length 0; nothing when that fails.
    static std::optional<TargetFile> Open(const std::u16string& path);
    // Creates a new file, exclusively, under a name of its own in the folder of
    // `target` (".NAME.qandor-XXXXXXXX" for a target NAME) and sets `path` to it; nothing
    // when that fails. Its writes stop, failing, once `stop` asks for a stop.
    static std::optional<TargetFile> CreateBeside(const std::u16string& target, std::u16string& path, StopToken stop);
    // The process's standard output, as it stands; closing it leaves it open.
    static TargetFile StandardOutput();

    TargetFile(TargetFile&& other) noexcept;
    TargetFile& operator=(TargetFile&&) = delete;
    ~TargetFile();

    // Each returns false once anything written or the close has failed.
    bool Write(const void* bytes, std::size_t length);
    // Hands what was written to the disk itself (fsync, FlushFileBuffers).
    bool Flush();
    bool Close();

private:
    TargetFile(std::intptr_t handle, bool owned, bool stoppable = false, StopToken stop = {})
        : handle_(handle), owned_(owned), stoppable_(stoppable), stop_(stop) {}
    std::intptr_t handle_;
    bool owned_;
    bool stoppable_;
    StopToken stop_;
};

// The identity of the file that standard output writes to, when that is a regular file.
std::optional<FileIdentity> IdentityOfStandardOutput();

// What a path names, links followed: whether it is a regular file, and its identity.
struct ExistingFile {
    FileIdentity identity;
    bool regular = false;
};
std::optional<ExistingFile> InspectExistingFile(const std::u16string& path);
// True when the name itself exists (a link that leads nowhere included).
bool NameExists(const std::u16string& path);

// Renames `from` over `to`, replacing a file of that name in one step, and hands the
// change to the disk. False when that fails.
bool ReplaceWith(const std::u16string& from, const std::u16string& to);
void RemoveFile(const std::u16string& path);

// The system's reason for the last file operation above that failed on this thread
// ("No such file or directory", ...); empty when none failed.
std::u16string LastFileError();

}  // namespace qandor
