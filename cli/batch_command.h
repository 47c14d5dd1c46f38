// qandor-extract --batch: plans the documents, extracts them one after another,
// reports on stdout (summary or JSON lines), shows progress on a terminal, and gives
// the exit code: 0 when no file failed, 1 when any did.
#pragma once

#include "command_line.h"

int RunBatchCommand(const CommandLine& line);
