// The job as the dialog runs it: its two mode boxes as one mode (ModeForDialog), the
// default options otherwise.
#pragma once

#include "qandor/job.h"

inline qandor::ExtractionOutcome RunDialogJob(const qandor::ExtractionRequest& request, bool format, bool charRange) {
    qandor::JobOptions options;
    options.mode = qandor::ModeForDialog(format, charRange);
    qandor::JobReport report;
    return qandor::RunExtraction(request, options, report);
}
