/*
 * Registers the application object, starts it and pumps its messages. The CWinApp constructor
 * stores the object in theApplication, so it must exist before wWinMain calls StartApplication.
 * The instance and name are set ahead of InitInstance, which can therefore already load resources
 * and show captioned message boxes.
 */
#include "win_app.h"

#include <new>
#include <vector>

#include "dialog.h"
#include "message_box.h"
#include "wide_text.h"

namespace {

CWinApp* theApplication = nullptr;

std::u16string ExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A length equal to the buffer size means the path was cut short: at 260 units the loop
        // tries again with 520.
        if (length < buffer.size()) return FromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// "C:\Program Files\Qandor\Qandor.exe" names the application "Qandor".
std::u16string NameFromPath(const std::u16string& path) {
    const std::size_t folderEnd = path.find_last_of(u"\\/");
    std::u16string name = folderEnd == std::u16string::npos ? path : path.substr(folderEnd + 1);
    // Only the last dot counts: "a.b.exe" gives "a.b".
    const std::size_t extension = name.rfind(u'.');
    if (extension != std::u16string::npos) name.erase(extension);
    return name;
}

}  // namespace

CWinApp::CWinApp() { theApplication = this; }

CWinApp::~CWinApp() {
    // An object that a later one has replaced must not clear its successor's registration.
    if (theApplication == this) theApplication = nullptr;
}

CWinApp* CWinApp::Current() { return theApplication; }

int CWinApp::Run() {
    MSG message;
    BOOL got;
    // GetMessageW returns -1 on failure, which a plain truth test would take for a message.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    exitCode_ = got == 0 ? static_cast<int>(message.wParam) : 1;
    return ExitInstance();
}

int StartApplication(HINSTANCE instance) {
    CWinApp* app = CWinApp::Current();
    if (app == nullptr) return 1;
    try {
        app->instance_ = instance;
        app->appName_ = NameFromPath(ExecutablePath());
        // A false InitInstance skips the loop, so exitCode_ is still 0 unless ExitInstance is
        // overridden.
        if (!app->InitInstance()) return app->ExitInstance();
        return app->Run();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return 1;
    }
}

HINSTANCE ResourceModule() {
    const CWinApp* app = CWinApp::Current();
    return app != nullptr && app->Instance() != nullptr ? app->Instance() : GetModuleHandleW(nullptr);
}

HWND ActiveOwnerWindow() {
    const CWinApp* app = CWinApp::Current();
    const CDialog* main = app != nullptr ? app->MainWindow() : nullptr;
    if (main == nullptr || main->Handle() == nullptr) return nullptr;
    return GetLastActivePopup(main->Handle());
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return StartApplication(instance); }
