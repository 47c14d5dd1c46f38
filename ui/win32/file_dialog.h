// The system's file-open dialog, explorer style.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// commdlg.h needs the types of windows.h before it.
#include <commdlg.h>

#include <optional>
#include <string>
#include <vector>

struct FileFilter {
    std::u16string description;  // "WPS Files (*.WPS)"
    std::u16string pattern;      // "*.WPS"
};

class CFileOpenDialog {
public:
    // `flags` are OPENFILENAME flags; explorer style is always asked for. A null
    // owner gives the dialog no owner window at all.
    CFileOpenDialog(std::vector<FileFilter> filters, std::u16string title, std::u16string defaultExtension, DWORD flags,
                    HWND owner = nullptr);

    // The full path chosen, or nothing when the user cancelled (or the dialog
    // could not be shown).
    std::optional<std::u16string> DoModal() const;

private:
    std::vector<FileFilter> filters_;
    std::u16string title_;
    std::u16string defaultExtension_;
    DWORD flags_;
    HWND owner_;
};
