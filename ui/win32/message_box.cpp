/*
 * Shows message boxes over the active owner window; both public functions go through
 * ShowMessageBox.
 */
#include "message_box.h"

#include "wide_text.h"
#include "win_app.h"

namespace {

int ShowMessageBox(const wchar_t* text, UINT type) {
    const CWinApp* app = CWinApp::Current();
    // For a null caption Windows puts up its default title, "Error".
    const wchar_t* caption = app != nullptr ? Wide(app->AppName()) : nullptr;
    return MessageBoxW(ActiveOwnerWindow(), text, caption, type);
}

}  // namespace

int AppMessageBox(const std::u16string& text, UINT type) { return ShowMessageBox(Wide(text), type); }

void ReportOutOfMemory() { ShowMessageBox(L"Out of memory.", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL); }
