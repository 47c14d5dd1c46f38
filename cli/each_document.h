// --each-document: a file in which rescue mode finds several documents is planned once
// for each of them, each with a target of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch_plan.h"
#include "qandor/extraction_mode.h"
#include "qandor/stop_token.h"

// The target of document `number`: ".N" put before the target's extension
// ("a.txt" becomes "a.2.txt"; a name without one gets ".N" appended).
std::u16string DocumentTargetName(std::u16string_view target, int number);

// The plan with each file in which `mode` (rescue or auto) finds two or more documents
// put in its place once a document, in file order, document N at DocumentTargetName.
// Files that fail or are skipped, that cannot be read here (the job then tells why),
// that hold one document, and every file in other modes stay as they are.
std::vector<PlannedFile> PlanEachDocument(std::vector<PlannedFile> plan, qandor::ExtractionMode mode,
                                          qandor::StopToken stop = {});
