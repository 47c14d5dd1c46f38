// What both formats write the same way: the fonts and language of Mongolian text, the
// document's title and the tool's name in its properties.
#pragma once

#include <string>

#include "qandor/document_parts.h"

namespace qandor::package {

// The Mongolian font that Windows has, and the one Linux distributions have.
inline constexpr const char* kWindowsMongolianFont = "Mongolian Baiti";
inline constexpr const char* kLinuxMongolianFont = "Noto Sans Mongolian";

// "Qandor 3.0.0"
std::string ToolLabel(const DocumentProperties& properties);

// The title, escaped; its replaced units are added to `replaced`.
std::string EscapedTitle(const DocumentProperties& properties, std::int64_t& replaced);

}  // namespace qandor::package
