// The summary that a batch prints on stdout at the end: the files extracted, each with
// its mode, the regions format mode found and the units written; the files skipped;
// the files in which no text was found; the files failed with their messages, last, so
// that none is lost in a long list; then the totals. Paths are printed as their bytes, control characters escaped
// ("\x1b", "\n").
#pragma once

#include <string>
#include <vector>

#include "file_result.h"

std::string Summary(const std::vector<FileResult>& results);
