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
};

CliRun RunCli(const std::filesystem::path& program, const std::filesystem::path& folder,
              std::vector<std::string> arguments, const CliStreams& streams = {});
