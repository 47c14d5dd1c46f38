// One JSON object a document, on one line: the engine's report object
// (qandor/json_report.h) for a document of the batch.
#pragma once

#include <string>

#include "file_result.h"
#include "qandor/json_report.h"

std::string JsonLine(const FileResult& result);  // with its line end
