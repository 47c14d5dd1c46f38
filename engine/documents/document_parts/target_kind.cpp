/*
 * Turns target names into kinds and kinds into file extensions, and passes the making of a
 * document to its format's writer.
 */
#include "qandor/document_parts.h"

namespace qandor {

std::optional<TargetKind> ParseTargetKind(std::string_view name) {
    // Matching is exact: "DOCX" gives nullopt.
    if (name == "text") return TargetKind::Text;
    if (name == "docx") return TargetKind::Docx;
    if (name == "odt") return TargetKind::Odt;
    return std::nullopt;
}

std::string_view TargetExtension(TargetKind kind) {
    switch (kind) {
        case TargetKind::Docx: return "docx";
        case TargetKind::Odt: return "odt";
        case TargetKind::Text: break;
    }
    return "txt";
}

DocumentParts MakeDocument(TargetKind kind, std::u16string_view units, std::span<const Section> sections,
                           const DocumentProperties& properties, const PieceGate& gate) {
    // Every kind but Odt goes to MakeDocx, Text included, so callers handle plain text before
    // this.
    return kind == TargetKind::Odt ? MakeOdt(units, sections, properties, gate)
                                   : MakeDocx(units, sections, properties, gate);
}

}  // namespace qandor
