// Files dropped onto a window that accepts them (DragAcceptFiles): WM_DROPFILES hands
// over the drop, whose names are read here.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

// The full paths of the dropped files, in the order the drop lists them. Frees the
// drop (DragFinish): it must not be used afterwards.
std::vector<std::u16string> TakeDroppedFiles(HDROP drop);
