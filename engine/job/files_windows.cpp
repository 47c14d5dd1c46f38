/*
 * Opens, reads, writes, renames and removes files through the Win32 wide-character calls. A source
 * is opened, measured, which also rewinds it, and then read from the start; a target is opened in
 * place or as a new file beside its final name, written, flushed and closed. ReplaceWith then
 * moves such a new file over the target. Calls that record a failure return false or nullopt and
 * leave the system's code in a thread-local variable, which LastFileError turns into text, so it
 * must be asked on the same thread before another failure overwrites the code.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "job/files.h"

namespace qandor {

namespace {

// Marks a closed or moved-from object, so that its destructor closes nothing.
const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

// GetLastError() of the last failed operation on this thread.
thread_local DWORD lastError = 0;

// A later success does not reset the code, so it means something only right after a call has
// reported failure.
void Fail(DWORD error) { lastError = error; }

// Writes to a file that may have to stop go in pieces of this size, the stop checked
// before each.
constexpr std::size_t kStoppablePiece = std::size_t{1} << 20;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A path with a NUL in it names no file: it must not be cut short at the NUL.
bool IsOpenable(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

const wchar_t* Wide(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

// Volume serial number and file index together tell whether two paths lead to the same file. The
// high half is widened before the shift: high 1 and low 2 give 0x100000002.
std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

std::optional<SourceFile> SourceFile::Open(const std::u16string& path) {
    if (!IsOpenable(path)) {
        Fail(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    // Sharing as the C run time's "rb" does. A folder cannot be opened this way.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(GetLastError());
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    // CreateFileW also opens devices and pipes by name; only a disk file whose identity can be
    // read is accepted as a source.
    if (GetFileType(handle) != FILE_TYPE_DISK || !identity) {
        Fail(ERROR_INVALID_FUNCTION);
        CloseHandle(handle);
        return std::nullopt;
    }
    return SourceFile(reinterpret_cast<std::intptr_t>(handle), *identity);
}

SourceFile::SourceFile(SourceFile&& other) noexcept : handle_(other.handle_), identity_(other.identity_) {
    other.handle_ = kClosed;
}

SourceFile::~SourceFile() { Close(); }

// Moving by 0 from the end yields the length as the new position, or -1 where the handle cannot
// seek. The second call rewinds, because ReadInto starts at the current position.
std::int64_t SourceFile::MeasureLength() {
    LARGE_INTEGER end{}, start{};
    if (!SetFilePointerEx(Handle(handle_), start, &end, FILE_END)) end.QuadPart = -1;
    SetFilePointerEx(Handle(handle_), start, nullptr, FILE_BEGIN);
    return end.QuadPart;
}

void SourceFile::ReadInto(std::uint8_t* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        // ReadFile counts in a DWORD, so a longer rest is split: 2.5 GiB is asked for as 1, 1 and
        // 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(Handle(handle_), buffer + done, chunk, &got, nullptr) || got == 0) return;
        done += got;
    }
}

void SourceFile::Close() {
    if (handle_ != kClosed) CloseHandle(Handle(handle_));
    handle_ = kClosed;
}

std::optional<TargetFile> TargetFile::Open(const std::u16string& path) {
    if (!IsOpenable(path)) {
        Fail(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    // CREATE_ALWAYS empties an existing file at once, so the caller must have ruled out beforehand
    // that the target is the source.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(GetLastError());
        return std::nullopt;
    }
    return TargetFile(reinterpret_cast<std::intptr_t>(handle), true);
}

// Makes a hidden-style name in the target's own folder, so that the later rename stays on one
// volume: C:\out\a.txt may become C:\out\.a.txt.qandor-0012abcf. On success `path` holds that
// name, for the caller to rename or remove.
std::optional<TargetFile> TargetFile::CreateBeside(const std::u16string& target, std::u16string& path, StopToken stop) {
    path.clear();
    if (!IsOpenable(target)) {
        Fail(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    // The colon counts as a separator for drive-relative paths: in C:a.txt the name starts at
    // index 2.
    const std::size_t separator = target.find_last_of(u"/\\:");
    const std::size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    std::random_device entropy;
    std::mt19937 random(entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        path =
            target.substr(0, nameStart) + u"." + target.substr(nameStart) + u".qandor-" + std::u16string(tag, tag + 8);
        // CREATE_NEW checks for the name and creates the file in one step, so a file that already
        // exists is never opened or emptied.
        HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return TargetFile(reinterpret_cast<std::intptr_t>(handle), true, true, stop);
        const DWORD error = GetLastError();
        Fail(error);
        // Only a taken name is worth another try; a missing folder or refused access would fail
        // the same way each time.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    // Left empty, so that a caller cleaning up with RemoveFile does not delete a file that this
    // call did not create.
    path.clear();
    return std::nullopt;
}

// Not owned: Close forgets the handle but leaves the process's standard output open.
TargetFile TargetFile::StandardOutput() {
    return TargetFile(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_), stoppable_(other.stoppable_), stop_(other.stop_) {
    other.handle_ = kClosed;
}

TargetFile::~TargetFile() { Close(); }

// Loops because WriteFile may take fewer bytes than offered. A length of 0 succeeds without
// touching the handle. After a false return, part of the data may already be in the file.
bool TargetFile::Write(const void* bytes, std::size_t length) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        if (stoppable_ && stop_.requested()) {
            Fail(ERROR_OPERATION_ABORTED);
            return false;
        }
        const std::size_t limit = stoppable_ ? kStoppablePiece : std::size_t{1} << 30;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, limit));
        DWORD put = 0;
        if (!WriteFile(Handle(handle_), next, chunk, &put, nullptr) || put == 0) {
            // A write that takes no bytes and leaves no error code is recorded as a full disk, so
            // that the failure still has a reason to show.
            Fail(put == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError());
            return false;
        }
        next += put;
        length -= put;
    }
    return true;
}

bool TargetFile::Flush() {
    if (FlushFileBuffers(Handle(handle_))) return true;
    Fail(GetLastError());
    return false;
}

// Can be called again, as the destructor does after an explicit Close: the handle is forgotten
// even when closing fails, and later calls return true.
bool TargetFile::Close() {
    if (handle_ == kClosed) return true;
    const BOOL closed = owned_ ? CloseHandle(Handle(handle_)) : TRUE;
    if (!closed) Fail(GetLastError());
    handle_ = kClosed;
    return closed != 0;
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    // Access 0 asks for the file's metadata only, and sharing everything avoids disturbing other
    // users of the file. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened too.
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when the process has no standard output. A console or pipe has no
    // file identity to compare, so it yields nullopt as well.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return IdentityOf(handle);
}

// Unlike SourceFile::Open, this also finds folders and devices, but marks them as not being
// regular files.
std::optional<ExistingFile> InspectExistingFile(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<ExistingFile> found;
    if (GetFileInformationByHandle(handle, &info)) {
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        found = ExistingFile{{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow},
                             !folder && GetFileType(handle) == FILE_TYPE_DISK};
    }
    CloseHandle(handle);
    return found;
}

bool NameExists(const std::u16string& path) {
    // The attributes are those of the name itself, so a symbolic link counts as existing even if
    // what it points to is gone.
    return IsOpenable(path) && GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool ReplaceWith(const std::u16string& from, const std::u16string& to) {
    if (!IsOpenable(to)) {
        Fail(ERROR_INVALID_NAME);
        return false;
    }
    // Write-through makes the call return only after the move has reached the disk. Copying is not
    // allowed, so a move to another volume fails. The new file must be closed first, since
    // CreateBeside opens it without delete sharing.
    if (!MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(GetLastError());
        return false;
    }
    return true;
}

void RemoveFile(const std::u16string& path) {
    if (!path.empty()) DeleteFileW(Wide(path));
}

std::u16string LastFileError() {
    if (lastError == 0) return {};
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, hence the cast, and LocalFree must release it. IGNORE_INSERTS leaves placeholders
    // such as %1 as they are, since no arguments are passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, lastError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string reason;
    if (length > 0 && text != nullptr) reason.assign(text, text + length);
    if (text != nullptr) LocalFree(text);
    // Without the line end and the full stop that the system's texts end with.
    while (!reason.empty() &&
           (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u' ' || reason.back() == u'.')) {
        reason.pop_back();
    }
    // A code without a system text still gives a reason: 1234 becomes "error 1234". The digits are
    // ASCII, so each char widens to one UTF-16 unit.
    if (reason.empty())
        reason = u"error " + [](DWORD code) {
            const std::string digits = std::to_string(code);
            return std::u16string(digits.begin(), digits.end());
        }(lastError);
    return reason;
}

}  // namespace qandor
