// The target path that the dialog proposes for a chosen source document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The source path with its ".wps" extension replaced by ".txt", or with ".txt"
// appended when the path holds no "." at all. Nothing (a refusal) when the text from
// the path's last "." on is anything but ".wps", compared case-sensitively; that last
// "." may stand in a folder name.
std::optional<std::u16string> ProposeTargetPath(std::u16string_view sourcePath);
