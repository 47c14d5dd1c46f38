// What the POSIX and Windows file layers share, over the calls of files_platform.h.
#include <algorithm>
#include <cstdint>
#include <random>

#include "files.h"
#include "files_platform.h"

namespace qandor {

namespace {

using file_platform::kClosedHandle;

// Writes and reads go in pieces of this size: a stop is checked before each, and each
// fits a DWORD.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// How often another name is tried for a new file whose name was taken.
constexpr int kNameAttempts = 100;

// The new files' name tags: seeded once per thread, as a random_device may take tens of
// microseconds to make, as much as a small target takes to write.
std::mt19937& NameRandom() {
    thread_local std::mt19937 random{std::random_device{}()};
    return random;
}

// Eight lower-case hexadecimal digits, as printf's "%08x".
std::u16string HexTag(std::uint32_t value) {
    std::u16string tag(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4) tag[static_cast<std::size_t>(i)] = u"0123456789abcdef"[value & 15];
    return tag;
}

}  // namespace

SourceFile::SourceFile(SourceFile&& other) noexcept
    : handle_(other.handle_),
      identity_(other.identity_),
      standing_(other.standing_),
      openedLength_(other.openedLength_) {
    other.handle_ = kClosedHandle;
}

SourceFile::~SourceFile() { Close(); }

FileError SourceFile::ReadInto(std::uint8_t* buffer, std::size_t length, StopToken stop) {
    std::size_t done = 0;
    while (done < length) {
        if (stop.requested()) return file_platform::Stopped();
        const file_platform::Transferred got =
            file_platform::ReadSome(handle_, buffer + done, std::min(length - done, kPiece));
        if (got.error.failed()) return got.error;
        if (got.bytes == 0) return FileError::EndedEarly();
        done += got.bytes;
    }
    return {};
}

FileError SourceFile::ReadToEnd(std::vector<std::uint8_t>& bytes, std::size_t limit, StopToken stop) {
    bytes.clear();
    while (bytes.size() <= limit) {
        if (stop.requested()) return file_platform::Stopped();
        const std::size_t done = bytes.size();
        bytes.resize(done + kPiece);
        const file_platform::Transferred got = file_platform::ReadSome(handle_, bytes.data() + done, kPiece);
        bytes.resize(done + got.bytes);
        if (got.error.failed()) return got.error;
        if (got.bytes == 0) break;
    }
    return {};
}

Opened<TargetFile> TargetFile::CreateBeside(const std::u16string& target, std::u16string& path, StopToken stop,
                                            const SourceStanding& source, bool replacesTarget,
                                            std::size_t linkFreeFrom) {
    path.clear();
    const std::size_t nameStart = file_platform::NameStart(target);
    const std::u16string folder = target.substr(0, nameStart);
    std::u16string longName(1, u'.');
    longName.append(target, nameStart);
    longName += u".qandor-";
    std::mt19937& random = NameRandom();
    // A target name near the longest a file name may be leaves no room for the longer
    // form; the short one is taken then, also where the system only says the file was
    // not found (Wine).
    bool shortName = !file_platform::NameFits(longName + u"XXXXXXXX");
    FileError error;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path = folder + (shortName ? u".qandor-" : longName) + HexTag(static_cast<std::uint32_t>(random()));
        const file_platform::Created created = file_platform::CreateNew(path, linkFreeFrom);
        if (!created.error.failed()) {
            TargetFile file(created.handle, true, stop);
            file.identity_ =
                file_platform::TakeOverStanding(created.handle, replacesTarget ? target : u"", source, linkFreeFrom);
            return file;
        }
        error = created.error;
        // A file system whose names are shorter still refuses the long form as too long.
        if (error.kind() == FileError::Kind::NameTooLong && !shortName) {
            shortName = true;
        } else if (error.kind() != FileError::Kind::Exists) {
            break;
        }
    }
    path.clear();
    return error;
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : handle_(other.handle_),
      owned_(other.owned_),
      stop_(other.stop_),
      error_(other.error_),
      identity_(other.identity_),
      written_(other.written_) {
    other.handle_ = kClosedHandle;
}

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Fail(FileError error) {
    if (!error_.failed()) error_ = error;
    return false;
}

bool TargetFile::Write(const void* bytes, std::size_t length) {
    if (error_.failed()) return false;
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        if (stop_.requested()) return Fail(file_platform::Stopped());
        const file_platform::Transferred put = file_platform::WriteSome(handle_, next, std::min(length, kPiece));
        if (put.error.failed()) return Fail(put.error);
        if (put.bytes == 0) return Fail(file_platform::DiskFull());
        next += put.bytes;
        length -= put.bytes;
        written_ += put.bytes;
    }
    return true;
}

}  // namespace qandor
