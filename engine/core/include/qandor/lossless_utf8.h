// UTF-8 bytes <-> UTF-16 text without loss. POSIX paths and arguments are byte strings
// that need not be valid UTF-8: each byte that does not belong to a valid UTF-8
// sequence becomes the lone surrogate U+DC80..U+DCFF and turns back into that byte.
#pragma once

#include <string>
#include <string_view>

namespace qandor {

std::u16string Utf16FromLosslessUtf8(std::string_view bytes);
std::string LosslessUtf8FromUtf16(std::u16string_view text);

}  // namespace qandor
