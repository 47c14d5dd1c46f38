// The editable documents over arbitrary bytes: the rescued document of every mode
// (ExtractDocument's own sections, table entries included) laid out as .docx and .odt,
// and every part must be well-formed XML to expat (whatever units the modes hand back:
// controls, lone surrogates, U+FFFF), with the units written as U+FFFD counted no more
// than there are units; each text-box section's boxes follow each other across its text;
// no banner of the text target in a document; the main part's bytes handed on as they
// are made are the start of the part.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "qandor/document.h"
#include "qandor/document_parts.h"
#include "well_formed_xml.h"

using namespace qandor;

namespace {

void CheckBoxes(std::span<const Section> sections) {
    for (const Section& section : sections) {
        if (section.kind != SectionKind::TextBox || section.entries.empty()) continue;
        std::int32_t at = section.text.begin;
        for (const UnitRange& box : section.entries) {
            if (box.begin != at || box.end < box.begin) std::abort();
            at = box.end;
        }
        if (at != section.text.end) std::abort();
    }
}

bool TextSpellsBanner(std::u16string_view units, std::span<const Section> sections) {
    for (const Section& section : sections) {
        const auto begin = static_cast<std::size_t>(section.text.begin);
        const auto end = static_cast<std::size_t>(section.text.end);
        if (units.substr(begin, end - begin).find(u"Menk WPS2002") != std::u16string_view::npos) return true;
    }
    return false;
}

void CheckDocuments(std::u16string_view units, std::span<const Section> sections) {
    const DocumentProperties properties{std::u16string(units.substr(0, 16)), "Qandor", "3.0.0"};
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        std::string madeSoFar;
        PieceGate gate;
        gate.madeSoFar = [&](std::string_view bytes) { madeSoFar += bytes; };
        const DocumentParts parts = MakeDocument(kind, units, sections, properties, gate);
        if (parts.replacedUnits < 0 || parts.replacedUnits > static_cast<std::int64_t>(units.size()) + 16) std::abort();
        if (madeSoFar.size() != parts.streamedBytes) std::abort();
        for (const DocumentPart& part : parts.parts) {
            if (part.name != "mimetype" && !qandor::testing::XmlError(part.bytes).empty()) std::abort();
            if (part.name == parts.streamedPart && !std::string_view(part.bytes).starts_with(madeSoFar)) std::abort();
            // The body holds no banner of the text target's, unless the document's own
            // text spells one.
            if (part.name == parts.streamedPart && part.bytes.find("Menk WPS2002") != std::string::npos &&
                !TextSpellsBanner(units, sections)) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    for (ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::Rescue, ExtractionMode::CharRange}) {
        const ExtractedDocument document = ExtractDocument(bytes, mode);
        CheckBoxes(document.sections);
        CheckDocuments(document.units, document.sections);
    }

    // The bytes themselves as units: every value a unit can take, as raw text.
    const std::u16string_view raw(reinterpret_cast<const char16_t*>(data), size / 2);
    const Section whole{SectionKind::RawBytes,
                        {0, static_cast<std::int32_t>(raw.size())},
                        {0, static_cast<std::int32_t>(raw.size())},
                        {},
                        0,
                        0};
    CheckDocuments(raw, std::span<const Section>(&whole, 1));
    return 0;
}
