// qandor-document-bench: writing the benchmark's structured document (format mode) as a
// .docx and an .odt beside writing it as UTF-8 text, whole runs of the job from the
// source file to the target file (qandor-extract --encoding=utf-8 with and without
// --unicode, --to=docx, --to=odt), taken in turns; prints the medians and their ratios,
// and where a .docx run's time goes (ExtractDocument, MakeDocument, PackZip). With
// --extract, also whole processes of that qandor-extract, in turns: --unicode
// --encoding=utf-8 against --to=docx and --to=odt, with their peak memory.
//
//   qandor-document-bench [--size BYTES] [--runs N] [--folder DIR] [--extract PATH]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_files.h"
#include "qandor/document.h"
#include "qandor/document_package.h"
#include "qandor/document_parts.h"
#include "qandor/job.h"
#include "zip_package.h"

using namespace qandor;

namespace {

using Clock = std::chrono::steady_clock;

// Times whole extraction jobs on one generated document and compares the kinds of target. main
// writes the document into a folder, then each round runs JobRun for text, Unicode text, .docx and
// .odt in turn, so that slow changes in the machine's load touch the four alike. After the rounds
// TimeSteps goes through the document steps once for each package kind, to show where the time
// goes. The ratios come from the medians of the rounds, and the source and targets are removed at
// the end.
std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

double JobRun(const std::string& source, const std::string& target, TargetKind kind, bool unicode) {
    const auto start = Clock::now();
    JobOptions options;
    options.mode = ExtractionMode::Format;
    options.encoding = TargetEncoding::Utf8;
    if (unicode) options.unicode = UnicodeSpelling::Current;
    options.target = kind;
    options.toolVersion = "bench";
    JobReport report;
    if (RunExtraction({Wide(source), Wide(target)}, options, report).kind != OutcomeKind::Result) {
        std::fprintf(stderr, "the run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Where a document's time goes: the steps of the job's document run, one by one.
struct DocumentSteps {
    double modeSeconds = 0;   // reading the source and ExtractDocument
    double partsSeconds = 0;  // MakeDocument
    double zipSeconds = 0;    // PackZip
    // The largest part before zipping, which main prints as the size of document.xml or
    // content.xml.
    std::size_t bodyBytes = 0;
    std::size_t fileBytes = 0;
};

DocumentSteps TimeSteps(const std::string& source, TargetKind kind) {
    DocumentSteps steps;
    const auto start = Clock::now();
    std::ifstream in{source, std::ios::binary | std::ios::ate};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const ExtractedDocument document = ExtractDocument(bytes, ExtractionMode::Format);
    const auto partsStart = Clock::now();
    steps.modeSeconds = std::chrono::duration<double>(partsStart - start).count();
    const DocumentParts parts =
        MakeDocument(kind, document.units, document.sections, {u"structured.wps", "Qandor", "bench"});
    const auto zipStart = Clock::now();
    steps.partsSeconds = std::chrono::duration<double>(zipStart - partsStart).count();
    for (const DocumentPart& part : parts.parts) steps.bodyBytes = std::max(steps.bodyBytes, part.bytes.size());
    std::string error;
    const std::optional<std::string> zip = PackZip(parts.parts, error);
    steps.zipSeconds = std::chrono::duration<double>(Clock::now() - zipStart).count();
    if (!zip) {
        std::fprintf(stderr, "zip: %s\n", error.c_str());
        std::exit(1);
    }
    steps.fileBytes = zip->size();
    return steps;
}

// Takes a copy because it sorts. With an even count it gives the upper of the two middle values:
// of 4 values, index 2, the third smallest. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
};

// One whole qandor-extract process, stdout on /dev/null: wall time from spawn to exit
// and the child's peak resident set.
ProcessRun RunProcess(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments[0].c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss / 1024.0};
}

// The goal: a document in at most 2 x the time of the --unicode UTF-8 text.
void CompareProcesses(const std::string& extract, const std::string& source, int runs) {
    const std::vector<std::vector<std::string>> commands = {
        {extract, "--unicode", "--encoding=utf-8", source, source + ".unicode.txt"},
        {extract, "--to=docx", source, source + ".docx"},
        {extract, "--to=odt", source, source + ".odt"},
    };
    const char* labels[] = {"UTF-8 text, --unicode", ".docx", ".odt"};
    std::vector<std::vector<double>> seconds(commands.size()), ratios(commands.size());
    std::vector<double> peak(commands.size());
    for (int run = 0; run < runs; ++run) {
        std::vector<ProcessRun> round;
        for (const auto& command : commands) round.push_back(RunProcess(command));
        for (std::size_t c = 0; c < commands.size(); ++c) {
            seconds[c].push_back(round[c].seconds);
            ratios[c].push_back(round[c].seconds / round[0].seconds);  // pair by pair
            peak[c] = std::max(peak[c], round[c].peakMiB);
        }
    }
    std::printf("Whole qandor-extract processes, medians of %d runs in turns (ratios pair by pair):\n", runs);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::printf("  %-22s %8.3f s  %5.2f x the --unicode text  peak %6.1f MiB%s\n", labels[c], Median(seconds[c]),
                    Median(ratios[c]), peak[c], c == 0 ? "" : "  (goal: 2 x or less)");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = 64 << 20;
    int runs = 5;
    std::string folder = "/dev/shm";
    std::string extract;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--size")
            size = std::stoull(argv[i + 1]);
        else if (flag == "--runs")
            runs = std::stoi(argv[i + 1]);
        else if (flag == "--folder")
            folder = argv[i + 1];
        else if (flag == "--extract")
            extract = argv[i + 1];
    }
    const std::string source = folder + "/qandor-document-bench.wps";
    // Made in a child of its own, and the processes timed first: a spawned process's peak
    // memory as the kernel reports it is at least its parent's peak.
    const pid_t maker = ::fork();
    if (maker == 0) {
        const std::vector<bench::BenchFile> files = bench::MakeBenchFiles(size);
        std::ofstream out{source, std::ios::binary | std::ios::trunc};
        out.write(reinterpret_cast<const char*>(files[0].bytes.data()),
                  static_cast<std::streamsize>(files[0].bytes.size()));
        out.close();
        ::_exit(out ? 0 : 1);
    }
    int made = 0;
    if (maker < 0 || ::waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        std::fprintf(stderr, "the source could not be made\n");
        return 1;
    }
    if (!extract.empty()) CompareProcesses(extract, source, runs);
    std::vector<double> text, unicodeText, docx, odt;
    for (int run = 0; run < runs; ++run) {
        text.push_back(JobRun(source, source + ".txt", TargetKind::Text, false));
        unicodeText.push_back(JobRun(source, source + ".unicode.txt", TargetKind::Text, true));
        docx.push_back(JobRun(source, source + ".docx", TargetKind::Docx, false));
        odt.push_back(JobRun(source, source + ".odt", TargetKind::Odt, false));
    }
    const DocumentSteps docxRun = TimeSteps(source, TargetKind::Docx);
    const DocumentSteps odtRun = TimeSteps(source, TargetKind::Odt);
    std::ifstream unicodeTarget{source + ".unicode.txt", std::ios::binary | std::ios::ate};
    std::printf("Writing the structured document (%zu bytes, format mode), medians of %d runs in turns:\n", size, runs);
    std::printf("  UTF-8 text                 %8.3f s\n", Median(text));
    std::printf("  UTF-8 text, --unicode      %8.3f s  (%lld bytes)\n", Median(unicodeText),
                static_cast<long long>(unicodeTarget.tellg()));
    std::printf(
        "  .docx                      %8.3f s  (document.xml %zu bytes, file %zu bytes;\n"
        "                                         its steps: source and mode %.3f s, parts %.3f s, zip %.3f s)\n",
        Median(docx), docxRun.bodyBytes, docxRun.fileBytes, docxRun.modeSeconds, docxRun.partsSeconds,
        docxRun.zipSeconds);
    std::printf("  .odt                       %8.3f s  (content.xml %zu bytes, file %zu bytes)\n", Median(odt),
                odtRun.bodyBytes, odtRun.fileBytes);
    std::printf("  .docx / UTF-8 text --unicode: %.2f (goal: 2 or less)\n", Median(docx) / Median(unicodeText));
    std::printf("  .odt / UTF-8 text --unicode:  %.2f\n", Median(odt) / Median(unicodeText));
    std::printf("  .docx / UTF-8 text:           %.2f\n", Median(docx) / Median(text));
    for (const char* suffix : {"", ".txt", ".unicode.txt", ".docx", ".odt"}) std::remove((source + suffix).c_str());
    return 0;
}
