// One JSON object a document, on one line:
//   {"source":..,"target":..,"status":"extracted"|"skipped"|"failed",
//    "mode":"format"|"charset"|null,"regions":{"textBox":..,"table":..,"text":..}|null,
//    "units":N,"replaced":N[,"converted":N],"message":..|null}
// "mode" is the mode that produced the target, "regions" what format mode found (null
// when it did not run), "units" the UTF-16 units extracted, "replaced" those written
// as U+FFFD in UTF-8, "converted" (only with --unicode, in every line then) the Menksoft
// units converted to Unicode Mongolian. "target" is null when there is none.
//
// Strings are UTF-8. A path may hold bytes that are not UTF-8; each such byte is kept
// as the escape \udc80..\udcff (the lone surrogate it stands for, as in Python's
// "surrogateescape"), so that the path can be turned back into its exact bytes. Any
// other unit that is no part of a valid surrogate pair is escaped the same way.
#pragma once

#include <string>
#include <string_view>

#include "file_result.h"

std::string JsonString(std::u16string_view text);
std::string JsonLine(const FileResult& result);  // with its line end
