// What Wine does differently from Windows, asked of the file system itself, so that a
// test of a Windows rule can skip with a reason where the system under it does not keep
// that rule.
#pragma once

#include <filesystem>

// Whether opening the read-only `file` for writing fails, as on Windows. Wine keeps the
// attribute as the file's Unix mode bits, which the superuser passes: run as root, it
// opens the file.
bool WritingIsRefused(const std::filesystem::path& file);

// Whether renaming a file over a read-only one fails, as on Windows. Wine renames over it.
bool RenamingOverIsRefused(const std::filesystem::path& folder);
