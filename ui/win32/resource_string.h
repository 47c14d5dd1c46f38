// Strings from the program's string table.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// The string resource `id` of the application's module; empty when there is none.
std::u16string LoadResourceString(UINT id);
