// qandor-document-bench: writing the benchmark's structured document (format mode) as a
// .docx and an .odt beside writing it as UTF-8 text, whole runs from the source file to
// the target file, taken in turns; prints the medians and their ratios. The text runs
// are the job's (qandor-extract --encoding=utf-8, with and without --unicode); the
// document runs read the source, run format mode, make the parts and pack them with
// libzip, as `--to=docx` will.
//
//   qandor-document-bench [--size BYTES] [--runs N] [--folder DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_files.h"
#include "format/format_mode.h"
#include "qandor/job.h"
#include "job/zeroed_buffer.h"
#include "qandor/document_parts.h"
#include "stand_in_sections.h"
#include "zip_package.h"

using namespace qandor;

namespace {

using Clock = std::chrono::steady_clock;

std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

double TextRun(const std::string& source, const std::string& target, bool unicode) {
    const auto start = Clock::now();
    JobOptions options;
    options.mode = ExtractionMode::Format;
    options.encoding = TargetEncoding::Utf8;
    options.convertToUnicode = unicode;
    JobReport report;
    if (RunExtraction({Wide(source), Wide(target)}, options, report).kind != OutcomeKind::Result) {
        std::fprintf(stderr, "the text run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct DocumentRun {
    double seconds = 0;
    double partsSeconds = 0;  // making the parts
    double zipSeconds = 0;    // packing them
    double modeSeconds = 0;   // reading the source and running format mode
    std::size_t bodyBytes = 0;
    std::size_t fileBytes = 0;
};

DocumentRun WriteDocument(const std::string& source, const std::string& target, TargetKind kind) {
    const auto start = Clock::now();
    std::ifstream in{source, std::ios::binary | std::ios::ate};
    const auto length = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    ZeroedBuffer<std::uint8_t> input(length + kInputSlack);
    in.read(reinterpret_cast<char*>(input.span().data()), static_cast<std::streamsize>(length));
    ZeroedBuffer<char16_t> output(2 * length);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(length);
    FormatTrace trace;
    const std::int32_t count = ExtractFormatTraced(input.span(), state, output.span(), trace);
    const std::u16string_view units(output.span().data(), static_cast<std::size_t>(count));
    const std::vector<Section> sections = testing::SectionsFromTrace(units, trace);

    DocumentRun run;
    run.modeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::optional<std::string> zip;
    {
        const auto partsStart = Clock::now();
        const DocumentParts parts = MakeDocument(kind, units, sections, {u"structured.wps", "Qandor", "bench"});
        const auto zipStart = Clock::now();
        run.partsSeconds = std::chrono::duration<double>(zipStart - partsStart).count();
        for (const DocumentPart& part : parts.parts) run.bodyBytes = std::max(run.bodyBytes, part.bytes.size());
        std::string error;
        zip = PackZip(parts.parts, error);
        run.zipSeconds = std::chrono::duration<double>(Clock::now() - zipStart).count();
        if (!zip) {
            std::fprintf(stderr, "zip: %s\n", error.c_str());
            std::exit(1);
        }
    }
    std::ofstream out{target, std::ios::binary | std::ios::trunc};
    out.write(zip->data(), static_cast<std::streamsize>(zip->size()));
    out.close();
    run.fileBytes = zip->size();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = 64 << 20;
    int runs = 5;
    std::string folder = "/dev/shm";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--size")
            size = std::stoull(argv[i + 1]);
        else if (flag == "--runs")
            runs = std::stoi(argv[i + 1]);
        else if (flag == "--folder")
            folder = argv[i + 1];
    }
    const std::string source = folder + "/qandor-document-bench.wps";
    {
        const std::vector<bench::BenchFile> files = bench::MakeBenchFiles(size);
        std::ofstream out{source, std::ios::binary | std::ios::trunc};
        out.write(reinterpret_cast<const char*>(files[0].bytes.data()),
                  static_cast<std::streamsize>(files[0].bytes.size()));
    }
    std::vector<double> text, unicodeText, docx, odt;
    DocumentRun docxRun, odtRun;
    for (int run = 0; run < runs; ++run) {
        text.push_back(TextRun(source, source + ".txt", false));
        unicodeText.push_back(TextRun(source, source + ".unicode.txt", true));
        docxRun = WriteDocument(source, source + ".docx", TargetKind::Docx);
        docx.push_back(docxRun.seconds);
        odtRun = WriteDocument(source, source + ".odt", TargetKind::Odt);
        odt.push_back(odtRun.seconds);
    }
    std::ifstream unicodeTarget{source + ".unicode.txt", std::ios::binary | std::ios::ate};
    std::printf("Writing the structured document (%zu bytes, format mode), medians of %d runs in turns:\n", size, runs);
    std::printf("  UTF-8 text                 %8.3f s\n", Median(text));
    std::printf("  UTF-8 text, --unicode      %8.3f s  (%lld bytes)\n", Median(unicodeText),
                static_cast<long long>(unicodeTarget.tellg()));
    std::printf(
        "  .docx                      %8.3f s  (document.xml %zu bytes, file %zu bytes;\n"
        "                                         last run: source and mode %.3f s, parts %.3f s, zip %.3f s)\n",
        Median(docx), docxRun.bodyBytes, docxRun.fileBytes, docxRun.modeSeconds, docxRun.partsSeconds,
        docxRun.zipSeconds);
    std::printf("  .odt                       %8.3f s  (content.xml %zu bytes, file %zu bytes)\n", Median(odt),
                odtRun.bodyBytes, odtRun.fileBytes);
    std::printf("  .docx / UTF-8 text --unicode: %.2f (goal: 3 or less)\n", Median(docx) / Median(unicodeText));
    std::printf("  .docx / UTF-8 text:           %.2f\n", Median(docx) / Median(text));
    for (const char* suffix : {"", ".txt", ".unicode.txt", ".docx", ".odt"}) std::remove((source + suffix).c_str());
    return 0;
}
