#include "dropped_files.h"

#include "wide_text.h"

namespace {

// Frees the drop however the reading ends, running out of memory included.
class DropRelease {
public:
    explicit DropRelease(HDROP drop) : drop_(drop) {}
    ~DropRelease() { DragFinish(drop_); }
    DropRelease(const DropRelease&) = delete;
    DropRelease& operator=(const DropRelease&) = delete;

private:
    HDROP drop_;
};

}  // namespace

std::vector<std::u16string> TakeDroppedFiles(HDROP drop) {
    const DropRelease release(drop);
    std::vector<std::u16string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length without the terminating null; names are not limited to MAX_PATH.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::vector<wchar_t> name(static_cast<std::size_t>(length) + 1);
        const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
        files.push_back(FromWide(name.data(), copied));
    }
    return files;
}
