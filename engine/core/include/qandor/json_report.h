// The report of one document as one JSON object, the same for the command line's
// --json lines and for the web page:
//   {"source":..,"target":..[,"to":"docx"|"odt"],"status":..,"mode":"format"|"charset"|"rescue"|null,
//    "regions":{"textBox":..,"table":..,"text":..}|null,"units":N,"replaced":N
//    [,"converted":N][,"fromRegions":N,"recovered":N][,"sourceLength":N],"message":..|null}
// "mode" is the mode that produced the target, "regions" what format mode found (null
// when it did not run), "units" the UTF-16 units extracted, "replaced" those written
// as U+FFFD in UTF-8, "converted" (only when counted) the Menksoft units converted to
// Unicode Mongolian, "fromRegions" and "recovered" (rescue mode only) the units taken
// from the decoded regions and those recovered outside them, "sourceLength" (only when
// asked for) the source's bytes. "target" is null when there is none; "to" is written
// for an editable document only, a text target has none.
//
// Strings are UTF-8. A path may hold bytes that are not UTF-8; each such byte is kept
// as the escape \udc80..\udcff (the lone surrogate it stands for, as in Python's
// "surrogateescape"), so that the path can be turned back into its exact bytes. Any
// other unit that is no part of a valid surrogate pair is escaped the same way.
#pragma once

#include <string>
#include <string_view>

#include "qandor/extraction_figures.h"

namespace qandor {

struct ReportEntry {
    std::u16string_view source;
    std::u16string_view target;                  // empty: null
    std::string_view to;                         // "docx" or "odt"; empty (a text target): not written
    std::string_view status;                     // "extracted", "skipped", "failed", ...
    const ExtractionFigures* figures = nullptr;  // none: the figures of no run
    bool countConverted = false;                 // "converted" is written
    bool withSourceLength = false;
    std::u16string_view message;  // empty: null
};

std::string JsonString(std::u16string_view text);
// The object, without a line end.
std::string JsonReport(const ReportEntry& entry);

}  // namespace qandor
