// The application message box: the application's name as caption, owned by the
// application's main window (or the popup last active over it), which is disabled
// while the box is up.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// `type` is MessageBox's: buttons, icon, modality. Returns the button pressed.
int AppMessageBox(const std::u16string& text, UINT type);

// "Out of memory." in a system-modal box with the exclamation icon. Allocates
// nothing of its own, since it runs when memory is short.
void ReportOutOfMemory();
