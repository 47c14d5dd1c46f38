/*
 * Shows the system's file-open dialog from settings fixed at construction. Each DoModal call
 * builds a fresh request whose strings belong to the object or to that call, and turns the buffer
 * the dialog fills into a path.
 */
#include "file_dialog.h"

#include <utility>

#include "wide_text.h"

namespace {

// The longest path the wide file functions accept.
constexpr DWORD kMaxPathLength = 32768;

// Filters as the dialog wants them: "text\0pattern\0" for each, then one more "\0".
std::u16string FilterList(const std::vector<FileFilter>& filters) {
    std::u16string list;
    for (const FileFilter& filter : filters) {
        list += filter.description;
        list += u'\0';
        list += filter.pattern;
        list += u'\0';
    }
    // One filter "A" with "*.B" gives "A\0*.B\0\0"; the empty string at the end is what stops the
    // dialog reading further.
    list += u'\0';
    return list;
}

}  // namespace

CFileOpenDialog::CFileOpenDialog(std::vector<FileFilter> filters, std::u16string title, std::u16string defaultExtension,
                                 DWORD flags, HWND owner)
    : filters_(std::move(filters)),
      title_(std::move(title)),
      defaultExtension_(std::move(defaultExtension)),
      flags_(flags),
      owner_(owner) {}

std::optional<std::u16string> CFileOpenDialog::DoModal() const {
    // The request keeps only pointers, so the list needs a name to outlive the call.
    const std::u16string filterList = FilterList(filters_);
    std::u16string fileName(kMaxPathLength, u'\0');

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner_;
    request.lpstrFilter = Wide(filterList);
    // Filters count from 1, so this preselects the first.
    request.nFilterIndex = 1;
    request.lpstrFile = reinterpret_cast<wchar_t*>(fileName.data());
    request.nMaxFile = kMaxPathLength;
    request.lpstrTitle = Wide(title_);
    request.lpstrDefExt = Wide(defaultExtension_);
    request.Flags = flags_ | OFN_EXPLORER;

    if (!GetOpenFileNameW(&request)) return std::nullopt;
    // The buffer keeps its full 32768 units until cut at the terminator.
    fileName.resize(fileName.find(u'\0'));
    return fileName;
}
