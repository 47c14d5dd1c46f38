// Runs the built qandor-extract in a folder as a user would and collects its exit code
// and its two streams: into files, or stderr from a terminal of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct CliStreams {
    // stdout goes to this file, appended to, instead of one of the runner's own.
    std::filesystem::path stdoutFile;
    // stderr is a pseudo-terminal, as when a person runs the program.
    bool stderrTerminal = false;
#ifdef _WIN32
    // stdout and stderr are the runner's own console: what the program wrote stands in the
    // console's screen buffer, and `out` and `err` stay empty.
    bool console = false;
    // stdout and stderr are pipes that the runner reads, not files.
    bool pipes = false;
#endif
};

CliRun RunCli(const std::filesystem::path& program, const std::filesystem::path& folder,
              std::vector<std::string> arguments, const CliStreams& streams = {});

#ifndef _WIN32
#include <spawn.h>
#include <sys/types.h>

// Starts `arguments` (the program first) with the given file actions and returns the
// child's process id, or -1 when it could not be started; the caller waits for it.
pid_t SpawnCli(std::vector<std::string> arguments, const posix_spawn_file_actions_t& actions);
#endif
