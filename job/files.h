// The two files of one extraction, opened by UTF-16 path as the platform's native
// path (wide on Windows, lossless UTF-8 bytes elsewhere). Raw bytes, no newline
// translation; each handle is closed when its object goes. A call that fails hands
// back the system's reason with its result: nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qandor/file_identity.h"
#include "qandor/stop_token.h"

namespace qandor {

// Why a file operation failed: the system's error number (errno, GetLastError()), or
// none. The kinds are the failures a caller treats in a way of its own.
class FileError {
public:
    enum class Kind { None, Other, Exists, NotFound, AccessDenied, NameTooLong };

    FileError() = default;
    explicit FileError(std::int64_t code) : code_(code) {}
    // An object that opened but is no regular file (a pipe, a device).
    static FileError NotRegularFile();
    // A source that ended before the length it was measured at (it shrank while read).
    static FileError EndedEarly();

    bool failed() const { return code_ != 0; }
    std::int64_t code() const { return code_; }
    Kind kind() const;
    // "No such file or directory", ...; empty when none failed.
    std::u16string Reason() const;

private:
    std::int64_t code_ = 0;
};

// A file that was opened, or why it was not.
template <class File>
class Opened {
public:
    Opened(File&& file) : file_(std::move(file)) {}
    Opened(FileError error) : error_(error) {}

    explicit operator bool() const { return file_.has_value(); }
    File& operator*() { return *file_; }
    File* operator->() { return &*file_; }
    const FileError& error() const { return error_; }

private:
    std::optional<File> file_;
    FileError error_;
};

// Whether a source's own name may be a symbolic link: a name the user typed may, one
// met in a folder walk may not (its link may lead anywhere the batch's user can read).
enum class SourceLink { Follow, Refuse };

// What a target made from a source may take of it: no more open than its permission
// bits, and an existing target's owner or group kept only where they are the source's.
struct SourceStanding {
    std::uint32_t permissions = 0777;  // 0777 where the system has none (Windows)
    std::int64_t owner = -1;           // -1: none known
    std::int64_t group = -1;
};

class SourceFile {
public:
    // Fails when the path cannot be opened for reading or names no regular file. What
    // the name stands for is looked at before it is opened (O_PATH), so that no device
    // or FIFO is ever opened: opening one may act (a watchdog arms, a tape rewinds).
    // The folders of `path` after its first `linkFreeFrom` characters (0: none) are
    // reached without a link, whatever is put at their names meanwhile.
    static Opened<SourceFile> Open(const std::u16string& path, SourceLink link = SourceLink::Follow,
                                   std::size_t linkFreeFrom = 0);

    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&&) = delete;
    ~SourceFile();

    // Seeks to the end, takes the position there and seeks back to the start; -1 when
    // the file cannot seek (as files of /proc cannot). A length the system told when
    // the file was opened is taken as it is (no file of /proc tells one).
    std::int64_t MeasureLength();
    // Reads `length` bytes; fails with the system's reason, with EndedEarly() where the
    // file ends before them, or as a stop where `stop` asks for one between pieces.
    FileError ReadInto(std::uint8_t* buffer, std::size_t length, StopToken stop = {});
    // Reads from where the file stands to its end, for a file whose length cannot be
    // measured. Stops once more than `limit` bytes arrived (the caller refuses those),
    // or as a stop where `stop` asks for one between pieces.
    FileError ReadToEnd(std::vector<std::uint8_t>& bytes, std::size_t limit, StopToken stop = {});
    FileIdentity Identity() const { return identity_; }
    const SourceStanding& Standing() const { return standing_; }
    void Close();

private:
    SourceFile(std::intptr_t handle, FileIdentity identity, SourceStanding standing, std::int64_t openedLength = 0)
        : handle_(handle), identity_(identity), standing_(standing), openedLength_(openedLength) {}
    std::intptr_t handle_;
    FileIdentity identity_;
    SourceStanding standing_;
    std::int64_t openedLength_;  // the length the system told when it was opened; 0: measured by seeking
};

class TargetFile {
public:
    // Creates the file or truncates it to length 0.
    static Opened<TargetFile> Open(const std::u16string& path);
    // Creates a new file, exclusively, under a name of its own in the folder of
    // `target` (".NAME.qandor-XXXXXXXX" for a target NAME, ".qandor-XXXXXXXX" where that
    // name would be too long) and sets `path` to it. Its permission bits are those of
    // the regular file that stands at `target`, reached without a link (its access ACL
    // copied with them), or the usual ones of a new file, and never more open than the
    // source's; set-user-ID, set-group-ID and sticky bits are never given.
    // It keeps that file's owner and group where they are the source's, as far as the
    // process may set them. Its writes stop, failing, once `stop` asks for it.
    // Where `replacesTarget` is false (the rename will never replace a file), nothing is
    // taken of a file at `target`. The folders of `target` after its first
    // `linkFreeFrom` characters (0: none) are reached without a link.
    static Opened<TargetFile> CreateBeside(const std::u16string& target, std::u16string& path, StopToken stop = {},
                                           const SourceStanding& source = {}, bool replacesTarget = true,
                                           std::size_t linkFreeFrom = 0);
    // The process's standard output, as it stands; closing it leaves it open.
    static TargetFile StandardOutput();

    TargetFile(TargetFile&& other) noexcept;
    TargetFile& operator=(TargetFile&&) = delete;
    ~TargetFile();

    // Each returns false once anything written or the close has failed; error() then
    // says why the first of them failed.
    bool Write(const void* bytes, std::size_t length);
    // Hands what was written to the disk itself (fsync, FlushFileBuffers).
    bool Flush();
    // Begins writing what was written out to the disk, without waiting for it
    // (sync_file_range; nothing where the system has no such call): a later flush of
    // the whole file system then waits for less.
    void StartWriteOut();
    bool Close();
    const FileError& error() const { return error_; }
    // A file made by CreateBeside: its identity, where the system told it on the way.
    const std::optional<FileIdentity>& Identity() const { return identity_; }

private:
    TargetFile(std::intptr_t handle, bool owned, StopToken stop = {}) : handle_(handle), owned_(owned), stop_(stop) {}
    bool Fail(FileError error);
    std::intptr_t handle_;
    bool owned_;
    StopToken stop_;
    FileError error_;
    std::optional<FileIdentity> identity_;
    std::uint64_t written_ = 0;  // bytes
};

// The identity of the file that standard output writes to, when that is a regular file.
std::optional<FileIdentity> IdentityOfStandardOutput();

// What a path names, links followed: whether it is a regular file, and its identity.
struct ExistingFile {
    FileIdentity identity;
    bool regular = false;
};
std::optional<ExistingFile> InspectExistingFile(const std::u16string& path);

enum class Replace { Never, Existing };
// Whether a rename hands its folder's change to the disk at once, or leaves that to a
// FlushFolders of many renames.
enum class FolderFlush { Now, Later };
// Renames `from` to `to` in one step and hands the change to the disk (FolderFlush::Now). With
// Replace::Never a file that stands at `to` by then stays, and the rename fails with
// FileError::Kind::Exists; with Replace::Existing it is replaced. Where the file
// system can rename only by replacing and has no hard links, Replace::Never makes `to`
// exclusively and copies `from` into it (`to` is then whole only once this returns).
// The folders of both paths after their first `linkFreeFrom` characters (0: none) are
// reached without a link: where one is a link, nothing is renamed.
FileError ReplaceWith(const std::u16string& from, const std::u16string& to, Replace replace,
                      FolderFlush folderFlush = FolderFlush::Now, std::size_t linkFreeFrom = 0);
// Hands the names of each folder of `paths` to the disk, once per folder.
void FlushFolders(const std::vector<std::u16string>& paths);
// Whether one call can write out and wait for every file of a file system (syncfs).
bool FileSystemsCanBeFlushed();
// Writes out and waits for every file of each file system that `paths` are on, once
// per file system; where that cannot be done, each file is flushed (fsync) on its own.
FileError FlushFileSystemsOf(const std::vector<std::u16string>& paths);
void RemoveFile(const std::u16string& path);

// Holds (true) the folders that the walks start from open, or lets them go (false, as
// often as held): while held, a path's first `linkFreeFrom` characters are opened once,
// and each later call reaches the walk's folders below the folder opened then (POSIX).
void HoldWalkRoots(bool hold);

// Where a test stands for a file system that has neither no-replace renames nor hard
// links (exFAT through FUSE): ReplaceWith with Replace::Never then takes its third way,
// a target made exclusively and filled from the new file.
void PretendNoReplaceRenamesAreMissing(bool missing);

}  // namespace qandor
