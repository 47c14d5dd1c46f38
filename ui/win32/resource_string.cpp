#include "resource_string.h"

#include "wide_text.h"
#include "win_app.h"

std::u16string LoadResourceString(UINT id) {
    // A buffer length of 0 hands back a pointer into the resource itself, which is
    // not NUL-terminated: the returned length is what counts.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return {};
    return FromWide(text, static_cast<std::size_t>(length));
}
