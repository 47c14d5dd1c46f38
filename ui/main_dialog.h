// The main dialog: source and target paths, the extraction mode, the "提取" button
// and the result box.
#pragma once

#include "win32/dialog.h"

class CQandorDlg : public CDialog {
public:
    CQandorDlg();

protected:
    bool OnInitDialog() override;
    bool OnButtonClicked(int controlId) override;
    bool OnSysCommand(UINT command, LPARAM parameter) override;
    bool OnPaint() override;
    HICON OnQueryDragIcon() override;
    bool PreTranslateMessage(const MSG& message) override;
    bool OnDropFiles(HDROP drop) override;

private:
    void AddAboutItemToSystemMenu();
    void OnExtract();
    // The two "..." buttons and a file dropped onto the dialog (file_selection.cpp).
    void OnBrowseSource();
    void OnBrowseTarget();
    // What the source box now holds proposes the target, or is refused and cleared.
    void ProposeTargetForSource();

    HICON icon_;
};
