// The sections of a format or rescue mode run, worked out from what the modes tell
// today (format mode's trace, the text stretches): for the document writers' test
// driver, fuzz target and benchmark until the engine hands its sections back itself.
// Table entries are cut at each CR LF.
#pragma once

#include <string_view>
#include <vector>

#include "format/format_trace.h"
#include "qandor/document.h"
#include "text_stretches.h"

namespace qandor::testing {

inline void CutEntriesAtLineEnds(std::u16string_view units, Section& section) {
    std::int32_t begin = section.text.begin;
    for (std::int32_t i = section.text.begin; i <= section.text.end; ++i) {
        const bool lineEnd = i + 1 < section.text.end && units[i] == u'\r' && units[i + 1] == u'\n';
        if (!lineEnd && i != section.text.end) continue;
        if (i > begin) section.entries.push_back({begin, i});
        begin = i + 2;
        ++i;
    }
}

inline SectionKind KindOfHeading(std::u16string_view heading) {
    if (heading.find(u"Text Box") != std::u16string_view::npos) return SectionKind::TextBox;
    if (heading.find(u"Table") != std::u16string_view::npos) return SectionKind::Table;
    if (heading.find(u"Recovered") != std::u16string_view::npos) return SectionKind::Recovered;
    return SectionKind::BodyText;
}

// Sections behind the headings that end before each stretch of text; the whole output
// as raw bytes where there is no stretch.
inline std::vector<Section> SectionsFromStretches(std::u16string_view units, const TextStretches& texts) {
    std::vector<Section> sections;
    const auto count = static_cast<std::int32_t>(units.size());
    if (texts.empty()) {
        sections.push_back({SectionKind::RawBytes, {0, count}, {0, count}, {}, 0, 0});
        return sections;
    }
    std::int32_t previousEnd = 0;
    for (const TextStretch& stretch : texts) {
        Section section;
        section.whole = {previousEnd, stretch.end};
        section.text = {stretch.begin, stretch.end};
        section.kind = KindOfHeading(
            units.substr(static_cast<std::size_t>(previousEnd), static_cast<std::size_t>(stretch.begin - previousEnd)));
        if (section.kind == SectionKind::Table) CutEntriesAtLineEnds(units, section);
        sections.push_back(std::move(section));
        previousEnd = stretch.end;
    }
    return sections;
}

// Format mode's regions from its trace, each with its heading, or the raw bytes.
inline std::vector<Section> SectionsFromTrace(std::u16string_view units, const FormatTrace& trace) {
    constexpr SectionKind kKinds[] = {SectionKind::TextBox, SectionKind::Table, SectionKind::BodyText};
    std::vector<Section> sections;
    for (int i = 0; i < 3; ++i) {
        const RegionTrace& region = trace.regions[i];
        if (!region.found) continue;
        Section section;
        section.kind = kKinds[i];
        section.whole = {region.sectionBegin, region.sectionEnd};
        section.text = {region.textBegin, region.sectionEnd};
        if (section.kind == SectionKind::Table) CutEntriesAtLineEnds(units, section);
        sections.push_back(std::move(section));
    }
    if (sections.empty()) {
        const auto count = static_cast<std::int32_t>(units.size());
        sections.push_back({SectionKind::RawBytes, {0, count}, {0, count}, {}, 0, 0});
    }
    return sections;
}

}  // namespace qandor::testing
