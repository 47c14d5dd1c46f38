#include "message_box.h"

#include "dialog.h"
#include "wide_text.h"
#include "win_app.h"

namespace {

HWND MessageBoxOwner(const CWinApp* app) {
    const CDialog* main = app != nullptr ? app->MainWindow() : nullptr;
    if (main == nullptr || main->Handle() == nullptr) return nullptr;
    // A box raised while a nested dialog (the About box) is up belongs to that one.
    return GetLastActivePopup(main->Handle());
}

int ShowMessageBox(const wchar_t* text, UINT type) {
    const CWinApp* app = CWinApp::Current();
    const wchar_t* caption = app != nullptr ? Wide(app->AppName()) : nullptr;
    return MessageBoxW(MessageBoxOwner(app), text, caption, type);
}

}  // namespace

int AppMessageBox(const std::u16string& text, UINT type) { return ShowMessageBox(Wide(text), type); }

void ReportOutOfMemory() {
    ShowMessageBox(L"Out of memory.", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}
