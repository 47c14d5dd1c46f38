#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "job/files.h"
#include "text/lossless_utf8.h"

namespace qandor {

namespace {

constexpr std::intptr_t kClosed = -1;

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A path with a NUL in it names no file: it must not be cut short at the NUL.
int OpenRetrying(const std::u16string& path, int flags) {
    if (path.find(u'\0') != std::u16string::npos) return -1;
    const std::string bytes = LosslessUtf8FromUtf16(path);
    int fd;
    do {
        fd = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::optional<SourceFile> SourceFile::Open(const std::u16string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return SourceFile(fd, IdentityOf(status));
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : handle_(other.handle_), identity_(other.identity_) {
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

TargetFile TargetFile::StandardOutput() { return TargetFile(STDOUT_FILENO, false); }

TargetFile::TargetFile(TargetFile&& other) noexcept : handle_(other.handle_), owned_(other.owned_) {
    other.handle_ = kClosed;
}

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Write(const void* bytes, std::size_t length) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t put = ::write(Descriptor(handle_), next, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        next += put;
        length -= static_cast<std::size_t>(put);
    }
    return true;
}

bool TargetFile::Close() {
    if (handle_ == kClosed) return true;
    const int result = owned_ ? ::close(Descriptor(handle_)) : 0;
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

}  // namespace qandor
