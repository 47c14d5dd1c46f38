// A modal dialog built from a dialog template. One static dialog procedure finds
// the object and calls its virtual handlers; a derived dialog overrides what it
// needs. DoModal runs a message loop of our own so that PreTranslateMessage sees
// every message before the dialog manager does.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>

class CDialog {
public:
    // With no parent the dialog belongs to ActiveOwnerWindow(): the main dialog for
    // a nested one, nothing for the main dialog itself.
    explicit CDialog(int templateId, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Shows the dialog with its owner disabled and returns the result passed to
    // EndDialog (IDOK, IDCANCEL, ...) once it has closed; -1 when it could not be
    // created or was destroyed without EndDialog.
    INT_PTR DoModal();
    void EndDialog(INT_PTR result);

    HWND Handle() const { return window_; }

protected:
    // Each handler returns whether it handled the message; what it leaves alone
    // gets the dialog manager's default handling.
    virtual bool OnInitDialog() { return true; }  // true: focus on the first tab stop
    virtual bool OnButtonClicked(int controlId);
    virtual bool OnSysCommand(UINT command, LPARAM parameter);
    virtual bool OnPaint() { return false; }
    virtual HICON OnQueryDragIcon() { return nullptr; }
    // Files dropped onto a dialog that accepts them (DragAcceptFiles). A handler that
    // returns true has freed the drop.
    virtual bool OnDropFiles(HDROP) { return false; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Sees each message of the modal loop first; true consumes it.
    virtual bool PreTranslateMessage(const MSG& message);

    // Centres the dialog over its owner, or on the screen when it has none.
    void CenterWindow();

    HWND Item(int controlId) const { return GetDlgItem(window_, controlId); }
    std::u16string ItemText(int controlId) const;
    void SetItemText(int controlId, const std::u16string& text);
    bool IsItemChecked(int controlId) const;
    void CheckItem(int controlId);

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void RunModalLoop();

    int templateId_;
    CDialog* parent_;
    HWND window_ = nullptr;
    bool ending_ = false;
    INT_PTR result_ = -1;
};
