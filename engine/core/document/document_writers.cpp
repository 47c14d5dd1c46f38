// The extracted document as target bytes. The conversion to Unicode Mongolian is done
// section by section, on each section's text alone, a piece at a time.
#include "qandor/document_writers.h"

#include <algorithm>

#include "text/menksoft_to_unicode.h"
#include "text/target_encoding.h"

namespace qandor {

namespace {

// Units converted at a time: the converted text is longer than the units it comes from,
// and only one piece of it is held at once, however large the document.
constexpr std::size_t kConversionPieceUnits = 64 * 1024;

std::u16string_view Units(const ExtractedDocument& document, UnitRange range) {
    return document.units.substr(static_cast<std::size_t>(range.begin),
                                 static_cast<std::size_t>(range.end - range.begin));
}

// Converts the text and hands each converted piece on, each piece ending where the
// conversion allows a cut. False as soon as `put` fails.
template <typename Put>
bool ConvertInPieces(std::u16string_view text, UnicodeSpelling spelling, WriteCounts& counts, const Put& put) {
    std::u16string room;  // one piece's converted units, made once for all the pieces
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = NextMenksoftCut(text, std::min(text.size(), begin + kConversionPieceUnits));
        std::size_t glyphs = 0;
        const std::u16string_view piece =
            ConvertMenksoftToUnicodeInto(text.substr(begin, end - begin), spelling, room, glyphs);
        counts.convertedUnits += static_cast<std::int64_t>(glyphs);
        if (!put(piece)) return false;
        begin = end;
    }
    return true;
}

// Each section's lines before its text as they are, its text converted, and whatever
// follows the text as it is. False as soon as `put` fails.
template <typename Put>
bool ForEachConvertedPiece(const ExtractedDocument& document, UnicodeSpelling spelling, WriteCounts& counts,
                           const Put& put) {
    for (const Section& section : document.sections) {
        if (!put(Units(document, {section.whole.begin, section.text.begin})) ||
            !ConvertInPieces(Units(document, section.text), spelling, counts, put) ||
            !put(Units(document, {section.text.end, section.whole.end}))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<TargetEncoding> EncodingFromName(std::u16string_view name) {
    if (name == u"utf-16") return TargetEncoding::Utf16LittleEndian;
    if (name == u"utf-8") return TargetEncoding::Utf8;
    return std::nullopt;
}

std::u16string ConvertToUnicodeMongolian(std::u16string_view units, UnicodeSpelling spelling) {
    return ConvertMenksoftToUnicode(units, spelling);
}

bool WriteDocument(const ExtractedDocument& document, TargetEncoding encoding, UnicodeConversion unicode,
                   const ByteSink& sink, WriteCounts& counts) {
    if (!unicode) return WriteUnits(sink, encoding, document.units, counts.replacedUnits);
    return ForEachConvertedPiece(document, *unicode, counts, [&](std::u16string_view units) {
        return WriteUnits(sink, encoding, units, counts.replacedUnits);
    });
}

std::string TargetBytes(const ExtractedDocument& document, TargetEncoding encoding, UnicodeConversion unicode,
                        WriteCounts& counts) {
    const std::span<const std::uint8_t> mark = ByteOrderMark(encoding);
    std::string bytes(mark.begin(), mark.end());
    WriteDocument(
        document, encoding, unicode,
        [&](const void* data, std::size_t length) {
            bytes.append(static_cast<const char*>(data), length);
            return true;
        },
        counts);
    return bytes;
}

std::u16string UnicodeUnits(const ExtractedDocument& document, UnicodeSpelling spelling) {
    std::u16string units;
    WriteCounts counts;
    ForEachConvertedPiece(document, spelling, counts, [&](std::u16string_view piece) {
        units += piece;
        return true;
    });
    return units;
}

}  // namespace qandor
