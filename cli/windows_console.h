// The Windows console: a console shows bytes in its own code page (936 on Chinese
// Windows), which garbles UTF-8, so text for a console goes in as UTF-16 through
// WriteConsoleW and reads right in any code page. A file, a pipe or the NUL device is
// no console and keeps getting the UTF-8 bytes. Windows only.
#pragma once

#ifdef _WIN32
#include <cstdio>
#include <optional>
#include <string_view>

// When `stream` is a console: writes the UTF-8 `text` (lossless UTF-8, see
// qandor/lossless_utf8.h) to it as UTF-16 and returns whether all of it went out, with
// errno set when not. std::nullopt when `stream` is no console: nothing was written.
std::optional<bool> WriteToConsole(std::FILE* stream, std::string_view text);
#endif
