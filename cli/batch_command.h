// qandor-extract --batch: plans the documents, extracts them one after another,
// reports on stdout (summary or JSON lines), shows progress on a terminal, and gives
// the exit code: 0 when no file failed, 1 when any did, 4 when none failed but rescue
// mode found no text in one or more, 5 when the folders held no .wps document at all.
#pragma once

#include "command_line.h"

int RunBatchCommand(const CommandLine& line);
