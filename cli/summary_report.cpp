#include "summary_report.h"

#include <algorithm>
#include <cstdio>

#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

// A path or a message as the terminal shows it: a control character in a file name
// (an escape, a line end) is shown as an escape of its own ("\x1b", "\n"), never
// sent to the terminal. A backslash, which a POSIX file name may hold, is doubled, so
// that a name spelled "\x1b" is not taken for the escape; on Windows it only parts
// folders and stays as it is.
std::string Text(const std::u16string& text) {
    const auto shownAsItIs = [](char16_t unit) {
#ifndef _WIN32
        if (unit == u'\\') return false;
#endif
        return unit >= 0x20 && (unit < 0x7F || unit > 0x9F);
    };
    // Most paths hold nothing to escape: converted in one pass.
    if (std::all_of(text.begin(), text.end(), shownAsItIs)) return LosslessUtf8FromUtf16(text);
    std::u16string shown;
    for (const char16_t unit : text) {
#ifndef _WIN32
        if (unit == u'\\') {
            shown += u"\\\\";
            continue;
        }
#endif
        if (unit >= 0x20 && (unit < 0x7F || unit > 0x9F)) {
            shown += unit;
            continue;
        }
        char escape[8];
        switch (unit) {
            case u'\n': std::snprintf(escape, sizeof escape, "\\n"); break;
            case u'\r': std::snprintf(escape, sizeof escape, "\\r"); break;
            case u'\t': std::snprintf(escape, sizeof escape, "\\t"); break;
            default: std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(unit)); break;
        }
        shown.append(escape, escape + std::char_traits<char>::length(escape));
    }
    return LosslessUtf8FromUtf16(shown);
}

// The names come in this fixed order, e.g. "table, text" when both are found. With none found the
// result is empty, so callers check any() first and word that case themselves.
std::string Regions(const FormatRegions& regions) {
    std::string names;
    for (const auto& [found, name] :
         {std::pair{regions.textBox, "text box"}, std::pair{regions.table, "table"}, std::pair{regions.text, "text"}}) {
        if (!found) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// Which mode wrote the target and, where format mode ran, what it found.
std::string HowExtracted(const FileResult& result) {
    const JobReport& report = result.report;
    const bool formatRan = report.regions.has_value();
    const bool anyRegion = formatRan && report.regions->any();
    switch (report.mode) {
        case ModeUsed::Format:
            return anyRegion ? "format mode (regions: " + Regions(*report.regions) + ")"
                             : "format mode, no region found: raw bytes";
        case ModeUsed::Rescue: {
            const RescueCounts counts = report.rescue.value_or(RescueCounts{});
            std::string how = "rescue mode (regions: ";
            how += anyRegion ? Regions(*report.regions) : "none";
            how += "; ";
            how += std::to_string(counts.regionUnits);
            how += " units from them, ";
            how += std::to_string(counts.recoveredUnits);
            how += " recovered outside them";
            // Only where the file held more than one document, or a transfer changed it.
            if (counts.documents > 1) {
                how += "; ";
                how += std::to_string(counts.documents);
                how += " documents";
            }
            if (const std::string_view note = TransferNoteText(counts.transfer); !note.empty()) {
                how += "; ";
                how += note;
            }
            how += ')';
            return how;
        }
        case ModeUsed::CharRange: return formatRan ? "charset mode, as format mode found no region" : "charset mode";
        case ModeUsed::None: break;
    }
    return "no mode";
}

// Appended piece by piece to the list: a batch's summary holds a line a document.
void AppendExtractedLine(std::string& lines, const FileResult& result) {
    lines += "  ";
    lines += Text(result.source);
    lines += " -> ";
    lines += Text(result.target);
    lines += ": ";
    // A document says its kind first; a text target's line is as it always was.
    if (result.to != TargetKind::Text) {
        lines += TargetExtension(result.to);
        lines += ", ";
    }
    lines += HowExtracted(result);
    lines += ", ";
    lines += std::to_string(result.report.units);
    lines += " units";
    if (result.report.replacedUnits > 0) {
        lines += ", ";
        lines += std::to_string(result.report.replacedUnits);
        lines += " replaced by U+FFFD";
    }
    if (result.countConverted) {
        lines += ", ";
        lines += std::to_string(result.report.convertedUnits);
        lines += " converted to Unicode";
    }
    lines += '\n';
}

}  // namespace

std::string Summary(const std::vector<FileResult>& results) {
    std::string extracted, skipped, noText, failed;
    std::size_t counts[4] = {};
    for (const FileResult& result : results) {
        switch (result.status) {
            case FileStatus::Extracted:
                ++counts[0];
                AppendExtractedLine(extracted, result);
                break;
            case FileStatus::Skipped:
                ++counts[1];
                skipped +=
                    "  " + Text(result.source) + " -> " + Text(result.target) + ": " + Text(result.message) + "\n";
                break;
            case FileStatus::Failed:
                ++counts[2];
                failed += "  " + Text(result.source) + ": " + Text(result.message) + "\n";
                break;
            case FileStatus::NoText:
                ++counts[3];
                noText += "  " + Text(result.source) + ": " + Text(result.message) + "\n";
                break;
        }
    }
    std::string summary;
    if (counts[0] > 0) summary += "Extracted:\n" + extracted;
    if (counts[1] > 0) summary += "Skipped:\n" + skipped;
    if (counts[3] > 0) summary += "No text:\n" + noText;
    if (counts[2] > 0) summary += "Failed:\n" + failed;
    summary += std::to_string(counts[0]) + " extracted, " + std::to_string(counts[1]) + " skipped, " +
               std::to_string(counts[2]) + " failed";
    // Told only where there are any, so that every other summary stays as it was.
    if (counts[3] > 0) summary += ", " + std::to_string(counts[3]) + " with no text";
    summary += "\n";
    return summary;
}
