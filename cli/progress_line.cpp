/*
 * Formats the progress text and redraws it over itself on one terminal line. Show drops a redraw
 * that comes too soon after the last one, and Clear marks the line as not drawn, so the next Show
 * draws without waiting. The rate is the average since the ProgressLine was built, not the current
 * speed.
 */
#include "progress_line.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string ProgressText(std::size_t file, std::size_t files, std::int64_t bytesDone, double seconds) {
    const double mebibytes = static_cast<double>(bytesDone) / kMebibyte;
    char text[128];
    // With no time elapsed the rate would be a division by zero, so it is left out.
    if (seconds > 0) {
        std::snprintf(text, sizeof text, "file %llu of %llu, %.1f MiB done, %.1f MiB/s",
                      static_cast<unsigned long long>(file), static_cast<unsigned long long>(files), mebibytes,
                      mebibytes / seconds);
    } else {
        std::snprintf(text, sizeof text, "file %llu of %llu, %.1f MiB done", static_cast<unsigned long long>(file),
                      static_cast<unsigned long long>(files), mebibytes);
    }
    return text;
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

ProgressLine::ProgressLine(std::FILE* stream, bool enabled, std::size_t files)
    : stream_(stream), enabled_(enabled), files_(files) {}

void ProgressLine::Show(std::size_t file, std::int64_t bytesDone) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The first and the last file are always shown.
    if (drawn_ && file != 1 && file != files_ && now - lastDrawn_ < kRedrawInterval) return;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = "\r";
    line += ProgressText(file, files_, bytesDone, seconds);
    // Erases what a longer earlier text left to the right of this one.
    line += "\x1b[K";
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
    lastDrawn_ = now;
    drawn_ = true;
}

void ProgressLine::Clear() {
    // With no line drawn, nothing may be erased: the cursor could stand on other output.
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    drawn_ = false;
}
