// The documents' packing in builds without libzip: every document is refused, saying so.
#include "qandor/document_package.h"

namespace qandor {

bool CanPackDocuments() { return false; }

std::optional<std::string> PackDocument(TargetKind, const ExtractedDocument&, const DocumentProperties&, WriteCounts&,
                                        std::string& error, StopToken) {
    error = "the documents (.docx, .odt) are not in this build";
    return std::nullopt;
}

}  // namespace qandor
