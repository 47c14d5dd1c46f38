// The extracted document written out: as the target text file (UTF-16LE behind the
// byte-order mark FF FE, as the dialog writes it, or UTF-8 without one), with or without
// the text of each section converted to Unicode Mongolian. Line ends stay as the modes
// wrote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qandor/document.h"
#include "qandor/unicode_spelling.h"

namespace qandor {

enum class TargetEncoding { Utf16LittleEndian, Utf8 };

// "utf-16" or "utf-8"; nothing for any other name.
std::optional<TargetEncoding> EncodingFromName(std::u16string_view name);

// What goes first into the target, before the source is read: FF FE for UTF-16,
// nothing for UTF-8.
std::span<const std::uint8_t> ByteOrderMark(TargetEncoding encoding);

struct WriteCounts {
    std::int64_t replacedUnits = 0;   // units written as U+FFFD (UTF-8 only)
    std::int64_t convertedUnits = 0;  // Menksoft units converted (with a conversion only)
};

// Takes the next bytes of the target; false when they could not be written.
using ByteSink = std::function<bool(const void* bytes, std::size_t length)>;

// Writes the document's units, without the byte-order mark, in the encoding, a piece of
// bounded size at a time. With a `unicode` conversion, the Menksoft glyph codes
// (U+E234..U+E34F) of each section's text are converted to standard Unicode Mongolian,
// as text that begins and ends there; the banners and headings are kept as they are.
// Adds to `counts`. False as soon as the sink fails.
bool WriteDocument(const ExtractedDocument& document, TargetEncoding encoding, UnicodeConversion unicode,
                   const ByteSink& sink, WriteCounts& counts);

// The whole target file in memory: the byte-order mark and what WriteDocument writes.
std::string TargetBytes(const ExtractedDocument& document, TargetEncoding encoding, UnicodeConversion unicode,
                        WriteCounts& counts);

// Units converted to Unicode Mongolian as text that begins and ends there: the
// conversion that the writers apply to each section's text.
std::u16string ConvertToUnicodeMongolian(std::u16string_view units,
                                         UnicodeSpelling spelling = UnicodeSpelling::Current);

// The document's units with each section's text converted to Unicode Mongolian: what
// the UTF-16 target with conversion holds behind its byte-order mark.
std::u16string UnicodeUnits(const ExtractedDocument& document, UnicodeSpelling spelling = UnicodeSpelling::Current);

}  // namespace qandor
