// SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and the console's close on Windows)
// during a batch: the first asks the job to stop (the token below), the batch then
// reports what it has done and exits with 128 + the signal's number; a second ends the
// process at once, having removed the new file the job was writing (POSIX).
#pragma once

#include "qandor/stop_token.h"

void InstallStopHandlers();

// 0 until a stop signal arrived, then its number.
int StopSignal();
// Reads what the handlers store: handed to the job, whose writes then stop.
qandor::StopToken StopSignalToken();

// The exit status for a stop asked for by `signal`: 130 for SIGINT, 143 for SIGTERM,
// 129 for SIGHUP.
inline int StopExitStatus(int signal) { return 128 + signal; }
