// qandor-extract: one extraction from the command line, exactly as the dialog's
// button runs it, or a batch of them (batch_command.h). Texts are printed in UTF-8 as
// they are, CR LF pairs included.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "batch_command.h"
#include "command_line.h"
#include "progress_line.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "qandor/messages.h"
#include "report_output.h"
#include "stop_signals.h"
#include "texts.h"
#include "usage_text.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace qandor;

namespace {

enum ExitCode { kExtracted = 0, kRefused = 1, kBadUsage = 2, kOutOfMemory = 3, kNoText = 4 };

// The target "-": the target's bytes go to stdout, every message to stderr.
constexpr std::u16string_view kStandardOutput = u"-";

void Print(std::FILE* stream, const std::string& bytes) { WriteText(stream, bytes); }

// A text that must reach its reader: when it cannot be written, the command fails.
bool PrintReport(std::FILE* stream, const std::string& bytes) {
    ReportOutput output(stream);
    output.Print(bytes);
    return output.Check();
}

std::string ErrorLine(std::u16string_view path, std::u16string_view reason) {
    return "qandor-extract: " + LosslessUtf8FromUtf16(path) + ": " + LosslessUtf8FromUtf16(reason) + "\n";
}

// The line after the dialog's text of a refusal: the path that failed and why, as the
// system tells it where it does.
std::string ReasonLine(const ExtractionOutcome& outcome, const ExtractionRequest& request, const JobOptions& options,
                       const JobReport& report) {
    const std::u16string_view text = outcome.text;
    if (text == messages::kNoSource) return "qandor-extract: the SOURCE is empty\n";
    if (text == messages::kNoTarget) return "qandor-extract: the TARGET is empty\n";
    if (text == messages::kSameFile) {
        return ErrorLine(request.sourcePath, options.toStandardOutput ? u"standard output writes to the source"
                                                                      : u"the target is the source itself");
    }
    if (report.failureReason.empty()) return {};
    if (text.starts_with(messages::kCannotOpenSource)) return ErrorLine(request.sourcePath, report.failureReason);
    return ErrorLine(options.toStandardOutput ? u"standard output" : std::u16string_view(request.targetPath),
                     report.failureReason);
}

int RunOneFile(const CommandLine& line) {
    const ExtractionRequest request = RequestFor(line.source, line.target);
    JobOptions options = OptionsFor(line.mode, line.encoding, line.unicode, line.to);
    options.headingLanguage = line.headingLanguage;
    options.toStandardOutput = line.target == kStandardOutput;
#ifndef _WIN32
    // A reader that goes away (`| head`) is a target that cannot be written (EPIPE).
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // A document is written whole or not at all: beside the old one, renamed over it
    // once complete, and removed on a stop. Text targets are opened and emptied first,
    // as the dialog does.
    const bool wholeDocument = options.target != TargetKind::Text && !options.toStandardOutput;
    if (wholeDocument) {
        InstallStopHandlers();
        options.replaceTargetWhole = true;
        options.stop = StopSignalToken();
    }
    // A document is a ZIP file: on a terminal it is only noise.
    if (options.toStandardOutput && options.target != TargetKind::Text && IsTerminal(stdout)) {
        Print(stderr, "qandor-extract: a ." + std::string(TargetExtension(options.target)) +
                          " document is not written to a terminal: name a TARGET file, or redirect standard output\n");
        return kBadUsage;
    }
    JobReport report;

    try {
        const ExtractionOutcome outcome = RunExtraction(request, options, report);
        if (outcome.kind == OutcomeKind::NoText) {
            return PrintReport(stderr, ErrorLine(request.sourcePath, texts::kNoTextFound)) ? kNoText : kRefused;
        }
        const bool refused = outcome.kind == OutcomeKind::Alert;
        const bool toStderr = refused || options.toStandardOutput;
        std::string text = LosslessUtf8FromUtf16(outcome.text) + "\n";
        if (refused) text += ReasonLine(outcome, request, options, report);
        if (!refused && (options.unicode || options.target != TargetKind::Text)) {
            text += std::to_string(report.convertedUnits) + " units converted to Unicode\n";
        }
        if (!PrintReport(toStderr ? stderr : stdout, text)) return kRefused;
        if (const int signal = StopSignal(); wholeDocument && signal != 0) return StopExitStatus(signal);
        return refused ? kRefused : kExtracted;
    } catch (const SourceTooLarge& tooLarge) {
        Print(stderr, std::string(tooLarge.what()) + "\n");
        return kOutOfMemory;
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
        Print(stderr, "qandor-extract: " + error + "\nTry 'qandor-extract --help' for more information.\n");
        return kBadUsage;
    }
    if (line->showHelp) return PrintReport(stdout, UsageText(kDocumentsBuilt)) ? kExtracted : kRefused;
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
