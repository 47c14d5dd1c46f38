// The engine's one-document job for the web page and for Node: a source file on the
// module's in-memory file system in, a target file and a report out. The options go
// through the command line's own parser, so a mode name, an encoding name and the job
// they select are exactly those of `qandor-extract --mode=M --encoding=E [--unicode]`.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "command_line.h"
#include "job.h"
#include "modes.h"
#include "text/lossless_utf8.h"
#include "text/menksoft_to_unicode.h"

// The engine's names, with or without a namespace of their own.
namespace qandor {}
using namespace qandor;

namespace {

void AppendJsonString(std::string& json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 15];
        } else {
            json += c;
        }
    }
    json += '"';
}

const char* ModeName(ModeUsed mode) {
    switch (mode) {
        case ModeUsed::Format: return "\"format\"";
        case ModeUsed::CharRange: return "\"charset\"";
        case ModeUsed::Rescue: return "\"rescue\"";
        case ModeUsed::None: break;
    }
    return "null";
}

// The report of one run as a JSON object (the strings in UTF-8):
// {"outcome": "extracted" | "refused" | "outOfMemory" | "badUsage", "message", "mode",
//  "regions", "units", "replaced", "converted", "sourceLength"; where auto mode counted,
//  "formatUnits" and "charsetUnits"; in rescue mode, "fromRegions" and "recovered"}
std::string ReportJson(const char* outcome, const std::string& message, const JobReport& report) {
    std::string json = "{\"outcome\":\"";
    json += outcome;
    json += "\",\"message\":";
    AppendJsonString(json, message);
    json += ",\"mode\":";
    json += ModeName(report.mode);
    json += ",\"regions\":";
    if (report.regions) {
        const auto flag = [](bool on) { return on ? "true" : "false"; };
        json += std::string("{\"textBox\":") + flag(report.regions->textBox) +
                ",\"table\":" + flag(report.regions->table) + ",\"text\":" + flag(report.regions->text) + "}";
    } else {
        json += "null";
    }
    json += ",\"units\":" + std::to_string(report.units);
    json += ",\"replaced\":" + std::to_string(report.replacedUnits);
    json += ",\"converted\":" + std::to_string(report.convertedUnits);
    json += ",\"sourceLength\":" + std::to_string(report.sourceLength);
    if (report.formatTextUnits >= 0) {
        json += ",\"formatUnits\":" + std::to_string(report.formatTextUnits);
        json += ",\"charsetUnits\":" + std::to_string(report.charRangeTextUnits);
    }
    if (report.rescue) {
        json += ",\"fromRegions\":" + std::to_string(report.rescue->regionUnits);
        json += ",\"recovered\":" + std::to_string(report.rescue->recoveredUnits);
    }
    json += '}';
    return json;
}

}  // namespace

extern "C" {

// Runs the job from `source` to `target` (paths in UTF-8) with the command line's
// --mode=`mode` and --encoding=`encoding`, and --unicode when `unicode` is nonzero.
// Returns the report as JSON; it stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* qandor_rescue(const char* source, const char* target, const char* mode,
                                               const char* encoding, int unicode) {
    static std::string json;
    JobReport report;
    std::vector<std::u16string> arguments = {u"--mode=" + Utf16FromLosslessUtf8(mode),
                                             u"--encoding=" + Utf16FromLosslessUtf8(encoding)};
    if (unicode != 0) arguments.push_back(u"--unicode");
    arguments.push_back(u"--");
    arguments.push_back(Utf16FromLosslessUtf8(source));
    arguments.push_back(Utf16FromLosslessUtf8(target));

    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(arguments, error);
    if (!line || line->batch || line->showHelp) {
        json = ReportJson("badUsage", error, report);
        return json.c_str();
    }
    try {
        const ExtractionRequest request = RequestFor(line->mode, line->source, line->target);
        const JobOptions options = OptionsFor(line->mode, line->encoding, line->unicode);
        const ExtractionOutcome outcome = RunExtraction(request, options, report);
        const bool refused = outcome.kind == OutcomeKind::Alert;
        json = ReportJson(refused ? "refused" : "extracted", LosslessUtf8FromUtf16(outcome.text), report);
    } catch (const std::bad_alloc&) {
        json = ReportJson("outOfMemory", "Out of memory.", report);
    }
    return json.c_str();
}

// The page's view of the text: `count` units of a rescued text (one page of it, cut at a
// line end) converted to Unicode Mongolian as the job converts them. Returns the
// converted units and puts their number in *length; both stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const char16_t* qandor_convert(const char16_t* units, int count, int* length) {
    static std::u16string converted;
    converted = ConvertMenksoftToUnicode(std::u16string_view(units, static_cast<std::size_t>(count)));
    *length = static_cast<int>(converted.size());
    return converted.data();
}

}  // extern "C"
