// The extracted document: what one run of a mode over a source's bytes gives back, before
// it is written in any form (a text target, a report, an editable document).
//
// `units` is the mode's whole output as the UTF-16 target holds it behind its byte-order
// mark: the tool's banners and headings and the document's text, in order. `sections`
// cut it into the parts a writer lays out, in output order, none overlapping, together
// covering all of `units`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qandor/extraction_mode.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"
#include "qandor/section_kind.h"
#include "qandor/stop_token.h"
#include "qandor/unit_range.h"

namespace qandor {

struct Section {
    SectionKind kind = SectionKind::RawBytes;
    // The tool's own lines before the text (banner and heading): [whole.begin, text.begin).
    UnitRange whole;
    // The document's text, CR LF at each paragraph end: what the Unicode conversion and
    // the text counts apply to, each section's text converted as text that begins there.
    UnitRange text;
    // Table: each entry's text, in order, each within `text`. Text boxes: each box's
    // text, in order, together covering `text`.
    std::vector<UnitRange> entries;
    // Bytes [sourceBegin, sourceEnd) of the source that the section was read from: a
    // region's start marker up to its end marker; for recovered text, the stretch
    // between the kept regions around it (the engine does not tell the cells apart
    // more closely); the whole source for raw bytes and character-range mode.
    std::int64_t sourceBegin = 0;
    std::int64_t sourceEnd = 0;
};

struct ExtractedDocument {
    std::u16string_view units;      // held by `storage`
    std::vector<Section> sections;  // none when no unit was written
    ModeUsed mode = ModeUsed::None;
    std::int64_t sourceLength = 0;         // bytes
    std::optional<FormatRegions> regions;  // when format mode ran
    std::optional<RescueCounts> rescue;    // when rescue mode ran
    bool stopped = false;                  // the stop token asked for a stop: no units
    std::shared_ptr<const void> storage;   // the buffer that `units` lies in
};

// Sources of this many bytes or more are refused (std::bad_alloc): the mode's output
// of 2 units a source byte would not fit a 32-bit size.
inline constexpr std::int64_t kMaxSourceLength = std::int64_t{1} << 30;

// Runs `mode` over the document's bytes and returns its units exactly as the mode
// writes them, cut into sections. Throws std::bad_alloc when a buffer cannot be had or
// the source is kMaxSourceLength bytes or longer. A stop asked for before the mode runs,
// or while rescue mode runs, gives a document without units, marked `stopped`.
ExtractedDocument ExtractDocument(std::span<const std::uint8_t> bytes, ExtractionMode mode, StopToken stop = {});

// How many documents rescue mode told apart in the file: 1 unless it found several.
int DocumentCount(const ExtractedDocument& document);

// Document `number` (from 1, in file order) of a file in which rescue mode found
// several: the sections that stand under its heading, the heading left out, in a buffer
// of their own, its counts those of its sections. A document of one comes back as it is.
ExtractedDocument OneDocument(const ExtractedDocument& document, int number);

}  // namespace qandor
