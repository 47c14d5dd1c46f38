// Packs a document's parts into a ZIP container with libzip: in the order given, each
// stored or deflated as the part asks, every time stamp the DOS epoch (1980-01-01
// 00:00), so that the same parts always give the same bytes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "qandor/document_parts.h"

namespace qandor {

// The container's bytes; nothing when libzip failed (`error` then says why).
std::optional<std::string> PackZip(std::span<const DocumentPart> parts, std::string& error);

}  // namespace qandor
