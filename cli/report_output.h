// Writing the reports: a report that cannot be written (a full disk, a closed pipe, a
// full device) is a failure of the command, told in one line on stderr.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes the text to the stream and flushes it; false when that failed (errno tells
// why). Every text of the command passes here: a Windows console gets it as UTF-16
// (windows_console.h), everything else the bytes unchanged.
bool WriteText(std::FILE* stream, std::string_view text);

class ReportOutput {
public:
    explicit ReportOutput(std::FILE* stream) : stream_(stream) {}

    // Writes and flushes the bytes; false, and remembered, when that failed.
    bool Print(const std::string& bytes);
    bool failed() const { return failed_; }
    // When anything failed: one line on stderr ("qandor-extract: cannot write the report
    // to standard output: No space left on device"), as far as it can be written.
    // True when nothing failed.
    bool Check() const;

private:
    std::FILE* stream_;
    bool failed_ = false;
    int error_ = 0;
};
