/*
 * Builds one document's report by appending its fields to a string in a fixed order. UTF-16 text
 * passes through JsonString, which escapes it and encodes it as UTF-8, while the status, the
 * target kind and the engine's names go in unescaped. Some absent values are written as null,
 * others drop their field altogether.
 */
#include "qandor/json_report.h"

#include <cstdio>

#include "format/region_table.h"
#include "rescue/transfer_damage.h"
#include "text/utf8.h"

namespace qandor {

namespace {

void AppendEscape(std::string& out, char16_t unit) {
    // Six characters and the terminating zero fit, since a 16-bit unit has at most four hex
    // digits.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
    out += escape;
}

const char* Boolean(bool value) { return value ? "true" : "false"; }

std::string OrNull(std::u16string_view text) { return text.empty() ? "null" : JsonString(text); }

// A name of the engine's own (plain ASCII, nothing to escape) in quotes, or null for none.
void AppendNameOrNull(std::string& line, std::string_view name) {
    if (name.empty()) {
        line += "null";
        return;
    }
    line += '"';
    line += name;
    line += '"';
}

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
            // D83D DE00 is joined to U+1F600 and written as four UTF-8 bytes; the extra step keeps
            // the low half from being taken as a lone surrogate next.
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

std::string JsonReport(const ReportEntry& entry) {
    const ExtractionFigures none;
    // Without figures the defaults are reported: null mode and regions, zero units, and a source
    // length of -1 if it is asked for. The reference needs `none` to live until the return.
    const ExtractionFigures& report = entry.figures != nullptr ? *entry.figures : none;
    std::string line = "{\"source\":" + JsonString(entry.source);
    line += ",\"target\":" + OrNull(entry.target);
    if (!entry.to.empty()) {
        line += ",\"to\":\"";
        line += entry.to;
        line += "\"";
    }
    line += ",\"status\":\"";
    // Appended without escaping, so a status must hold no quote, backslash or control character.
    line += entry.status;
    line += "\",\"mode\":";
    AppendNameOrNull(line, ModeUsedName(report.mode));
    line += ",\"regions\":";
    if (report.regions) {
        // The opening brace stands in as the first separator, so the object is only well formed if
        // the table has at least one row.
        char separator = '{';
        for (const RegionDescription& region : kRegionTable) {
            line += separator;
            line += '"';
            line += region.reportField;
            line += "\":";
            // Each table row names its flag by a member pointer, which keeps field name and flag
            // together.
            line += Boolean((*report.regions).*region.found);
            separator = ',';
        }
        line += "}";
    } else {
        line += "null";
    }
    line += ",\"units\":" + std::to_string(report.units);
    line += ",\"replaced\":" + std::to_string(report.replacedUnits);
    if (entry.countConverted) line += ",\"converted\":" + std::to_string(report.convertedUnits);
    if (report.rescue) {
        line += ",\"fromRegions\":" + std::to_string(report.rescue->regionUnits);
        line += ",\"recovered\":" + std::to_string(report.rescue->recoveredUnits);
        line += ",\"documents\":" + std::to_string(report.rescue->documents);
        line += ",\"transfer\":";
        AppendNameOrNull(line, TransferNoteText(report.rescue->transfer));
        line += ",\"textFound\":";
        line += Boolean(report.rescue->textFound);
    }
    if (entry.withSourceLength) line += ",\"sourceLength\":" + std::to_string(report.sourceLength);
    line += ",\"message\":" + OrNull(entry.message);
    line += "}";
    return line;
}

}  // namespace qandor
