// qandor-extract: one extraction from the command line, exactly as the dialog's
// button runs it. Texts are printed in UTF-8 as they are, CR LF pairs included.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "extraction.h"
#include "lossless_utf8.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

enum ExitCode { kExtracted = 0, kRefused = 1, kBadUsage = 2, kOutOfMemory = 3 };

void Print(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

int Run(const std::vector<std::u16string>& arguments) {
    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(arguments, error);
    if (!line) {
        Print(stderr, "qandor-extract: " + error + "\n\n" + kUsage);
        return kBadUsage;
    }
    if (line->showHelp) {
        Print(stdout, kUsage);
        return kExtracted;
    }

    ExtractionRequest request;
    request.sourcePath = line->source;
    request.targetPath = line->target;
    request.formatMode = line->formatMode;
    request.charRangeMode = !line->formatMode;

    try {
        const ExtractionOutcome outcome = RunExtraction(request);
        const bool refused = outcome.kind == OutcomeKind::Alert;
        Print(refused ? stderr : stdout, LosslessUtf8FromUtf16(outcome.text) + "\n");
        return refused ? kRefused : kExtracted;
    } catch (const std::bad_alloc&) {
        Print(stderr, "Out of memory.\n");
        return kOutOfMemory;
    }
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
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf16FromLosslessUtf8(argv[i]));
    return Run(arguments);
}
#endif
