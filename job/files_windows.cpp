/*
 * Opens, reads, writes, identifies, flushes and renames files through the Win32 API. Paths arrive
 * as UTF-16 strings, and most functions first refuse one with an embedded NUL, since the API would
 * stop reading there. Handles travel as integers and are cast back for each call. Failures come
 * back as FileError values that wrap the system's error code, which kind() sorts and Reason() puts
 * into words. Where Windows offers no counterpart to a step, the function does nothing or returns
 * a fixed answer.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "files.h"
#include "files_platform.h"

namespace qandor {

namespace {

using file_platform::kClosedHandle;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A path with a NUL in it names no file: it must not be cut short at the NUL.
bool IsOpenable(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

// wchar_t is 16 bits wide on Windows, so the text needs no conversion. The pointer is good only
// while the string lives unchanged.
const wchar_t* Wide(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

// Must run straight after the failed call: another API call in between may overwrite the thread's
// error code.
FileError LastError() { return FileError(static_cast<std::int64_t>(GetLastError())); }

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    // The index is widened before the shift, as shifting a 32-bit value by 32 is undefined. A high
    // half of 1 and a low half of 5 give 4294967301.
    return FileIdentity{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

FileError FileError::NotRegularFile() { return FileError(ERROR_INVALID_FUNCTION); }
FileError FileError::EndedEarly() { return FileError(ERROR_HANDLE_EOF); }

FileError::Kind FileError::kind() const {
    switch (code_) {
        case 0: return Kind::None;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return Kind::Exists;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return Kind::NotFound;
        case ERROR_ACCESS_DENIED: return Kind::AccessDenied;
        case ERROR_FILENAME_EXCED_RANGE: return Kind::NameTooLong;
        default: return Kind::Other;
    }
}

// Has the system word the code, trims the ending, and falls back to the bare number, such as
// "error 1234", when no text is left. No error gives an empty string.
std::u16string FileError::Reason() const {
    if (code_ == 0) return {};
    const auto code = static_cast<DWORD>(code_);
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of its own buffer through this
    // argument, hence the cast; that buffer has to go back through LocalFree. IGNORE_INSERTS
    // leaves placeholders such as %1 alone, because no arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string reason;
    if (length > 0 && text != nullptr) reason.assign(text, text + length);
    if (text != nullptr) LocalFree(text);
    // Without the line end and the full stop that the system's texts end with.
    while (!reason.empty() &&
           (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u' ' || reason.back() == u'.')) {
        reason.pop_back();
    }
    if (reason.empty()) {
        const std::string digits = std::to_string(code);
        reason = u"error " + std::u16string(digits.begin(), digits.end());
    }
    return reason;
}

namespace file_platform {

// A count of zero without an error means the end of the input. The count is passed as a DWORD, so
// length has to fit in 32 bits.
Transferred ReadSome(std::intptr_t handle, std::uint8_t* buffer, std::size_t length) {
    DWORD got = 0;
    if (!ReadFile(Handle(handle), buffer, static_cast<DWORD>(length), &got, nullptr)) {
        // A pipe whose writer has gone has simply ended.
        if (GetLastError() == ERROR_BROKEN_PIPE) return {};
        return {0, LastError()};
    }
    return {got, {}};
}

// The returned count is what was really written and may be below length, so a caller has to look
// at it even when there is no error.
Transferred WriteSome(std::intptr_t handle, const std::uint8_t* bytes, std::size_t length) {
    DWORD put = 0;
    if (!WriteFile(Handle(handle), bytes, static_cast<DWORD>(length), &put, nullptr)) return {0, LastError()};
    return {put, {}};
}

FileError DiskFull() { return FileError(ERROR_DISK_FULL); }
FileError Stopped() { return FileError(ERROR_OPERATION_ABORTED); }

// CREATE_NEW makes the existence check and the creation one step: if the name is taken, the call
// fails and kind() reports Exists. Others may read the file meanwhile but not write to it.
Created CreateNew(const std::u16string& path, std::size_t) {
    if (!IsOpenable(path)) return {kClosedHandle, FileError(ERROR_INVALID_NAME)};
    HANDLE handle =
        CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {kClosedHandle, LastError()};
    return {reinterpret_cast<std::intptr_t>(handle), {}};
}

std::size_t NameStart(const std::u16string& path) {
    // The colon counts too, so "C:x" starts its name at 2. "C:\a\b.txt" gives 5, and a path ending
    // in a separator gives its own length, an empty name.
    const std::size_t separator = path.find_last_of(u"/\\:");
    return separator == std::u16string::npos ? 0 : separator + 1;
}

// Counts UTF-16 units, so a character outside the basic plane takes two of the 255.
bool NameFits(const std::u16string& name) { return name.size() <= 255; }

// A file that replaces another keeps the other's security and attributes through
// ReplaceFileW (ReplaceWith), not here.
std::optional<FileIdentity> TakeOverStanding(std::intptr_t, const std::u16string&, const SourceStanding&, std::size_t) {
    return std::nullopt;
}

}  // namespace file_platform

Opened<SourceFile> SourceFile::Open(const std::u16string& path, SourceLink link, std::size_t) {
    if (!IsOpenable(path)) return FileError(ERROR_INVALID_NAME);
    // Sharing as the C run time's "rb" does. A folder cannot be opened this way. A
    // name that must not be a link is opened as the link itself, and refused as one.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (link == SourceLink::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    // Asked only under Refuse: otherwise the open has already followed the link and the handle is
    // the target's. The attributes are read only if the query succeeded.
    const bool reparsePoint = link == SourceLink::Refuse && GetFileInformationByHandle(handle, &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Pipes, consoles and other devices stop here. No SourceFile owns the handle yet, so it is
    // closed by hand.
    if (GetFileType(handle) != FILE_TYPE_DISK || !identity || reparsePoint) {
        CloseHandle(handle);
        return FileError::NotRegularFile();
    }
    return SourceFile(reinterpret_cast<std::intptr_t>(handle), *identity, SourceStanding{});
}

// Seeks to the end to learn the length, then back to the start, so a call in the middle of reading
// loses the position. Returns -1 if the handle cannot seek.
std::int64_t SourceFile::MeasureLength() {
    LARGE_INTEGER end{}, start{};
    if (!SetFilePointerEx(Handle(handle_), start, &end, FILE_END)) return -1;
    SetFilePointerEx(Handle(handle_), start, nullptr, FILE_BEGIN);
    return end.QuadPart;
}

void SourceFile::Close() {
    if (handle_ != kClosedHandle) CloseHandle(Handle(handle_));
    handle_ = kClosedHandle;
}

Opened<TargetFile> TargetFile::Open(const std::u16string& path) {
    if (!IsOpenable(path)) return FileError(ERROR_INVALID_NAME);
    // CREATE_ALWAYS empties a file that already exists, so its old content is gone once this
    // succeeds.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    return TargetFile(reinterpret_cast<std::intptr_t>(handle), true);
}

TargetFile TargetFile::StandardOutput() {
    // Marked as not owned: Close() then forgets the handle but leaves the process's standard
    // output open.
    return TargetFile(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

bool TargetFile::Flush() {
    // An earlier error stays decisive: nothing is flushed after it.
    if (error_.failed()) return false;
    if (FlushFileBuffers(Handle(handle_))) return true;
    return Fail(LastError());
}

void TargetFile::StartWriteOut() {}

// May be called again: a closed target just repeats whether an error was recorded.
bool TargetFile::Close() {
    if (handle_ == kClosedHandle) return !error_.failed();
    const BOOL closed = owned_ ? CloseHandle(Handle(handle_)) : TRUE;
    handle_ = kClosedHandle;
    if (!closed) return Fail(LastError());
    return !error_.failed();
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    // Access 0 asks only for metadata, so the file need not be readable.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened, so folders have an identity here
    // too.
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is null when the process has no standard output. Only output redirected to a disk
    // file has an identity to compare.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return IdentityOf(handle);
}

std::optional<ExistingFile> InspectExistingFile(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<ExistingFile> found;
    if (GetFileInformationByHandle(handle, &info)) {
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A folder's handle also reports FILE_TYPE_DISK, so the attribute has to rule it out. The
        // folder is still returned with its identity, but with the flag false.
        found = ExistingFile{{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow},
                             !folder && GetFileType(handle) == FILE_TYPE_DISK};
    }
    CloseHandle(handle);
    return found;
}

bool NameExists(const std::u16string& path) {
    return IsOpenable(path) && GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

// Tries ReplaceFileW first when replacing is allowed, then a plain move. Only the move's error is
// reported. Without Replace::Existing, a name already taken makes the move fail and stays
// untouched.
FileError ReplaceWith(const std::u16string& from, const std::u16string& to, Replace replace, FolderFlush, std::size_t) {
    if (!IsOpenable(to)) return FileError(ERROR_INVALID_NAME);
    if (replace == Replace::Existing) {
        // ReplaceFileW keeps the replaced file's security, owner and attributes. Where it
        // cannot (no file there any more, a read-only one), the plain move decides.
        if (ReplaceFileW(Wide(to), Wide(from), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) return {};
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace == Replace::Existing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(Wide(from), Wide(to), flags)) return LastError();
    return {};
}

void RemoveFile(const std::u16string& path) {
    // An empty path means there is nothing to remove. The outcome is not reported.
    if (!path.empty()) DeleteFileW(Wide(path));
}

// A rename is written through (MOVEFILE_WRITE_THROUGH); NTFS has no folder to flush.
void FlushFolders(const std::vector<std::u16string>&) {}

// Flushing a whole volume (FlushFileBuffers on its handle) needs administrator rights:
// each file is flushed on its own.
bool FileSystemsCanBeFlushed() { return false; }

// Flushes the files one by one and stops at the first failure, leaving later paths unflushed. An
// empty list succeeds.
FileError FlushFileSystemsOf(const std::vector<std::u16string>& paths) {
    for (const std::u16string& path : paths) {
        if (!IsOpenable(path)) return FileError(ERROR_INVALID_NAME);
        // FlushFileBuffers needs write access. Writing is not shared, so the open fails while
        // another handle to the file can still write: close the files first.
        HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return LastError();
        const BOOL flushed = FlushFileBuffers(handle);
        // Taken before CloseHandle, which could replace the error code.
        const FileError error = flushed ? FileError() : LastError();
        CloseHandle(handle);
        if (error.failed()) return error;
    }
    return {};
}

void PretendNoReplaceRenamesAreMissing(bool) {}  // MoveFileExW never replaces unasked

// A walk's folders are reached by their paths on Windows: nothing is held.
void HoldWalkRoots(bool) {}

}  // namespace qandor
