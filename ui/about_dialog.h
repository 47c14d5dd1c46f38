// The About box: icon, program name and version, the maker's web address, OK.
#pragma once

#include "win32/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
