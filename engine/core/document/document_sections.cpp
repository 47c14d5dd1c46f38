#include "document/document_sections.h"

#include <algorithm>

#include "format/format_mode.h"
#include "rescue/rescue_mode.h"

namespace qandor {

namespace {

// The kind that the heading at `at` names; Recovered for a heading cut short.
SectionKind KindOfHeading(std::u16string_view units, std::size_t at) {
    const std::u16string_view rest = units.substr(at);
    for (const RegionDescription& region : kRegionTable) {
        if (rest.starts_with(region.heading)) return region.section;
    }
    return SectionKind::Recovered;
}

// The table's entries or the text boxes, moved with the region's text from where format
// mode wrote it.
void AddPieces(const RegionTrace& region, const std::vector<UnitRange>& pieces, Section& section) {
    if (!region.found || region.sectionEnd - region.textBegin != section.text.end - section.text.begin) return;
    const std::int32_t shift = section.text.begin - region.textBegin;
    for (const UnitRange& piece : pieces) {
        section.entries.push_back(
            {std::min(piece.begin + shift, section.text.end), std::min(piece.end + shift, section.text.end)});
    }
}

void SetRegionSource(const RegionTrace& region, Section& section) {
    section.sourceBegin = region.start;
    section.sourceEnd = region.regionEnd;
}

// Recovered text lies between the kept regions around it, in file order.
void SetRecoveredSources(std::vector<Section>& sections, std::int64_t sourceLength);

}  // namespace

std::vector<Section> WholeSection(SectionKind kind, std::int32_t count, std::int64_t sourceLength) {
    if (count == 0) return {};
    Section section;
    section.kind = kind;
    section.whole = section.text = {0, count};
    section.sourceEnd = sourceLength;
    return {section};
}

std::vector<Section> FormatSections(const FormatTrace& trace, std::int32_t count, std::int64_t sourceLength) {
    if (!FoundRegions(trace).any()) return WholeSection(SectionKind::RawBytes, count, sourceLength);
    std::vector<Section> sections;
    for (const RegionDescription& described : kRegionTable) {
        const RegionTrace& region = trace.of(described.region);
        if (!region.found) continue;
        Section section;
        section.kind = described.section;
        SetRegionSource(region, section);
        if (region.textBegin > region.sectionBegin && region.sectionEnd >= region.textBegin) {
            section.whole = {region.sectionBegin, region.sectionEnd};
            section.text = {region.textBegin, region.sectionEnd};
        } else {
            // The output filled up inside the banner or the heading: no text follows.
            section.whole = {region.sectionBegin, count};
            section.text = {count, count};
        }
        if (const std::vector<UnitRange>* pieces = trace.pieces(described.pieces)) section.entries = *pieces;
        sections.push_back(std::move(section));
    }
    // The units of a region whose banner filled the output belong to its section.
    if (!sections.empty() && sections.back().whole.end < count) sections.back().whole.end = count;
    return sections;
}

std::vector<Section> HeadedSections(std::u16string_view units, const TextStretches& texts, const FormatTrace& trace,
                                    std::int64_t sourceLength) {
    std::vector<Section> sections;
    const auto count = static_cast<std::int32_t>(units.size());
    // The units between two texts are banners and headings: each banner opens a section.
    const auto addHeadings = [&](std::int32_t from, std::int32_t to) {
        const std::u16string_view gap = units.substr(0, static_cast<std::size_t>(to));
        std::int32_t at = from;
        while (at < to) {
            const std::size_t banner = gap.find(kSectionBanner, static_cast<std::size_t>(at));
            const auto next = banner == std::u16string_view::npos ? to : static_cast<std::int32_t>(banner);
            if (next > at) {
                // Units before any banner belong to the section before them.
                if (sections.empty()) {
                    Section lead;
                    lead.kind = SectionKind::Recovered;
                    lead.whole = {at, at};
                    lead.text = {at, at};
                    sections.push_back(lead);
                }
                sections.back().whole.end = next;
                at = next;
                continue;
            }
            Section section;
            section.kind = KindOfHeading(units, static_cast<std::size_t>(at) + kSectionBanner.size());
            const std::size_t after = gap.find(kSectionBanner, static_cast<std::size_t>(at) + 1);
            const std::int32_t end = after == std::u16string_view::npos ? to : static_cast<std::int32_t>(after);
            section.whole = {at, end};
            section.text = {end, end};
            sections.push_back(section);
            at = end;
        }
    };
    std::int32_t position = 0;
    for (const TextStretch& text : texts) {
        addHeadings(position, text.begin);
        if (sections.empty() || sections.back().whole.end != text.begin) {
            Section bare;  // a text without a heading of its own
            bare.kind = SectionKind::Recovered;
            bare.whole = {text.begin, text.begin};
            sections.push_back(bare);
        }
        Section& section = sections.back();
        section.text = {text.begin, text.end};
        section.whole.end = text.end;
        position = text.end;
    }
    addHeadings(position, count);

    // Where each section was read from: a region's markers; recovered text lies between
    // the kept regions around it, in file order.
    for (Section& section : sections) {
        for (const RegionDescription& region : kRegionTable) {
            if (section.kind != region.section) continue;
            SetRegionSource(trace.of(region.region), section);
            if (const std::vector<UnitRange>* pieces = trace.pieces(region.pieces))
                AddPieces(trace.of(region.region), *pieces, section);
        }
    }
    SetRecoveredSources(sections, sourceLength);
    return sections;
}

void SetKeptSources(std::vector<Section>& sections, const std::vector<KeptSection>& kept, std::int64_t sourceLength) {
    std::size_t next = 0;
    for (Section& section : sections) {
        if (section.kind == SectionKind::Recovered) continue;
        while (next < kept.size() && kept[next].textBegin < section.text.begin) ++next;
        if (next == kept.size() || kept[next].textBegin != section.text.begin) continue;
        section.sourceBegin = kept[next].sourceBegin;
        section.sourceEnd = kept[next].sourceEnd;
        if (section.kind == SectionKind::Table || section.kind == SectionKind::TextBox) {
            section.entries = kept[next].entries;
        }
        ++next;
    }
    SetRecoveredSources(sections, sourceLength);
}

namespace {

void SetRecoveredSources(std::vector<Section>& sections, std::int64_t sourceLength) {
    std::int64_t regionEnd = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        Section& section = sections[i];
        if (section.kind != SectionKind::Recovered) {
            regionEnd = std::max(regionEnd, section.sourceEnd);
            continue;
        }
        section.sourceBegin = regionEnd;
        section.sourceEnd = sourceLength;
        for (std::size_t j = i + 1; j < sections.size(); ++j) {
            if (sections[j].kind != SectionKind::Recovered) {
                section.sourceEnd = std::max(regionEnd, sections[j].sourceBegin);
                break;
            }
        }
    }
}

}  // namespace

}  // namespace qandor
