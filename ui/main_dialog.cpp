#include "main_dialog.h"

#include "about_dialog.h"
#include "qandor/job.h"
#include "resource.h"
#include "texts.h"
#include "win32/message_box.h"
#include "win32/resource_string.h"
#include "win32/wide_text.h"
#include "win32/win_app.h"

using namespace qandor;

// The system keeps the low four bits of system-menu commands and uses ids from
// 0xF000 on for its own.
static_assert((IDM_ABOUT & 0xFFF0) == IDM_ABOUT && IDM_ABOUT < 0xF000);

CQandorDlg::CQandorDlg() : CDialog(IDD_MAIN), icon_(LoadIconW(ResourceModule(), MAKEINTRESOURCEW(IDI_MAIN))) {}

bool CQandorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AddAboutItemToSystemMenu();

    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    CheckItem(IDC_MODE_FORMAT);
    SetItemText(IDC_RESULT, HelpText());
    // A .wps file dropped from Explorer is taken as if chosen with the source's "...".
    DragAcceptFiles(Handle(), TRUE);
    return true;  // the focus goes to the first tab stop, "取消"
}

void CQandorDlg::AddAboutItemToSystemMenu() {
    const HMENU systemMenu = GetSystemMenu(Handle(), FALSE);
    if (systemMenu == nullptr) return;
    const std::u16string aboutItem = LoadResourceString(IDS_ABOUT_ITEM);
    if (aboutItem.empty()) return;
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, Wide(aboutItem));
}

bool CQandorDlg::OnButtonClicked(int controlId) {
    switch (controlId) {
        case IDC_EXTRACT: OnExtract(); return true;
        case IDC_BROWSE_SOURCE: OnBrowseSource(); return true;
        case IDC_BROWSE_TARGET: OnBrowseTarget(); return true;
        case IDC_MODE_FORMAT:
        case IDC_MODE_CHARSET: return true;  // the radio buttons check themselves; the mode is read at "提取"
        default: return CDialog::OnButtonClicked(controlId);
    }
}

bool CQandorDlg::OnSysCommand(UINT command, LPARAM parameter) {
    if ((command & 0xFFF0) != IDM_ABOUT) return CDialog::OnSysCommand(command, parameter);
    CAboutDlg about;
    about.DoModal();
    return true;
}

// Minimised, the dialog shows its icon in the middle of its client area.
bool CQandorDlg::OnPaint() {
    if (!IsIconic(Handle())) return CDialog::OnPaint();
    PAINTSTRUCT paint;
    const HDC context = BeginPaint(Handle(), &paint);
    SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client;
    GetClientRect(Handle(), &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(context, x, y, icon_);
    EndPaint(Handle(), &paint);
    return true;
}

HICON CQandorDlg::OnQueryDragIcon() { return icon_; }

// Return and Escape do nothing anywhere in the dialog: the dialog manager would
// otherwise turn them into OK and Cancel and close it.
bool CQandorDlg::PreTranslateMessage(const MSG& message) {
    if (message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
        return true;
    }
    return CDialog::PreTranslateMessage(message);
}

void CQandorDlg::OnExtract() {
    ExtractionRequest request;
    request.sourcePath = ItemText(IDC_SOURCE_PATH);
    request.targetPath = ItemText(IDC_TARGET_PATH);
    JobOptions options;
    options.mode = ModeForDialog(IsItemChecked(IDC_MODE_FORMAT), IsItemChecked(IDC_MODE_CHARSET));

    // Out of memory passes on to the dispatch, which reports it.
    JobReport report;
    const ExtractionOutcome outcome = RunExtraction(request, options, report);
    if (outcome.kind == OutcomeKind::Alert) {
        AppMessageBox(outcome.text, MB_OK | MB_ICONEXCLAMATION);
    } else {
        SetItemText(IDC_RESULT, outcome.text);
    }
}
