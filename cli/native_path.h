// Paths as the command line holds them (UTF-16 text, with the lone surrogates
// U+DC80..U+DCFF for bytes that are not UTF-8 on POSIX) and as std::filesystem does.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::filesystem::path NativePath(std::u16string_view text);
std::u16string PathText(const std::filesystem::path& path);
