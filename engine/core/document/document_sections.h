// How a mode's output is cut into the extracted document's sections.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "format/format_trace.h"
#include "qandor/document.h"
#include "rescue/rescue_mode.h"
#include "text_stretches.h"

namespace qandor {

// Format mode's output of `count` units: a section for each region found, from the
// trace, or the raw bytes of a source of `sourceLength` bytes when none was.
std::vector<Section> FormatSections(const FormatTrace& trace, std::int32_t count, std::int64_t sourceLength);

// Output without headings (character-range mode, raw bytes): one section of text.
std::vector<Section> WholeSection(SectionKind kind, std::int32_t count, std::int64_t sourceLength);

// Rescue mode's output: each section begins with a banner and the heading that names
// its kind; `texts` are the sections' texts. `trace` is format mode's run over the same
// source: the kept regions' source bytes and the table's entries come from it.
std::vector<Section> HeadedSections(std::u16string_view units, const TextStretches& texts, const FormatTrace& trace,
                                    std::int64_t sourceLength);

// Rescue mode's sections of a file of several documents: each region's section takes its
// source bytes and entries from the kept sections as written, in output order, and the
// recovered sections lie between them again.
void SetKeptSources(std::vector<Section>& sections, const std::vector<KeptSection>& kept, std::int64_t sourceLength);

}  // namespace qandor
