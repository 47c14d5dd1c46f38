// The two "..." buttons: choosing the source document (which proposes the target)
// and choosing the target text file; and a file dropped onto the dialog, which is
// chosen as the source.
#include <utility>

#include "main_dialog.h"
#include "resource.h"
#include "target_path.h"
#include "texts.h"
#include "win32/dropped_files.h"
#include "win32/file_dialog.h"
#include "win32/message_box.h"

namespace {

// Both are open dialogs, also the one for the target, and neither is given a
// parent window. A name that does not exist yet is accepted.
CFileOpenDialog MakeFileDialog(std::u16string textFiles, std::u16string pattern, std::u16string title) {
    return CFileOpenDialog({{std::move(textFiles), std::move(pattern)}, {texts::kAllFiles, texts::kAllPattern}},
                           std::move(title), texts::kDefaultExtension, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
}

}  // namespace

void CQandorDlg::OnBrowseSource() {
    const CFileOpenDialog dialog =
        MakeFileDialog(texts::kSourceFiles, texts::kSourcePattern, texts::kSourceDialogTitle);
    if (const auto chosen = dialog.DoModal()) SetItemText(IDC_SOURCE_PATH, *chosen);
    // Also after a cancel: whatever the source box holds proposes the target again.
    ProposeTargetForSource();
}

// Of several files dropped at once the first is taken, as a file dialog would give one.
bool CQandorDlg::OnDropFiles(HDROP drop) {
    const std::vector<std::u16string> files = TakeDroppedFiles(drop);
    if (files.empty()) return true;
    SetItemText(IDC_SOURCE_PATH, files.front());
    ProposeTargetForSource();
    return true;
}

void CQandorDlg::ProposeTargetForSource() {
    const std::u16string source = ItemText(IDC_SOURCE_PATH);
    if (source.empty()) return;
    const auto target = ProposeTargetPath(source);
    if (!target) {
        AppMessageBox(texts::kWrongSource, MB_OK | MB_ICONEXCLAMATION);
        SetItemText(IDC_SOURCE_PATH, u"");
        return;
    }
    SetItemText(IDC_TARGET_PATH, *target);
}

void CQandorDlg::OnBrowseTarget() {
    const CFileOpenDialog dialog =
        MakeFileDialog(texts::kTargetFiles, texts::kTargetPattern, texts::kTargetDialogTitle);
    if (const auto chosen = dialog.DoModal()) SetItemText(IDC_TARGET_PATH, *chosen);
}
