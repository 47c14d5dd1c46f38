#include "app.h"

#include <commctrl.h>

#include "main_dialog.h"

CQandorApp theApp;

bool CQandorApp::InitInstance() {
    // All the Windows 95 control classes.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    static_assert(sizeof controls == 8 && ICC_WIN95_CLASSES == 0xFF);
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    // The dialog hosts no ActiveX controls, so there is no control-container support to enable.

    CQandorDlg dialog;
    SetMainWindow(&dialog);
    dialog.DoModal();
    SetMainWindow(nullptr);
    return false;
}
