#include "dialog.h"

#include <algorithm>
#include <exception>
#include <new>

#include "message_box.h"
#include "wide_text.h"
#include "win_app.h"

CDialog::CDialog(int templateId, CDialog* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
    if (window_ != nullptr) DestroyWindow(window_);
}

INT_PTR CDialog::DoModal() {
    const HWND owner = parent_ != nullptr ? parent_->Handle() : ActiveOwnerWindow();

    // The owner takes no input from before the dialog exists until it has gone.
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);

    ending_ = false;
    result_ = -1;
    const HWND created = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner,
                                            &CDialog::DialogProcedure, reinterpret_cast<LPARAM>(this));
    // OnInitDialog may have ended the dialog already.
    if (created != nullptr && !ending_ && window_ != nullptr) {
        if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNORMAL);
        RunModalLoop();
    }

    // Enabled again before the dialog goes, so that activation returns to the owner.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (window_ != nullptr) {
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow(window_);
    }
    return result_;
}

void CDialog::RunModalLoop() {
    MSG message;
    while (!ending_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // WM_QUIT ends the dialog and is left for the loop outside it.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (PreTranslateMessage(message)) continue;
        if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void CDialog::EndDialog(INT_PTR result) {
    result_ = result;
    ending_ = true;
    // A message sent from another thread is handled inside GetMessage, which then
    // keeps waiting: a posted message wakes the loop to see that it should end.
    if (window_ != nullptr) PostMessageW(window_, WM_NULL, 0, 0);
}

bool CDialog::PreTranslateMessage(const MSG&) { return false; }

bool CDialog::OnButtonClicked(int controlId) {
    switch (controlId) {
        case IDOK: OnOK(); return true;
        case IDCANCEL: OnCancel(); return true;
        default: return false;
    }
}

bool CDialog::OnSysCommand(UINT, LPARAM) { return false; }

void CDialog::CenterWindow() {
    const HWND owner = GetWindow(window_, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);

    RECT dialog{};
    GetWindowRect(window_, &dialog);
    const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
    int left = (over.left + over.right - width) / 2;
    int top = (over.top + over.bottom - height) / 2;
    // Wholly on the screen where it fits, its top-left corner visible where it does not.
    left = std::max(static_cast<int>(area.left), std::min(left, static_cast<int>(area.right) - width));
    top = std::max(static_cast<int>(area.top), std::min(top, static_cast<int>(area.bottom) - height));
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::u16string CDialog::ItemText(int controlId) const {
    const HWND item = Item(controlId);
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(item)), u'\0');
    if (text.empty()) return text;
    const int copied = GetWindowTextW(item, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size() + 1));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void CDialog::SetItemText(int controlId, const std::u16string& text) {
    SetDlgItemTextW(window_, controlId, Wide(text));
}

bool CDialog::IsItemChecked(int controlId) const { return IsDlgButtonChecked(window_, controlId) == BST_CHECKED; }

void CDialog::CheckItem(int controlId) { CheckDlgButton(window_, controlId, BST_CHECKED); }

INT_PTR CALLBACK CDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        dialog->window_ = window;
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    // Messages before WM_INITDIALOG (WM_SETFONT) need nothing of ours.
    if (dialog == nullptr) return FALSE;

    // No exception may unwind through the system's frames. Running out of memory
    // is reported and the message counts as handled; the dialog carries on.
    try {
        return dialog->HandleMessage(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return TRUE;
    } catch (...) {
        // Nothing else is thrown by our handlers; a state we did not foresee ends here.
        std::terminate();
    }
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            RECT before{}, after{};
            GetWindowRect(window_, &before);
            const bool focusFirstTabStop = OnInitDialog();
            GetWindowRect(window_, &after);
            // Unless OnInitDialog placed it, the dialog is centred as users expect, not
            // left where the template's position puts it (the screen's corner).
            if (EqualRect(&before, &after)) CenterWindow();
            return focusFirstTabStop ? TRUE : FALSE;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            return OnButtonClicked(LOWORD(wParam)) ? TRUE : FALSE;
        case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam), lParam) ? TRUE : FALSE;
        case WM_PAINT: return OnPaint() ? TRUE : FALSE;
        case WM_DROPFILES:
            if (OnDropFiles(reinterpret_cast<HDROP>(wParam))) return TRUE;
            DragFinish(reinterpret_cast<HDROP>(wParam));
            return FALSE;
        case WM_QUERYDRAGICON:
            // One of the few messages whose result a dialog procedure returns directly.
            return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
        case WM_NCDESTROY:
            window_ = nullptr;
            ending_ = true;
            return FALSE;
        default: return FALSE;
    }
}
