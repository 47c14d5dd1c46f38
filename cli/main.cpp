// qandor-extract: one extraction from the command line, exactly as the dialog's
// button runs it, or a batch of them (batch_command.h). Texts are printed in UTF-8 as
// they are, CR LF pairs included.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "batch_command.h"
#include "command_line.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "report_output.h"
#include "texts.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace qandor;

namespace {

enum ExitCode { kExtracted = 0, kRefused = 1, kBadUsage = 2, kOutOfMemory = 3 };

// The target "-": the target's bytes go to stdout, every message to stderr.
constexpr std::u16string_view kStandardOutput = u"-";

void Print(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// A text that must reach its reader: when it cannot be written, the command fails.
bool PrintReport(std::FILE* stream, const std::string& bytes) {
    ReportOutput output(stream);
    output.Print(bytes);
    return output.Check();
}

int RunOneFile(const CommandLine& line) {
    const ExtractionRequest request = RequestFor(line.source, line.target);
    JobOptions options = OptionsFor(line.mode, line.encoding, line.unicode, line.to);
    options.unicodeSpelling = line.unicodeSpelling;
    options.toStandardOutput = line.target == kStandardOutput;
    JobReport report;

    try {
        const ExtractionOutcome outcome = RunExtraction(request, options, report);
        const bool refused = outcome.kind == OutcomeKind::Alert;
        const bool toStderr = refused || options.toStandardOutput;
        std::string text = LosslessUtf8FromUtf16(outcome.text);
        if (refused && !report.failureReason.empty() && options.target != TargetKind::Text) {
            text += ": " + LosslessUtf8FromUtf16(report.failureReason);
        }
        text += "\n";
        if (!refused && (options.convertToUnicode || options.target != TargetKind::Text)) {
            text += std::to_string(report.convertedUnits) + " units converted to Unicode\n";
        }
        if (!PrintReport(toStderr ? stderr : stdout, text)) return kRefused;
        return refused ? kRefused : kExtracted;
    } catch (const std::bad_alloc&) {
        Print(stderr, LosslessUtf8FromUtf16(texts::kOutOfMemory) + "\n");
        return kOutOfMemory;
    }
}

#ifndef _WIN32
// A standard descriptor the program was started without is opened on /dev/null, read
// only: otherwise the first file opened takes its number, and a source would stand where
// stdout is written (the target "-"). Writes to it then fail as writes to a closed one.
// An open takes the lowest free number, so the closed ones are filled in order.
void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)::open("/dev/null", O_RDONLY);
    }
}
#endif

int Run(const std::vector<std::u16string>& arguments) {
    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(arguments, error);
    if (!line) {
        Print(stderr, "qandor-extract: " + error + "\n\n" + kUsage);
        return kBadUsage;
    }
    if (line->showHelp) return PrintReport(stdout, kUsage) ? kExtracted : kRefused;
    if (line->showVersion) {
        return PrintReport(stdout, std::string("qandor-extract ") + QANDOR_VERSION + "\n") ? kExtracted : kRefused;
    }
    return line->batch ? RunBatchCommand(*line) : RunOneFile(*line);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    }
    return Run(arguments);
}
#else
int main(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf16FromLosslessUtf8(argv[i]));
    return Run(arguments);
}
#endif
