// SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and the console's close on Windows)
// during a batch: the first asks the job to stop (the token below), the batch then
// reports what it has done and exits with 128 + the signal's number; a second ends the
// process at once, having removed the new file the job was writing (POSIX).
#pragma once

#include <cstddef>
#include <string>

#include "qandor/stop_token.h"

void InstallStopHandlers();

// 0 until a stop signal arrived, then its number.
int StopSignal();
// Reads what the handlers store: handed to the job, whose writes then stop.
qandor::StopToken StopSignalToken();

// The new files of a group that are written but not yet renamed (FinishGroup): a
// second stop signal removes them too. At most kMostPendingFiles are kept; a path of
// more than 4095 bytes is not.
inline constexpr std::size_t kMostPendingFiles = 256;
void KeepPendingFile(const std::u16string& path);
void ForgetPendingFiles();

// The exit status for a stop asked for by `signal`: 130 for SIGINT, 143 for SIGTERM,
// 129 for SIGHUP.
inline int StopExitStatus(int signal) { return 128 + signal; }
