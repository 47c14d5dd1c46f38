// An editable document's file: its parts (document_parts.h) packed into the ZIP
// container that .docx and .odt files are. Packed natively with libzip; the Windows
// cross builds have no packing (CanPackDocuments() false, PackDocument says why), and
// the page packs the parts in JavaScript.
#pragma once

#include <optional>
#include <string>

#include "qandor/document.h"
#include "qandor/document_parts.h"
#include "qandor/document_writers.h"
#include "qandor/stop_token.h"

namespace qandor {

// Whether this build packs documents (PackDocument then makes them).
bool CanPackDocuments();

// The whole .docx or .odt file of the extracted document (`kind` not TargetKind::Text);
// `counts` takes the document writer's counts (the units written as U+FFFD and those
// converted to Unicode Mongolian). Nothing when the container could not be made
// (`error` then says why) or `stop` asked for a stop ("stopped"; it is looked at between
// pieces of conversion and of deflate, each well under a tenth of a second). The same
// document and properties always give the same bytes.
std::optional<std::string> PackDocument(TargetKind kind, const ExtractedDocument& document,
                                        const DocumentProperties& properties, WriteCounts& counts, std::string& error,
                                        StopToken stop = {});

}  // namespace qandor
