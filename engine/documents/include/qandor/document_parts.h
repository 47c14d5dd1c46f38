// The extracted document as an editable document: the parts of an Office Open XML
// (.docx) or OpenDocument Text (.odt) package, each part's bytes made here, the ZIP
// container left to the caller (zip_package natively, a JavaScript ZIP library in the
// page). Both lay Mongolian out as it is written: vertical lines running top to bottom,
// the lines following each other left to right; the text converted to Unicode
// Mongolian as --unicode converts it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qandor/document.h"
#include "qandor/stop_token.h"

namespace qandor {

// What a run writes: the text target, or an editable document.
enum class TargetKind { Text, Docx, Odt };

// "text", "docx" or "odt"; nothing for any other name.
std::optional<TargetKind> ParseTargetKind(std::string_view name);

// The file name extension of the kind, without its dot: "txt", "docx", "odt".
std::string_view TargetExtension(TargetKind kind);

// The language of the one heading a document may hold (over the text recovered outside
// the document's regions): traditional Mongolian, or with the reader's Cyrillic
// Mongolian or Chinese beside it.
enum class HeadingLanguage { Mongolian, MongolianAndCyrillic, MongolianAndChinese };

// "mn" or "mn-Mong", "mn-Cyrl", "zh" or "zh-CN" (any case); nothing for any other name.
std::optional<HeadingLanguage> ParseHeadingLanguage(std::string_view name);

// The heading over the recovered text, in `language`.
std::u16string_view RecoveredHeading(HeadingLanguage language);

struct DocumentProperties {
    std::u16string title;     // the source's file name
    std::string toolName;     // "Qandor"
    std::string toolVersion;  // the build's version, e.g. "3.0.0"
    HeadingLanguage headings = HeadingLanguage::Mongolian;
};

// Looked at between the pieces of a document's making (a piece of conversion, a stretch
// of deflate), each small enough that a stop is honoured within a tenth of a second.
struct PieceGate {
    StopToken stop;
    // Called after each piece, before the token is looked at.
    std::function<void()> afterPiece;
    // Given the main part's bytes (word/document.xml, content.xml) as they are made, a
    // stretch of at least kStreamedStretch bytes at a time between pieces, each
    // stretch following the last: where a packer deflates them meanwhile. The part
    // still holds all its bytes; DocumentParts tells how many were given.
    std::function<void(std::string_view)> madeSoFar;
    bool Stopped() const {
        if (afterPiece) afterPiece();
        return stop.requested();
    }
};

// One file of the package, in the order it is to be stored.
struct DocumentPart {
    std::string name;   // path inside the package, e.g. "word/document.xml"
    std::string bytes;  // UTF-8 XML (or the .odt's mimetype)
    bool compress = true;
};

struct DocumentParts {
    std::vector<DocumentPart> parts;
    // Units that XML cannot hold (controls other than tab, LF and CR, lone surrogates,
    // U+FFFE, U+FFFF), written as U+FFFD.
    std::int64_t replacedUnits = 0;
    // Menksoft glyph units converted to Unicode Mongolian.
    std::int64_t convertedUnits = 0;
    // The gate asked for a stop: no parts.
    bool stopped = false;
    // The part whose first `streamedBytes` bytes went to PieceGate::madeSoFar.
    std::string streamedPart;
    std::size_t streamedBytes = 0;
};

inline constexpr std::size_t kStreamedStretch = std::size_t{1} << 20;

// How a large part is deflated, natively and by the page alike: in pieces of
// kDeflatePieceBytes, each primed with the kDeflateDictionaryBytes before it and ended on a
// byte (a sync flush), so that pieces deflated at once on several cores join into one
// deflate stream. Both sides give the same bytes.
inline constexpr std::size_t kDeflatePieceBytes = std::size_t{1} << 20;
inline constexpr std::size_t kDeflateDictionaryBytes = std::size_t{32} << 10;

// `units` and `sections` as a mode's run gives them back (qandor/document.h).
DocumentParts MakeDocx(std::u16string_view units, std::span<const Section> sections,
                       const DocumentProperties& properties, const PieceGate& gate = {});
DocumentParts MakeOdt(std::u16string_view units, std::span<const Section> sections,
                      const DocumentProperties& properties, const PieceGate& gate = {});

// MakeDocx or MakeOdt by kind (not for TargetKind::Text).
DocumentParts MakeDocument(TargetKind kind, std::u16string_view units, std::span<const Section> sections,
                           const DocumentProperties& properties, const PieceGate& gate = {});

}  // namespace qandor
