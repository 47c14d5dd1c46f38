// The one progress line of a batch on a terminal: file k of n, MiB done of the total,
// the share done, the rate and the time left. Redrawn in place (carriage return, then
// erase to the end of the line), at most ten times a second; nothing at all when the
// stream is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The text of the line, e.g. "file 3 of 10, 1.5 of 6.0 MiB (25%), 3.0 MiB/s, 0:02 left":
// the time left at the rate so far, rounded up to the second (H:MM:SS from an hour on);
// neither rate nor time left before any time has passed or any byte is done, and no
// share of a total of 0 bytes.
std::string ProgressText(std::size_t file, std::size_t files, std::int64_t bytesDone, std::int64_t totalBytes,
                         double seconds);

bool IsTerminal(std::FILE* stream);

class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool enabled, std::size_t files, std::int64_t totalBytes);

    // Shows that `file` (counted from 1) is next, with `bytesDone` of the total handled
    // so far.
    void Show(std::size_t file, std::int64_t bytesDone);
    // Takes the line away, e.g. before other output to the same terminal; the next
    // Show draws it again.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* stream_;
    bool enabled_;
    std::size_t files_;
    std::int64_t totalBytes_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    bool drawn_ = false;
};
