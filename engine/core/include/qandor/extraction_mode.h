// The one mode choice that every front end hands the engine, and the mode names that
// the command line, the web page and the reports use.
#pragma once

#include <optional>
#include <string_view>

namespace qandor {

enum class ExtractionMode {
    Format,     // locate the text-box, table and body-text regions and decode them
    CharRange,  // keep every ASCII and Menksoft code unit at any offset
    Auto,       // the same as Rescue: accepted for the name "auto"
    Rescue,     // format mode's regions and the text that stands as character cells elsewhere
    // The dialog with both boxes checked: format mode, then character-range mode on the
    // read position format mode left, over its output (whose units it replaces).
    FormatThenCharRange,
    // The dialog with neither box checked: no mode runs, the target holds the
    // byte-order mark alone.
    None,
};

// The mode whose units went to the target.
enum class ModeUsed { None, Format, CharRange, Rescue };

// "format", "charset", "auto" or "rescue"; nothing for any other name.
std::optional<ExtractionMode> ModeFromName(std::u16string_view name);

// "format", "charset" or "rescue"; empty for ModeUsed::None.
std::string_view ModeUsedName(ModeUsed mode);

// The dialog's two check boxes as one mode: either one alone is that mode, both run
// format mode and then character-range mode, neither runs none.
constexpr ExtractionMode ModeForDialog(bool formatChecked, bool charRangeChecked) {
    if (formatChecked && charRangeChecked) return ExtractionMode::FormatThenCharRange;
    if (formatChecked) return ExtractionMode::Format;
    if (charRangeChecked) return ExtractionMode::CharRange;
    return ExtractionMode::None;
}

}  // namespace qandor
