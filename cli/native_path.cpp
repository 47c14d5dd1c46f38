/*
 * Converts paths between UTF-16 text and the native form of std::filesystem: unit by unit on
 * Windows, through lossless UTF-8 on POSIX, so that bytes which are not UTF-8 survive the way
 * there and back.
 */
#include "native_path.h"

#include "qandor/lossless_utf8.h"

using namespace qandor;

#ifdef _WIN32

std::filesystem::path NativePath(std::u16string_view text) {
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string PathText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return std::u16string(wide.begin(), wide.end());
}

#else

std::filesystem::path NativePath(std::u16string_view text) {
    return std::filesystem::path(LosslessUtf8FromUtf16(text));
}

std::u16string PathText(const std::filesystem::path& path) { return Utf16FromLosslessUtf8(path.native()); }

#endif
