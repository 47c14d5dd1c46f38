// Identifiers of the dialog templates, controls, strings and icon; shared by the
// resource script and the C++ code.
#pragma once

#define IDD_ABOUT 100
#define IDS_ABOUT_ITEM 101
#define IDD_MAIN 102
#define IDI_MAIN 128

#define IDC_SOURCE_PATH 1000
#define IDC_TARGET_PATH 1001
#define IDC_BROWSE_SOURCE 1002
#define IDC_BROWSE_TARGET 1003
#define IDC_EXTRACT 1004
#define IDC_MODE_FORMAT 1005
#define IDC_MODE_CHARSET 1006
#define IDC_RESULT 1015

// System-menu command: the low four bits are the system's own, so an id of ours
// keeps them clear.
#define IDM_ABOUT 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
