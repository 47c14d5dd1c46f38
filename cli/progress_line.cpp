/*
 * Formats a batch's progress as text and redraws it on a stream. Show measures the time since the
 * object was built, has ProgressText turn counts and seconds into the line, and writes it. Show
 * and Clear share drawn_, which tells whether a line stands on the stream; a disabled object
 * writes nothing.
 */
#include "progress_line.h"

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string ProgressText(std::size_t file, std::size_t files, std::int64_t bytesDone, std::int64_t totalBytes,
                         double seconds) {
    char text[160];
    std::snprintf(text, sizeof text, "file %llu of %llu, %.1f of %.1f MiB", static_cast<unsigned long long>(file),
                  static_cast<unsigned long long>(files), static_cast<double>(bytesDone) / kMebibyte,
                  static_cast<double>(totalBytes) / kMebibyte);
    std::string line = text;
    if (totalBytes > 0) {
        // Capped at 100% when more bytes are done than the total, and rounded down: 199 of 200
        // gives 99%.
        std::snprintf(text, sizeof text, " (%d%%)",
                      static_cast<int>(std::min(bytesDone, totalBytes) * 100 / totalBytes));
        line += text;
    }
    if (seconds <= 0 || bytesDone <= 0) return line;
    const double rate = static_cast<double>(bytesDone) / seconds;
    std::snprintf(text, sizeof text, ", %.1f MiB/s", rate / kMebibyte);
    line += text;
    const double left = static_cast<double>(std::max<std::int64_t>(totalBytes - bytesDone, 0)) / rate;
    // Capped before the cast, as a tiny rate can give a value that long long cannot hold. 3600.2
    // seconds round up to 3601, shown as 1:00:01.
    const long long secondsLeft = static_cast<long long>(std::ceil(std::min(left, 1e9)));
    if (secondsLeft >= 3600) {
        std::snprintf(text, sizeof text, ", %lld:%02lld:%02lld left", secondsLeft / 3600, secondsLeft / 60 % 60,
                      secondsLeft % 60);
    } else {
        std::snprintf(text, sizeof text, ", %lld:%02lld left", secondsLeft / 60, secondsLeft % 60);
    }
    return line + text;
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

ProgressLine::ProgressLine(std::FILE* stream, bool enabled, std::size_t files, std::int64_t totalBytes)
    : stream_(stream), enabled_(enabled), files_(files), totalBytes_(totalBytes) {}

void ProgressLine::Show(std::size_t file, std::int64_t bytesDone) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The first and the last file are always shown.
    if (drawn_ && file != 1 && file != files_ && now - lastDrawn_ < kRedrawInterval) return;
    // Counted from construction, so the rate is the average so far, not the current speed.
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = "\r";
    line += ProgressText(file, files_, bytesDone, totalBytes_, seconds);
    // Erases what a longer earlier line left to the right of this one.
    line += "\x1b[K";
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
    lastDrawn_ = now;
    drawn_ = true;
}

void ProgressLine::Clear() {
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    // Lets the next Show draw at once, without waiting for kRedrawInterval.
    drawn_ = false;
}
