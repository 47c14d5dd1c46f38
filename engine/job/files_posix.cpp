#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "job/files.h"
#include "qandor/lossless_utf8.h"

namespace qandor {

namespace {

constexpr std::intptr_t kClosed = -1;

// errno of the last failed operation on this thread; kNotRegularFile for an object that
// opened but is no regular file (a pipe, a device).
constexpr int kNotRegularFile = -1;
thread_local int lastError = 0;

void Fail(int error) { lastError = error; }

// Writes to a file that may have to stop go in pieces of this size, the stop checked
// before each.
constexpr std::size_t kStoppablePiece = std::size_t{1} << 20;

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A path with a NUL in it names no file: it must not be cut short at the NUL.
int OpenRetrying(const std::u16string& path, int flags) {
    if (path.find(u'\0') != std::u16string::npos) {
        Fail(ENOENT);
        return -1;
    }
    const std::string bytes = LosslessUtf8FromUtf16(path);
    int fd;
    do {
        fd = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(errno);
    return fd;
}

std::string NativeBytes(const std::u16string& path) { return LosslessUtf8FromUtf16(path); }

}  // namespace

std::optional<SourceFile> SourceFile::Open(const std::u16string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        Fail(S_ISDIR(status.st_mode) ? EISDIR : kNotRegularFile);
        ::close(fd);
        return std::nullopt;
    }
    return SourceFile(fd, IdentityOf(status));
}

SourceFile::SourceFile(SourceFile&& other) noexcept : handle_(other.handle_), identity_(other.identity_) {
    other.handle_ = kClosed;
}

SourceFile::~SourceFile() { Close(); }

std::int64_t SourceFile::MeasureLength() {
    const off_t end = ::lseek(Descriptor(handle_), 0, SEEK_END);
    ::lseek(Descriptor(handle_), 0, SEEK_SET);
    return end;
}

void SourceFile::ReadInto(std::uint8_t* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(Descriptor(handle_), buffer + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // a short read leaves the rest of the buffer zero
        done += static_cast<std::size_t>(got);
    }
}

void SourceFile::Close() {
    if (handle_ != kClosed) ::close(Descriptor(handle_));
    handle_ = kClosed;
}

std::optional<TargetFile> TargetFile::Open(const std::u16string& path) {
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return std::nullopt;
    return TargetFile(fd, true);
}

std::optional<TargetFile> TargetFile::CreateBeside(const std::u16string& target, std::u16string& path, StopToken stop) {
    const std::size_t nameStart = target.rfind(u'/') + 1;  // 0 when there is no slash
    std::random_device entropy;
    std::mt19937 random(entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        path = target.substr(0, nameStart) + u"." + target.substr(nameStart) + u".qandor-" + Utf16FromLosslessUtf8(tag);
        const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) return TargetFile(fd, true, true, stop);
        if (errno != EEXIST) break;
    }
    path.clear();
    return std::nullopt;
}

TargetFile TargetFile::StandardOutput() { return TargetFile(STDOUT_FILENO, false); }

TargetFile::TargetFile(TargetFile&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_), stoppable_(other.stoppable_), stop_(other.stop_) {
    other.handle_ = kClosed;
}

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Write(const void* bytes, std::size_t length) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        if (stoppable_ && stop_.requested()) {
            Fail(EINTR);
            return false;
        }
        const std::size_t piece = stoppable_ && length > kStoppablePiece ? kStoppablePiece : length;
        const ssize_t put = ::write(Descriptor(handle_), next, piece);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            Fail(put < 0 ? errno : ENOSPC);
            return false;
        }
        next += put;
        length -= static_cast<std::size_t>(put);
    }
    return true;
}

bool TargetFile::Flush() {
    if (::fsync(Descriptor(handle_)) == 0) return true;
    Fail(errno);
    return false;
}

bool TargetFile::Close() {
    if (handle_ == kClosed) return true;
    const int result = owned_ ? ::close(Descriptor(handle_)) : 0;
    if (result != 0) Fail(errno);
    handle_ = kClosed;
    return result == 0;
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    struct stat status {};
    if (path.find(u'\0') != std::u16string::npos) return std::nullopt;
    if (::stat(LosslessUtf8FromUtf16(path).c_str(), &status) != 0) return std::nullopt;
    return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return IdentityOf(status);
}

std::optional<ExistingFile> InspectExistingFile(const std::u16string& path) {
    struct stat status {};
    if (path.find(u'\0') != std::u16string::npos) return std::nullopt;
    if (::stat(NativeBytes(path).c_str(), &status) != 0) return std::nullopt;
    return ExistingFile{IdentityOf(status), S_ISREG(status.st_mode)};
}

bool NameExists(const std::u16string& path) {
    struct stat status {};
    if (path.find(u'\0') != std::u16string::npos) return false;
    return ::lstat(NativeBytes(path).c_str(), &status) == 0;
}

bool ReplaceWith(const std::u16string& from, const std::u16string& to) {
    if (to.find(u'\0') != std::u16string::npos) {
        Fail(ENOENT);
        return false;
    }
    if (::rename(NativeBytes(from).c_str(), NativeBytes(to).c_str()) != 0) {
        Fail(errno);
        return false;
    }
    // The new name lasts through a power cut once its folder is on the disk too.
    const std::size_t slash = to.rfind(u'/');
    const std::string folder = slash == std::u16string::npos ? "." : NativeBytes(to.substr(0, slash + 1));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

void RemoveFile(const std::u16string& path) {
    if (!path.empty()) ::unlink(NativeBytes(path).c_str());
}

std::u16string LastFileError() {
    if (lastError == 0) return {};
    if (lastError == kNotRegularFile) return u"Not a regular file";
    return Utf16FromLosslessUtf8(std::strerror(lastError));
}

}  // namespace qandor
