// The engine for the web page and for Node, bound with embind. The page's way: one call
// over a document's bytes (ExtractDocument), then every form the page offers written from
// that one result, without running the mode again. The module's calls (engine-api.cjs
// wraps them for the page's worker and for Node):
//
//   documentOpen(bytes, length, mode) -> Opened
//       Rescues the `length` bytes at module address `bytes` with the mode named `mode`
//       ("format", "charset", "auto" or "rescue"; auto is rescue mode) and holds the
//       result as the module's document, in place of any earlier one. Returns
//       Opened.opened, Opened.unknownMode for a mode name it does not know (or a length
//       below 0), Opened.outOfMemory (no document is held then). The bytes are copied:
//       the caller may free them at once.
//   source(length) -> address
//       Room for a source of `length` bytes in the module, held as the module's source in
//       place of any earlier one: the page reads a file straight into it. Returns its
//       address, 0 out of memory or for a length the engine refuses (below 0, not whole,
//       kMaxSourceLength or more).
//   documentOpenSource(mode) -> Opened
//       documentOpen over the held source, which it frees (no copy is made).
//       Opened.outOfMemory also when no source is held (no document is held then either).
//   documentUnits() -> Uint16Array | null
//       The held document's units, a view of the module's memory: what the UTF-16 target
//       holds behind its byte-order mark. Valid until the next call into the module; null
//       when no document is held.
//   documentOutput(form) -> Uint8Array | null
//       One form of the held document (Form.utf8, unicode8, unicode16, shown below), a
//       view of the module's memory valid until the next call into the module; null when
//       no document is held, for Form.target (its bytes are FF FE and the units, which the
//       caller has) or out of memory.
//   documentReport(source, form) -> string
//       The report of the held document written in `form` (any Form) as one JSON object,
//       as the command line's --json lines write it (qandor/json_report.h), with
//       "source": `source`, "target": null, "status": "extracted", "converted" and
//       "sourceLength" always; "replaced" and "converted" count what that form wrote.
//       "null" when no document is held or out of memory.
//   documentParts(kind, title, language, madeSoFar) -> [{name, bytes, compress, streamed}] | null
//       The held document as an editable document, `kind` "docx" or "odt": the parts of
//       its package in the order they are to be stored (qandor/document_parts.h), each
//       its name, its bytes (a view of the module's memory) and whether it is to be
//       compressed (the .odt's mimetype is stored); its title `title` (the source's file
//       name), the tool "Qandor" and this build's version, its heading in the page's
//       `language` ("mn-Mong", "mn-Cyrl", "zh-CN"; traditional Mongolian for any other).
//       Null when no document is held, for an unknown kind, or out of memory. The bytes
//       are valid until documentPartsRelease, documentParts, documentOpen or
//       documentClose. `madeSoFar`, a function or null: given the main part's bytes
//       while they are made (PieceGate::madeSoFar), a Uint8Array view of each stretch
//       that follows the last, valid only during the call (the part still grows); it
//       must not throw. Each part's `streamed` tells how many of its first bytes went to
//       it (0 but for the main part).
//   documentPartsRelease()
//       Frees the parts.
//   documentClose()
//       Frees the held source, document and parts.
//   convert(units, count) -> Uint16Array
//       `count` units at module address `units` (a page of a rescued text) converted to
//       Unicode Mongolian as the job converts them, for the page's view of the text; a
//       view valid until the next call.
//
// The forms:
//   target     the UTF-16 target, as the dialog writes it: FF FE and the units UTF-16LE
//   utf8       the UTF-8 target: the units as UTF-8, lone surrogates as U+FFFD
//   unicode8   the Unicode UTF-8 target: each section's text converted to Unicode
//              Mongolian, as UTF-8 (what --unicode --encoding=utf-8 writes)
//   unicode16  the Unicode UTF-16 target: FF FE and the converted units UTF-16LE
//   shown      the text shown: the converted units UTF-16LE, no byte-order mark
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "qandor/document_parts.h"
#include "qandor/document_writers.h"
#include "qandor/extraction_figures.h"
#include "qandor/json_report.h"
#include "qandor/lossless_utf8.h"
#include "qandor/source_buffer.h"

using namespace qandor;
using emscripten::val;

namespace {

enum class Form { Target, Utf8, Unicode8, Unicode16, Shown };
constexpr std::size_t kForms = 5;

enum class Opened { Opened, UnknownMode, OutOfMemory };

struct HeldDocument {
    ExtractedDocument document;
    std::array<std::optional<std::string>, kForms> outputs;
    std::array<WriteCounts, kForms> counts;
};

std::optional<SourceBuffer> heldSource;
std::optional<HeldDocument> held;
// The parts last asked for.
DocumentParts heldParts;

void ReleaseParts() { heldParts = {}; }

// A view of the module's memory for JavaScript: a Uint8Array of `size` bytes at `at`,
// or a Uint16Array of `size` UTF-16 units.
val MemoryView(const std::uint8_t* at, std::size_t size) { return val(emscripten::typed_memory_view(size, at)); }
val MemoryView(const char16_t* at, std::size_t size) {
    return val(emscripten::typed_memory_view(size, reinterpret_cast<const std::uint16_t*>(at)));
}

// The form's bytes, written once from the held document. The UTF-16 target without
// conversion is written by the caller from the units.
const std::string& Output(Form form) {
    std::optional<std::string>& output = held->outputs[static_cast<std::size_t>(form)];
    WriteCounts& counts = held->counts[static_cast<std::size_t>(form)];
    if (output) return *output;
    const ExtractedDocument& document = held->document;
    switch (form) {
        case Form::Utf8: output = TargetBytes(document, TargetEncoding::Utf8, std::nullopt, counts); break;
        case Form::Unicode8:
            output = TargetBytes(document, TargetEncoding::Utf8, UnicodeSpelling::Current, counts);
            break;
        case Form::Unicode16:
            output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, UnicodeSpelling::Current, counts);
            break;
        default:
            output =
                TargetBytes(document, TargetEncoding::Utf16LittleEndian, UnicodeSpelling::Current, counts).substr(2);
            break;
    }
    return *output;
}

// Rescues the source that `rescue` is given with the mode named `mode` and holds the
// result.
template <typename Rescue>
Opened OpenDocument(const std::string& mode, const Rescue& rescue) {
    held.reset();
    ReleaseParts();
    const std::optional<ExtractionMode> chosen = ModeFromName(Utf16FromLosslessUtf8(mode));
    if (!chosen) return Opened::UnknownMode;
    try {
        HeldDocument document;
        document.document = rescue(*chosen);
        held = std::move(document);
    } catch (const std::bad_alloc&) {
        return Opened::OutOfMemory;
    }
    return Opened::Opened;
}

Opened OpenDocumentAt(std::uintptr_t bytes, int length, const std::string& mode) {
    if (length < 0) return Opened::UnknownMode;
    return OpenDocument(mode, [&](ExtractionMode chosen) {
        return ExtractDocument({reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length)},
                               chosen);
    });
}

// `length` comes as JavaScript's number: anything not a whole length the engine takes is
// refused here, before it could be cut to an int.
std::uintptr_t SourceRoom(double length) {
    heldSource.reset();
    if (!(length >= 0 && length < static_cast<double>(kMaxSourceLength)) || std::floor(length) != length) return 0;
    try {
        heldSource.emplace(static_cast<std::int64_t>(length));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(heldSource->data().data());
}

Opened OpenHeldSource(const std::string& mode) {
    if (!heldSource) {
        held.reset();
        ReleaseParts();
        return Opened::OutOfMemory;
    }
    SourceBuffer source = std::move(*heldSource);
    heldSource.reset();
    return OpenDocument(mode, [&](ExtractionMode chosen) { return ExtractDocument(std::move(source), chosen); });
}

val HeldUnits() {
    if (!held) return val::null();
    const std::u16string_view units = held->document.units;
    return MemoryView(units.data(), units.size());
}

val HeldOutput(Form form) {
    if (!held || form == Form::Target) return val::null();
    try {
        const std::string& output = Output(form);
        return MemoryView(reinterpret_cast<const std::uint8_t*>(output.data()), output.size());
    } catch (const std::bad_alloc&) {
        return val::null();
    }
}

std::string HeldReport(const std::string& source, Form form) {
    if (!held) return "null";
    try {
        // The UTF-16 target without conversion counts nothing: its report needs no bytes.
        if (form != Form::Target) Output(form);
        const ExtractionFigures figures = FiguresOf(held->document, held->counts[static_cast<std::size_t>(form)]);
        ReportEntry entry;
        const std::u16string name = Utf16FromLosslessUtf8(source);
        entry.source = name;
        entry.status = "extracted";
        entry.figures = &figures;
        entry.countConverted = true;
        entry.withSourceLength = true;
        return JsonReport(entry);
    } catch (const std::bad_alloc&) {
        return "null";
    }
}

val HeldParts(const std::string& kind, const std::string& title, const std::string& language, val madeSoFar) {
    ReleaseParts();
    const std::optional<TargetKind> chosen = ParseTargetKind(kind);
    if (!held || !chosen || *chosen == TargetKind::Text) return val::null();
    try {
        const ExtractedDocument& document = held->document;
        const HeadingLanguage headings = ParseHeadingLanguage(language).value_or(HeadingLanguage::Mongolian);
        const DocumentProperties properties{Utf16FromLosslessUtf8(title), "Qandor", QANDOR_VERSION, headings};
        PieceGate gate;
        if (madeSoFar.typeOf().as<std::string>() == "function") {
            gate.madeSoFar = [&madeSoFar](std::string_view bytes) {
                madeSoFar(MemoryView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            };
        }
        heldParts = MakeDocument(*chosen, document.units, document.sections, properties, gate);
    } catch (const std::bad_alloc&) {
        ReleaseParts();
        return val::null();
    }
    val parts = val::array();
    for (const DocumentPart& part : heldParts.parts) {
        val entry = val::object();
        entry.set("name", part.name);
        entry.set("bytes", MemoryView(reinterpret_cast<const std::uint8_t*>(part.bytes.data()), part.bytes.size()));
        entry.set("compress", part.compress);
        entry.set("streamed", part.name == heldParts.streamedPart ? static_cast<double>(heldParts.streamedBytes) : 0.0);
        parts.call<void>("push", entry);
    }
    return parts;
}

void CloseDocument() {
    heldSource.reset();
    held.reset();
    ReleaseParts();
}

val ConvertUnits(std::uintptr_t units, int count) {
    static std::u16string converted;
    converted = ConvertToUnicodeMongolian(
        std::u16string_view(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(count)));
    return MemoryView(converted.data(), converted.size());
}

}  // namespace

EMSCRIPTEN_BINDINGS(qandor_web) {
    emscripten::enum_<Form>("Form")
        .value("target", Form::Target)
        .value("utf8", Form::Utf8)
        .value("unicode8", Form::Unicode8)
        .value("unicode16", Form::Unicode16)
        .value("shown", Form::Shown);
    emscripten::enum_<Opened>("Opened")
        .value("opened", Opened::Opened)
        .value("unknownMode", Opened::UnknownMode)
        .value("outOfMemory", Opened::OutOfMemory);
    emscripten::function("documentOpen", &OpenDocumentAt);
    emscripten::function("source", &SourceRoom);
    emscripten::function("documentOpenSource", &OpenHeldSource);
    emscripten::function("documentUnits", &HeldUnits);
    emscripten::function("documentOutput", &HeldOutput);
    emscripten::function("documentReport", &HeldReport);
    emscripten::function("documentParts", &HeldParts);
    emscripten::function("documentPartsRelease", &ReleaseParts);
    emscripten::function("documentClose", &CloseDocument);
    emscripten::function("convert", &ConvertUnits);
    emscripten::constant("deflatePieceBytes", kDeflatePieceBytes);
    emscripten::constant("deflateDictionaryBytes", kDeflateDictionaryBytes);
}
