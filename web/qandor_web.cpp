// The engine for the web page and for Node. The page's way: one call over a document's
// bytes (ExtractDocument), then every form the page offers written from that one result,
// without running the mode again:
//
//   int qandor_document_open(const uint8_t* bytes, int length, const char* mode)
//       Rescues the `length` bytes at `bytes` with the mode named `mode` ("format",
//       "charset", "auto" or "rescue"; auto is rescue mode) and holds the result as the
//       module's document, in place of any earlier one. Returns 0, 1 for a mode name it
//       does not know, 2 out of memory (no document is held then). The bytes are copied:
//       the caller may free them at once.
//   uint8_t* qandor_source(int length)
//       Room for a source of `length` bytes in the module, held as the module's source
//       in place of any earlier one: the page reads a file straight into it. Returns
//       its address, 0 out of memory or for a length the engine refuses.
//   int qandor_document_open_source(const char* mode)
//       qandor_document_open over the held source, which it frees (no copy is made).
//       Returns as qandor_document_open does, 2 also when no source is held (no
//       document is held then either).
//   const char16_t* qandor_document_units(int* count)
//       The held document's units, their number put in *count: what the UTF-16 target
//       holds behind its byte-order mark. Valid until qandor_document_open or
//       qandor_document_close; a null pointer and 0 when no document is held.
//   const uint8_t* qandor_document_output(int form, int* length)
//       One form of the held document, its size in bytes put in *length (0 and a null
//       pointer when no document is held or the form is unknown, -1 and a null pointer
//       out of memory). Forms:
//         0  the UTF-16 target, as the dialog writes it: FF FE and the units UTF-16LE
//         1  the UTF-8 target: the units as UTF-8, lone surrogates as U+FFFD
//         2  the Unicode UTF-8 target: each section's text converted to Unicode
//            Mongolian, as UTF-8 (what --unicode --encoding=utf-8 writes)
//         3  the Unicode UTF-16 target: FF FE and the converted units UTF-16LE
//         4  the text shown: the converted units UTF-16LE, no byte-order mark
//       The bytes stay valid until the next call of qandor_document_output for the same
//       form, qandor_document_open or qandor_document_close.
//   const char* qandor_document_report(const char* source, int form)
//       The report of the held document written in `form` as one JSON object in UTF-8,
//       as the command line's --json lines write it (qandor/json_report.h), with
//       "source": `source` (a name in UTF-8), "target": null, "status": "extracted",
//       "converted" and "sourceLength" always; "replaced" and "converted" count what
//       that form wrote. Valid until the next call. "null" when no document is held
//       or out of memory.
//   const int32_t* qandor_document_parts(const char* kind, const char* title, const char* language,
//                                        int* count)
//       The held document as an editable document, `kind` "docx" or "odt": the parts
//       of its package in the order they are to be stored (qandor/document_parts.h),
//       its title `title` (the source's file name, UTF-8), the tool "Qandor" and this
//       build's version, its heading in the page's `language` ("mn-Mong", "mn-Cyrl",
//       "zh-CN"; traditional Mongolian for any other or none). Returns a table of five int32 per part, their number put in
//       *count: the name's address and length, the bytes' address and length, and 1
//       when the part is to be compressed (0: stored, as the .odt's mimetype). Null
//       and a count of 0 when no document is held, for an unknown kind, or out of
//       memory. Valid until the next call of qandor_document_parts,
//       qandor_document_open or qandor_document_close; a call with a null `kind` only
//       frees the parts.
//   void qandor_document_close()
//       Frees the held document.
//
// qandor_convert converts units to Unicode Mongolian, for the page's view of the text.
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "qandor/document_parts.h"
#include "qandor/document_writers.h"
#include "qandor/json_report.h"
#include "qandor/lossless_utf8.h"
#include "qandor/source_buffer.h"

using namespace qandor;

namespace {

constexpr int kForms = 5;

struct HeldDocument {
    ExtractedDocument document;
    std::array<std::optional<std::string>, kForms> outputs;
    std::array<WriteCounts, kForms> counts;
};

std::optional<SourceBuffer> heldSource;
std::optional<HeldDocument> held;
// The parts last asked for, and their table for JavaScript.
DocumentParts heldParts;
std::vector<std::int32_t> partTable;

void ReleaseParts() {
    heldParts = {};
    partTable = {};
}

// A module address as JavaScript reads it (wasm32: addresses fit in 32 bits).
std::int32_t Address(const void* at) { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(at)); }

// The form's bytes, written once from the held document.
const std::string& Output(int form) {
    std::optional<std::string>& output = held->outputs[static_cast<std::size_t>(form)];
    WriteCounts& counts = held->counts[static_cast<std::size_t>(form)];
    if (output) return *output;
    const ExtractedDocument& document = held->document;
    switch (form) {
        case 0: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, std::nullopt, counts); break;
        case 1: output = TargetBytes(document, TargetEncoding::Utf8, std::nullopt, counts); break;
        case 2: output = TargetBytes(document, TargetEncoding::Utf8, UnicodeSpelling::Current, counts); break;
        case 3: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, UnicodeSpelling::Current, counts); break;
        default: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, UnicodeSpelling::Current, counts).substr(2); break;
    }
    return *output;
}

// Rescues the source that `rescue` is given with the mode named `mode` and holds the
// result; qandor_document_open's results.
template <typename Rescue>
int OpenDocument(const char* mode, const Rescue& rescue) {
    held.reset();
    ReleaseParts();
    const std::optional<ExtractionMode> chosen = ModeFromName(Utf16FromLosslessUtf8(mode));
    if (!chosen) return 1;
    try {
        HeldDocument document;
        document.document = rescue(*chosen);
        held = std::move(document);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int qandor_document_open(const std::uint8_t* bytes, int length, const char* mode) {
    if (length < 0) return 1;
    return OpenDocument(mode, [&](ExtractionMode chosen) {
        return ExtractDocument({bytes, static_cast<std::size_t>(length)}, chosen);
    });
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* qandor_source(int length) {
    heldSource.reset();
    try {
        heldSource.emplace(length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return heldSource->data().data();
}

EMSCRIPTEN_KEEPALIVE int qandor_document_open_source(const char* mode) {
    if (!heldSource) {
        held.reset();
        ReleaseParts();
        return 2;
    }
    SourceBuffer source = std::move(*heldSource);
    heldSource.reset();
    return OpenDocument(mode, [&](ExtractionMode chosen) { return ExtractDocument(std::move(source), chosen); });
}

EMSCRIPTEN_KEEPALIVE const char16_t* qandor_document_units(int* count) {
    *count = 0;
    if (!held) return nullptr;
    static constexpr char16_t kNoUnit = 0;
    const std::u16string_view units = held->document.units;
    *count = static_cast<int>(units.size());
    return units.empty() ? &kNoUnit : units.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* qandor_document_output(int form, int* length) {
    *length = 0;
    if (!held || form < 0 || form >= kForms) return nullptr;
    try {
        const std::string& output = Output(form);
        *length = static_cast<int>(output.size());
        return reinterpret_cast<const std::uint8_t*>(output.data());
    } catch (const std::bad_alloc&) {
        *length = -1;
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE const char* qandor_document_report(const char* source, int form) {
    static std::string json;
    if (!held || form < 0 || form >= kForms) return "null";
    try {
        // The UTF-16 target without conversion counts nothing: its report needs no bytes.
        if (form != 0) Output(form);
        const ExtractionFigures figures = FiguresOf(held->document, held->counts[static_cast<std::size_t>(form)]);
        ReportEntry entry;
        const std::u16string name = Utf16FromLosslessUtf8(source);
        entry.source = name;
        entry.status = "extracted";
        entry.figures = &figures;
        entry.countConverted = true;
        entry.withSourceLength = true;
        json = JsonReport(entry);
    } catch (const std::bad_alloc&) {
        return "null";
    }
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::int32_t* qandor_document_parts(const char* kind, const char* title,
                                                               const char* language, int* count) {
    *count = 0;
    ReleaseParts();
    if (kind == nullptr || title == nullptr) return nullptr;
    const std::optional<TargetKind> chosen = ParseTargetKind(kind);
    if (!held || !chosen || *chosen == TargetKind::Text) return nullptr;
    try {
        const ExtractedDocument& document = held->document;
        const HeadingLanguage headings =
            ParseHeadingLanguage(language == nullptr ? "" : language).value_or(HeadingLanguage::Mongolian);
        const DocumentProperties properties{Utf16FromLosslessUtf8(title), "Qandor", QANDOR_VERSION, headings};
        heldParts = MakeDocument(*chosen, document.units, document.sections, properties);
        for (const DocumentPart& part : heldParts.parts) {
            partTable.insert(partTable.end(), {Address(part.name.data()), static_cast<std::int32_t>(part.name.size()),
                                               Address(part.bytes.data()), static_cast<std::int32_t>(part.bytes.size()),
                                               part.compress ? 1 : 0});
        }
    } catch (const std::bad_alloc&) {
        ReleaseParts();
        return nullptr;
    }
    *count = static_cast<int>(heldParts.parts.size());
    return partTable.data();
}

EMSCRIPTEN_KEEPALIVE void qandor_document_close() {
    heldSource.reset();
    held.reset();
    ReleaseParts();
}

// The page's view of the text: `count` units of a rescued text (one page of it, cut at a
// line end) converted to Unicode Mongolian as the job converts them. Returns the
// converted units and puts their number in *length; both stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const char16_t* qandor_convert(const char16_t* units, int count, int* length) {
    static std::u16string converted;
    converted = ConvertToUnicodeMongolian(std::u16string_view(units, static_cast<std::size_t>(count)));
    *length = static_cast<int>(converted.size());
    return converted.data();
}

}  // extern "C"
