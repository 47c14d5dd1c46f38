#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "job/files.h"

namespace qandor {

namespace {

const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A path with a NUL in it names no file: it must not be cut short at the NUL.
bool IsOpenable(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

const wchar_t* Wide(const std::u16string& path) {
    return reinterpret_cast<const wchar_t*>(path.c_str());
}

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

std::optional<SourceFile> SourceFile::Open(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    // Sharing as the C run time's "rb" does. A folder cannot be opened this way.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK || !identity) {
        CloseHandle(handle);
        return std::nullopt;
    }
    return SourceFile(reinterpret_cast<std::intptr_t>(handle), *identity);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : handle_(other.handle_), identity_(other.identity_) {
    other.handle_ = kClosed;
}

SourceFile::~SourceFile() { Close(); }

std::int64_t SourceFile::MeasureLength() {
    LARGE_INTEGER end{}, start{};
    if (!SetFilePointerEx(Handle(handle_), start, &end, FILE_END)) end.QuadPart = -1;
    SetFilePointerEx(Handle(handle_), start, nullptr, FILE_BEGIN);
    return end.QuadPart;
}

void SourceFile::ReadInto(std::uint8_t* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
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
    if (!IsOpenable(path)) return std::nullopt;
    HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return TargetFile(reinterpret_cast<std::intptr_t>(handle), true);
}

TargetFile TargetFile::StandardOutput() {
    return TargetFile(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

TargetFile::TargetFile(TargetFile&& other) noexcept : handle_(other.handle_), owned_(other.owned_) {
    other.handle_ = kClosed;
}

TargetFile::~TargetFile() { Close(); }

bool TargetFile::Write(const void* bytes, std::size_t length) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(Handle(handle_), next, chunk, &put, nullptr) || put == 0) return false;
        next += put;
        length -= put;
    }
    return true;
}

bool TargetFile::Close() {
    if (handle_ == kClosed) return true;
    const BOOL closed = owned_ ? CloseHandle(Handle(handle_)) : TRUE;
    handle_ = kClosed;
    return closed != 0;
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    if (!IsOpenable(path)) return std::nullopt;
    HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return IdentityOf(handle);
}

}  // namespace qandor
