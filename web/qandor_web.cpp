// The engine for the web page and for Node. The page's way: one call over a document's
// bytes (RescueDocument), then every form the page offers written from that one result,
// without running the mode again:
//
//   int qandor_document_open(const uint8_t* bytes, int length, const char* mode)
//       Rescues the `length` bytes at `bytes` with the mode named `mode` ("format",
//       "charset", "auto" or "rescue"; auto is rescue mode) and holds the result as the
//       module's document, in place of any earlier one. Returns 0, 1 for a mode name it
//       does not know, 2 out of memory (no document is held then). The bytes are copied:
//       the caller may free them at once.
//   const uint8_t* qandor_document_output(int form, int* length)
//       One form of the held document, its size in bytes put in *length (0 and a null
//       pointer when no document is held or the form is unknown). Forms:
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
//       that form wrote. Valid until the next call. "null" when no document is held.
//   void qandor_document_close()
//       Frees the held document.
//
// The earlier way, kept while the page's worker uses it: qandor_rescue runs the file job
// on the module's file system, and qandor_convert converts units to Unicode Mongolian.
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include <emscripten/emscripten.h>

#include "qandor/document_writers.h"
#include "qandor/job.h"
#include "qandor/json_report.h"
#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

constexpr int kForms = 5;

struct HeldDocument {
    RescuedDocument document;
    std::array<std::optional<std::string>, kForms> outputs;
    std::array<WriteCounts, kForms> counts;
};

std::optional<HeldDocument> held;

// The form's bytes, written once from the held document.
const std::string& Output(int form) {
    std::optional<std::string>& output = held->outputs[static_cast<std::size_t>(form)];
    WriteCounts& counts = held->counts[static_cast<std::size_t>(form)];
    if (output) return *output;
    const RescuedDocument& document = held->document;
    switch (form) {
        case 0: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, false, counts); break;
        case 1: output = TargetBytes(document, TargetEncoding::Utf8, false, counts); break;
        case 2: output = TargetBytes(document, TargetEncoding::Utf8, true, counts); break;
        case 3: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, true, counts); break;
        default: output = TargetBytes(document, TargetEncoding::Utf16LittleEndian, true, counts).substr(2); break;
    }
    return *output;
}

// The report object, with "outcome" first for the earlier entry.
std::string ReportJson(const char* outcome, std::u16string_view source, std::u16string_view target,
                       std::u16string_view message, const JobReport& report) {
    ReportEntry entry;
    entry.source = source;
    entry.target = target;
    entry.status = outcome;
    entry.report = &report;
    entry.countConverted = true;
    entry.withSourceLength = true;
    entry.message = message;
    return "{\"outcome\":\"" + std::string(outcome) + "\"," + JsonReport(entry).substr(1);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int qandor_document_open(const std::uint8_t* bytes, int length, const char* mode) {
    held.reset();
    const std::optional<ExtractionMode> chosen = ModeFromName(Utf16FromLosslessUtf8(mode));
    if (!chosen || length < 0) return 1;
    try {
        HeldDocument document;
        document.document = RescueDocument({bytes, static_cast<std::size_t>(length)}, *chosen);
        held = std::move(document);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* qandor_document_output(int form, int* length) {
    *length = 0;
    if (!held || form < 0 || form >= kForms) return nullptr;
    const std::string& output = Output(form);
    *length = static_cast<int>(output.size());
    return reinterpret_cast<const std::uint8_t*>(output.data());
}

EMSCRIPTEN_KEEPALIVE const char* qandor_document_report(const char* source, int form) {
    static std::string json;
    if (!held || form < 0 || form >= kForms) return "null";
    Output(form);
    const JobReport report = DocumentReport(held->document, held->counts[static_cast<std::size_t>(form)]);
    ReportEntry entry;
    const std::u16string name = Utf16FromLosslessUtf8(source);
    entry.source = name;
    entry.status = "extracted";
    entry.report = &report;
    entry.countConverted = true;
    entry.withSourceLength = true;
    json = JsonReport(entry);
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void qandor_document_close() { held.reset(); }

// The file job from `source` to `target` (paths in UTF-8) with --mode=`mode`,
// --encoding=`encoding` and, when `unicode` is nonzero, --unicode. Returns the report as
// JSON, "outcome" first ("extracted", "refused", "outOfMemory" or "badUsage") and then
// the fields of qandor_document_report; it stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* qandor_rescue(const char* source, const char* target, const char* mode,
                                               const char* encoding, int unicode) {
    static std::string json;
    JobReport report;
    const std::u16string sourcePath = Utf16FromLosslessUtf8(source);
    const std::u16string targetPath = Utf16FromLosslessUtf8(target);
    const std::optional<ExtractionMode> chosen = ModeFromName(Utf16FromLosslessUtf8(mode));
    const std::optional<TargetEncoding> chosenEncoding = EncodingFromName(Utf16FromLosslessUtf8(encoding));
    if (!chosen || !chosenEncoding) {
        const std::u16string error = !chosen ? u"unknown mode '" + Utf16FromLosslessUtf8(mode) + u"'"
                                             : u"unknown encoding '" + Utf16FromLosslessUtf8(encoding) + u"'";
        json = ReportJson("badUsage", sourcePath, targetPath, error, report);
        return json.c_str();
    }
    JobOptions options;
    options.mode = *chosen;
    options.encoding = *chosenEncoding;
    options.convertToUnicode = unicode != 0;
    try {
        const ExtractionOutcome outcome = RunExtraction({sourcePath, targetPath}, options, report);
        const bool refused = outcome.kind == OutcomeKind::Alert;
        json = ReportJson(refused ? "refused" : "extracted", sourcePath, targetPath, outcome.text, report);
    } catch (const std::bad_alloc&) {
        json = ReportJson("outOfMemory", sourcePath, targetPath, u"Out of memory.", report);
    }
    return json.c_str();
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
