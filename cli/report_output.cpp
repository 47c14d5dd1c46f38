/*
 * Writes reports and remembers the first failure until Check turns it into a message and a result.
 */
#include "report_output.h"

#include <cerrno>
#include <cstring>

bool ReportOutput::Print(const std::string& bytes) {
    // Cleared so that a failure which sets no errno is not given an older error's reason; Check
    // then names none.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
    const bool flushed = std::fflush(stream_) == 0;
    if (written && flushed) return true;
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
    // When stderr itself failed, only the result tells of it.
    if (stream_ != stderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    return false;
}
