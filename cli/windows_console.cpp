#include "windows_console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "qandor/lossless_utf8.h"

namespace {

// Older consoles refuse a WriteConsoleW call of more than about 64 KiB.
constexpr std::size_t kUnitsPerCall = 8192;

// The console behind the stream, or nullptr: only a console answers GetConsoleMode.
HANDLE ConsoleOf(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

bool IsHighSurrogateUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::optional<bool> WriteToConsole(std::FILE* stream, std::string_view text) {
    const HANDLE console = ConsoleOf(stream);
    if (console == nullptr) return std::nullopt;
    // Bytes the stream still holds go first, in their order.
    if (std::fflush(stream) != 0) return false;

    const std::u16string units = qandor::Utf16FromLosslessUtf8(text);
    std::size_t done = 0;
    while (done < units.size()) {
        std::size_t count = std::min(units.size() - done, kUnitsPerCall);
        // A surrogate pair is not split between two calls.
        if (count > 1 && done + count < units.size() && IsHighSurrogateUnit(units[done + count - 1])) --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(units.data() + done), static_cast<DWORD>(count),
                           &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}
