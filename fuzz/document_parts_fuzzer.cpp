// The editable documents over arbitrary bytes: the rescued document of every mode
// (RescueDocument's own sections, table entries included) laid out as .docx and .odt,
// and every part must be well-formed XML to expat (whatever units the modes hand back:
// controls, lone surrogates, U+FFFF), with the units written as U+FFFD counted no more
// than there are units.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "qandor/document.h"
#include "qandor/document_parts.h"
#include "well_formed_xml.h"

using namespace qandor;

namespace {

void CheckDocuments(std::u16string_view units, std::span<const Section> sections) {
    const DocumentProperties properties{std::u16string(units.substr(0, 16)), "Qandor", "3.0.0"};
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        const DocumentParts parts = MakeDocument(kind, units, sections, properties);
        if (parts.replacedUnits < 0 || parts.replacedUnits > static_cast<std::int64_t>(units.size()) + 16) std::abort();
        for (const DocumentPart& part : parts.parts) {
            if (part.name != "mimetype" && !qandor::testing::XmlError(part.bytes).empty()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    for (ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::Rescue, ExtractionMode::CharRange}) {
        const RescuedDocument document = RescueDocument(bytes, mode);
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
