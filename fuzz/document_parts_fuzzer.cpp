// The editable documents over arbitrary bytes: format mode and rescue mode run, their
// sections laid out as .docx and .odt, and every part must be well-formed XML to expat
// (whatever units the modes hand back: controls, lone surrogates, U+FFFF), with the
// units written as U+FFFD counted no more than there are units.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/format_mode.h"
#include "mode_buffers.h"
#include "qandor/document_parts.h"
#include "rescue/rescue_mode.h"
#include "stand_in_sections.h"
#include "well_formed_xml.h"

using namespace qandor;

namespace {

void CheckDocuments(std::u16string_view units, const std::vector<Section>& sections) {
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
    ModeBuffers format(data, size);
    FormatTrace trace;
    const std::int32_t count = ExtractFormatTraced(format.input, format.state, format.output, trace);
    const std::u16string_view formatUnits(format.output.data(), static_cast<std::size_t>(count));
    CheckDocuments(formatUnits, testing::SectionsFromTrace(formatUnits, trace));

    ModeBuffers rescue(data, size);
    FormatRegions found;
    RescueCounts counts;
    TextStretches texts;
    const std::int32_t rescued = ExtractRescue(rescue.input, rescue.state, rescue.output, found, counts, texts);
    const std::u16string_view rescueUnits(rescue.output.data(), static_cast<std::size_t>(rescued));
    CheckDocuments(rescueUnits, testing::SectionsFromStretches(rescueUnits, texts));

    // The bytes themselves as units: every value a unit can take, as raw text.
    const std::u16string_view raw(reinterpret_cast<const char16_t*>(format.input.data()), size / 2);
    CheckDocuments(raw, {{SectionKind::RawBytes,
                          {0, static_cast<std::int32_t>(raw.size())},
                          {0, static_cast<std::int32_t>(raw.size())},
                          {},
                          0,
                          0}});
    return 0;
}
