// Packs a document's parts into a ZIP container with libzip: in the order given, each
// stored or deflated as the part asks, every time stamp the DOS epoch (1980-01-01
// 00:00), so that the same parts always give the same bytes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "deflate_in_pieces.h"
#include "qandor/document_package.h"
#include "qandor/document_parts.h"

namespace qandor {

// The container's bytes; nothing when libzip failed or the gate asked for a stop
// (`error` then says why: "stopped" for a stop).
// A part with its deflated bytes in `deflatedAlready` (at its index) is stored with
// them (taken over; the part's own bytes are not read).
std::optional<std::string> PackZip(std::span<const DocumentPart> parts, std::string& error, const PieceGate& gate = {},
                                   std::span<std::optional<DeflatedData>> deflatedAlready = {});

// PackDocument with a gate of its own: what the tests stop after a given piece.
std::optional<std::string> PackParts(TargetKind kind, const ExtractedDocument& document,
                                     const DocumentProperties& properties, WriteCounts& counts, std::string& error,
                                     const PieceGate& gate);

}  // namespace qandor
