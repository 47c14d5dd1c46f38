/*
 * Binds the About box to its template; CDialog handles its buttons.
 */
#include "about_dialog.h"

#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUT) {}
