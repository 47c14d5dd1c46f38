/*
 * Writes report text to a stream and remembers the first failure: Print records it, and Check,
 * called after the printing, tells it on stderr.
 */
#include "report_output.h"

#include <cerrno>
#include <cstring>
#include <optional>

#ifdef _WIN32
#include "windows_console.h"
#endif

bool WriteText(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    if (const std::optional<bool> written = WriteToConsole(stream, text)) return *written;
#endif
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // fwrite may only fill the buffer, so a full disk can show first at this flush.
    const bool flushed = std::fflush(stream) == 0;
    return written && flushed;
}

bool ReportOutput::Print(const std::string& bytes) {
    // Cleared so that a failure that sets no errno leaves 0, for which Check gives no reason.
    errno = 0;
    if (WriteText(stream_, bytes)) return true;
    if (!failed_) error_ = errno;
    failed_ = true;
    return false;
}

bool ReportOutput::Check() const {
    if (!failed_) return true;
    std::string line = "qandor-extract: cannot write the report to ";
    line += stream_ == stderr ? "standard error" : "standard output";
    if (error_ != 0) line += std::string(": ") + std::strerror(error_);
    line += "\n";
    if (stream_ != stderr) WriteText(stderr, line);
    return false;
}
