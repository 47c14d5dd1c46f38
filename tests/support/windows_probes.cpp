/*
 * Tries each operation for real and reports whether the file system refused it. Every failure
 * counts as a refusal, whatever its cause.
 */
#include "windows_probes.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "temp_dir.h"

bool WritingIsRefused(const std::filesystem::path& file) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file is reported as refused too, so the caller must create `file` first.
    if (handle == INVALID_HANDLE_VALUE) return true;
    CloseHandle(handle);
    return false;
}

bool RenamingOverIsRefused(const std::filesystem::path& folder) {
    const std::filesystem::path from = folder / "rename-probe.new", to = folder / "rename-probe";
    WriteBytes(from, {1});
    WriteBytes(to, {2});
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
    const bool refused = !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    // The attribute comes off before the removals, since Windows may refuse to delete a read-only
    // file.
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove(from);
    std::filesystem::remove(to);
    return refused;
}
