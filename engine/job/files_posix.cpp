#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "job/files.h"
#include "job/files_platform.h"
#include "qandor/lossless_utf8.h"

namespace qandor {

namespace {

using file_platform::kClosedHandle;

// The error of an object that opened but is no regular file; no errno is negative.
constexpr int kNotRegularFile = -1;

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A path with a NUL in it names no file: it must not be cut short at the NUL.
bool IsOpenable(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

std::string NativeBytes(const std::u16string& path) { return LosslessUtf8FromUtf16(path); }

struct OpenResult {
    int fd = -1;
    FileError error;
};

OpenResult OpenRetrying(const std::u16string& path, int flags) {
    if (!IsOpenable(path)) return {-1, FileError(ENOENT)};
    const std::string bytes = NativeBytes(path);
    int fd;
    do {
        fd = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {-1, FileError(errno)};
    return {fd, {}};
}

// Hands a change of the folder's names to the disk, so that it lasts through a power cut.
void SyncFolderOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    const std::string folder = slash == std::u16string::npos ? "." : NativeBytes(path.substr(0, slash + 1));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// rename() that never replaces: renameat2's RENAME_NOREPLACE, or, on a kernel, file
// system or C library without it, a second name for the file and the first one removed
// (link() refuses an existing name as well).
int RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

FileError FileError::NotRegularFile() { return FileError(kNotRegularFile); }

FileError::Kind FileError::kind() const {
    switch (code_) {
        case 0: return Kind::None;
        case EEXIST: return Kind::Exists;
        case ENOENT: return Kind::NotFound;
        case EACCES:
        case EPERM: return Kind::AccessDenied;
        case ENAMETOOLONG: return Kind::NameTooLong;
        default: return Kind::Other;
    }
}

std::u16string FileError::Reason() const {
    if (code_ == 0) return {};
    if (code_ == kNotRegularFile) return u"Not a regular file";
    return Utf16FromLosslessUtf8(std::strerror(static_cast<int>(code_)));
}

namespace file_platform {

Transferred ReadSome(std::intptr_t handle, std::uint8_t* buffer, std::size_t length) {
    for (;;) {
        const ssize_t got = ::read(Descriptor(handle), buffer, length);
        if (got >= 0) return {static_cast<std::size_t>(got), {}};
        if (errno != EINTR) return {0, FileError(errno)};
    }
}

Transferred WriteSome(std::intptr_t handle, const std::uint8_t* bytes, std::size_t length) {
    for (;;) {
        const ssize_t put = ::write(Descriptor(handle), bytes, length);
        if (put >= 0) return {static_cast<std::size_t>(put), {}};
        if (errno != EINTR) return {0, FileError(errno)};
    }
}

FileError DiskFull() { return FileError(ENOSPC); }
FileError Stopped() { return FileError(EINTR); }

Created CreateNew(const std::u16string& path) {
    const OpenResult opened = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    return {opened.fd, opened.error};
}

std::size_t NameStart(const std::u16string& path) { return path.rfind(u'/') + 1; }  // 0 without a slash

bool NameFits(const std::u16string& name) { return NativeBytes(name).size() <= 255; }

void TakeOverStanding(std::intptr_t handle, const std::u16string& target) {
    struct stat status {};
    if (!IsOpenable(target) || ::stat(NativeBytes(target).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    // The owner first: a change of owner may clear the set-user-ID and set-group-ID bits.
    // Only a privileged process may give a file away; any process may keep the group
    // where it is one of its own.
    if (::fchown(Descriptor(handle), status.st_uid, status.st_gid) != 0) {
        (void)::fchown(Descriptor(handle), static_cast<uid_t>(-1), status.st_gid);
    }
    (void)::fchmod(Descriptor(handle), status.st_mode & 07777);
}

}  // namespace file_platform

Opened<SourceFile> SourceFile::Open(const std::u16string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    const OpenResult opened = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (opened.fd < 0) return opened.error;
    struct stat status {};
    if (::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(opened.fd);
        return S_ISDIR(status.st_mode) ? FileError(EISDIR) : FileError::NotRegularFile();
    }
    return SourceFile(opened.fd, IdentityOf(status));
}

std::int64_t SourceFile::MeasureLength() {
    const off_t end = ::lseek(Descriptor(handle_), 0, SEEK_END);
    if (end < 0) return -1;
    ::lseek(Descriptor(handle_), 0, SEEK_SET);
    return end;
}

void SourceFile::Close() {
    if (handle_ != kClosedHandle) ::close(Descriptor(handle_));
    handle_ = kClosedHandle;
}

Opened<TargetFile> TargetFile::Open(const std::u16string& path) {
    const OpenResult opened = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (opened.fd < 0) return opened.error;
    return TargetFile(opened.fd, true);
}

TargetFile TargetFile::StandardOutput() { return TargetFile(STDOUT_FILENO, false); }

bool TargetFile::Flush() {
    if (error_.failed()) return false;
    if (::fsync(Descriptor(handle_)) == 0) return true;
    return Fail(FileError(errno));
}

bool TargetFile::Close() {
    if (handle_ == kClosedHandle) return !error_.failed();
    const int result = owned_ ? ::close(Descriptor(handle_)) : 0;
    handle_ = kClosedHandle;
    if (result != 0) return Fail(FileError(errno));
    return !error_.failed();
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    struct stat status {};
    if (!IsOpenable(path) || ::stat(NativeBytes(path).c_str(), &status) != 0) return std::nullopt;
    return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return IdentityOf(status);
}

std::optional<ExistingFile> InspectExistingFile(const std::u16string& path) {
    struct stat status {};
    if (!IsOpenable(path) || ::stat(NativeBytes(path).c_str(), &status) != 0) return std::nullopt;
    return ExistingFile{IdentityOf(status), S_ISREG(status.st_mode)};
}

bool NameExists(const std::u16string& path) {
    struct stat status {};
    return IsOpenable(path) && ::lstat(NativeBytes(path).c_str(), &status) == 0;
}

FileError ReplaceWith(const std::u16string& from, const std::u16string& to, Replace replace) {
    if (!IsOpenable(to)) return FileError(ENOENT);
    const std::string fromBytes = NativeBytes(from), toBytes = NativeBytes(to);
    const int error = replace == Replace::Existing ? (::rename(fromBytes.c_str(), toBytes.c_str()) == 0 ? 0 : errno)
                                                   : RenameNoReplace(fromBytes.c_str(), toBytes.c_str());
    if (error != 0) return FileError(error);
    SyncFolderOf(to);
    return {};
}

void RemoveFile(const std::u16string& path) {
    if (!path.empty()) ::unlink(NativeBytes(path).c_str());
}

}  // namespace qandor
