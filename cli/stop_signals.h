// SIGINT and SIGTERM (Ctrl+C, Ctrl+Break and the console's close on Windows) during a
// batch: the first asks the job to stop (stop.h), the batch then reports what it has
// done and exits with 128 + the signal's number; a second ends the process at once.
#pragma once

void InstallStopHandlers();

// The exit status for a stop asked for by `signal`: 130 for SIGINT, 143 for SIGTERM.
inline int StopExitStatus(int signal) { return 128 + signal; }
