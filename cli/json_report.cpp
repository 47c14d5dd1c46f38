#include "json_report.h"

#include <cstdio>

#include "text/utf8.h"

using namespace qandor;

namespace {

void AppendEscape(std::string& out, char16_t unit) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
    out += escape;
}

const char* StatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Extracted: return "extracted";
        case FileStatus::Skipped: return "skipped";
        case FileStatus::Failed: return "failed";
    }
    return "failed";
}

const char* ModeName(ModeUsed mode) {
    switch (mode) {
        case ModeUsed::Format: return "\"format\"";
        case ModeUsed::CharRange: return "\"charset\"";
        case ModeUsed::Rescue: return "\"rescue\"";
        case ModeUsed::None: return "null";
    }
    return "null";
}

const char* Boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\b': out += "\\b"; continue;
            case u'\f': out += "\\f"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        if (unit < 0x20) {
            AppendEscape(out, unit);
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, CombineSurrogates(unit, text[i + 1]));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendEscape(out, unit);
        } else {
            AppendUtf8(out, unit);
        }
    }
    out += '"';
    return out;
}

std::string JsonLine(const FileResult& result) {
    std::string line = "{\"source\":" + JsonString(result.source);
    line += ",\"target\":";
    line += result.target.empty() ? "null" : JsonString(result.target);
    line += ",\"status\":\"";
    line += StatusName(result.status);
    line += "\",\"mode\":";
    const JobReport& report = result.report;
    line += ModeName(report.mode);
    if (AutoTookCharRange(result)) {
        line += ",\"why\":{\"formatUnits\":" + std::to_string(report.formatTextUnits) +
                ",\"charsetUnits\":" + std::to_string(report.charRangeTextUnits) + "}";
    }
    line += ",\"regions\":";
    if (report.regions) {
        line += "{\"textBox\":";
        line += Boolean(report.regions->textBox);
        line += ",\"table\":";
        line += Boolean(report.regions->table);
        line += ",\"text\":";
        line += Boolean(report.regions->text);
        line += "}";
    } else {
        line += "null";
    }
    line += ",\"units\":" + std::to_string(report.units);
    line += ",\"replaced\":" + std::to_string(report.replacedUnits);
    if (result.countConverted) line += ",\"converted\":" + std::to_string(report.convertedUnits);
    if (report.rescue) {
        line += ",\"fromRegions\":" + std::to_string(report.rescue->regionUnits);
        line += ",\"recovered\":" + std::to_string(report.rescue->recoveredUnits);
    }
    line += ",\"message\":";
    line += result.message.empty() ? "null" : JsonString(result.message);
    line += "}\n";
    return line;
}
