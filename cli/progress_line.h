// The one progress line of a batch on a terminal: file k of n, MiB done, rate. Redrawn
// in place (carriage return, then erase to the end of the line), at most ten times a
// second; nothing at all when the stream is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The text of the line, e.g. "file 3 of 10, 1.5 MiB done, 12.0 MiB/s".
std::string ProgressText(std::size_t file, std::size_t files, std::int64_t bytesDone, double seconds);

bool IsTerminal(std::FILE* stream);

class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool enabled, std::size_t files);

    // Shows that `file` (counted from 1) is next, with `bytesDone` read so far.
    void Show(std::size_t file, std::int64_t bytesDone);
    // Takes the line away, e.g. before other output to the same terminal; the next
    // Show draws it again.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* stream_;
    bool enabled_;
    std::size_t files_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    bool drawn_ = false;
};
