// The application object: exactly one, created during static initialisation and
// started by the program's entry point, which calls InitInstance and, if that
// returns true, runs the message loop.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

class CDialog;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The one application object, or null before it is constructed.
    static CWinApp* Current();

    // The name of the executable without folder and extension: "Qandor" for
    // Qandor.exe. Message boxes carry it as their caption.
    const std::u16string& AppName() const { return appName_; }
    HINSTANCE Instance() const { return instance_; }

    // The window that application message boxes belong to.
    void SetMainWindow(CDialog* window) { mainWindow_ = window; }
    CDialog* MainWindow() const { return mainWindow_; }

    virtual bool InitInstance() { return true; }
    // Pumps messages until WM_QUIT; its wParam is the exit code.
    virtual int Run();
    virtual int ExitInstance() { return exitCode_; }

private:
    friend int StartApplication(HINSTANCE instance);

    HINSTANCE instance_ = nullptr;
    std::u16string appName_;
    CDialog* mainWindow_ = nullptr;
    int exitCode_ = 0;
};

// Called by wWinMain: names the application, runs InitInstance and, when that asks
// for it, the message loop. Returns the process's exit code.
int StartApplication(HINSTANCE instance);

// The module that holds the program's resources.
HINSTANCE ResourceModule();

// The window that a new message box or modal dialog belongs to: the popup last
// active over the application's main window (an open About box), or the main
// window itself; null while no main window is up.
HWND ActiveOwnerWindow();
