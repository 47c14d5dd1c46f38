// One document of a file in which rescue mode found several: its sections alone, without the
// heading that names it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "buffers/zeroed_buffer.h"
#include "format/format_mode.h"
#include "qandor/document.h"
#include "rescue/rescue_mode.h"

namespace qandor {

namespace {

// Where the document heading ends when the lead [begin, end) of a section holds one
// (banner, prefix, digits, suffix), else `begin` for none.
std::int32_t DocumentHeadingEnd(std::u16string_view units, std::int32_t begin, std::int32_t end) {
    std::u16string heading(kSectionBanner);
    heading += kDocumentHeadingPrefix;
    const std::u16string_view lead =
        units.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    if (!lead.starts_with(heading)) return begin;
    std::size_t at = heading.size();
    while (at < lead.size() && lead[at] >= u'0' && lead[at] <= u'9') ++at;
    if (!lead.substr(at).starts_with(kDocumentHeadingSuffix)) return begin;
    return begin + static_cast<std::int32_t>(at + kDocumentHeadingSuffix.size());
}

UnitRange Shifted(UnitRange range, std::int32_t by) { return {range.begin - by, range.end - by}; }

}  // namespace

int DocumentCount(const ExtractedDocument& document) {
    return document.rescue && document.rescue->documents > 1 ? document.rescue->documents : 1;
}

ExtractedDocument OneDocument(const ExtractedDocument& document, int number) {
    if (DocumentCount(document) < 2) return document;
    ExtractedDocument one;
    one.mode = document.mode;
    one.sourceLength = document.sourceLength;
    one.regions = document.regions;
    one.stopped = document.stopped;
    // The kept sections: those behind the heading numbered `number` up to the next one.
    std::vector<Section> kept;
    int current = 0;
    for (const Section& section : document.sections) {
        const std::int32_t end = DocumentHeadingEnd(document.units, section.whole.begin, section.text.begin);
        if (end != section.whole.begin) {
            ++current;
        }
        if (current != number) continue;
        Section copy = section;
        if (end != section.whole.begin) copy.whole.begin = end;
        // A heading with no text of its own behind it opens no section.
        if (copy.whole.empty() && copy.text.empty()) continue;
        kept.push_back(std::move(copy));
    }
    std::int32_t total = 0;
    for (const Section& section : kept) total += section.whole.end - section.whole.begin;
    auto output =
        std::make_shared<ZeroedBuffer<char16_t>>(static_cast<std::size_t>(std::max(total, 1)), BlockContents::Unset);
    char16_t* to = output->span().data();
    std::int32_t written = 0;
    for (Section& section : kept) {
        const std::int32_t length = section.whole.end - section.whole.begin;
        std::copy_n(document.units.data() + section.whole.begin, length, to + written);
        const std::int32_t by = section.whole.begin - written;
        section.whole = Shifted(section.whole, by);
        section.text = Shifted(section.text, by);
        for (UnitRange& entry : section.entries) entry = Shifted(entry, by);
        written += length;
    }
    one.sections = std::move(kept);
    one.units = std::u16string_view(to, static_cast<std::size_t>(written));
    one.storage = std::shared_ptr<const void>(output, to);
    if (document.rescue) {
        RescueCounts counts = *document.rescue;
        counts.documents = 1;
        counts.regionUnits = 0;
        counts.recoveredUnits = 0;
        for (const Section& section : one.sections) {
            const std::int64_t units = section.text.end - section.text.begin;
            (section.kind == SectionKind::Recovered ? counts.recoveredUnits : counts.regionUnits) += units;
        }
        counts.textFound = !one.sections.empty();
        one.rescue = counts;
    }
    return one;
}

}  // namespace qandor
