// qandor-engine-bench: throughput of the engine on the benchmark's three sources, in
// memory: each mode through the engine's one call (ExtractDocument, as every front end
// calls it), each locator and decoder on its own, beside memcpy and memmem on the same
// buffers and the plain reference modes. After Google Benchmark's own table it prints
// the ratios that the goals are about. Every mode and locator is first checked against
// its reference on each buffer.
//
//   qandor-engine-bench [--size=BYTES] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "buffers/zeroed_buffer.h"
#include "format/format_mode.h"
#include "qandor/document.h"
#include "reference/reference.h"

using namespace qandor;

namespace {

// Gives the format reference the three-parameter signature that CallInfo::reference points to; the
// arguments go through unchanged.
std::int32_t PlainFormatMode(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
    return reference::ExtractFormat(input, state, output);
}

// A source as the job holds it: the bytes with their slack, and the output buffer.
struct Buffers {
    std::string name;
    // Length of the file without its slack. The input span is longer by kInputSlack, so code that
    // is handed the whole span takes the end of the data from here. The count is a 32-bit signed
    // number, so a source has to stay under 2 GiB.
    std::int32_t dataLength = 0;
    ZeroedBuffer<std::uint8_t> input;
    ZeroedBuffer<char16_t> output;

    // The file's own bytes with the slack cut off, as ExtractDocument takes them; the references
    // and locators take the whole span and learn the length from ScanState.
    std::span<const std::uint8_t> bytes() const { return input.span().first(static_cast<std::size_t>(dataLength)); }
};

// The modes timed through the one call, and the plain reference each is held to.
struct CallInfo {
    const char* name;
    ExtractionMode mode;
    // Null together with `reference` for a mode without a plain counterpart; CheckAgainstReference
    // and RegisterFor then skip the comparison and the reference's benchmark.
    const char* referenceName;
    std::int32_t (*reference)(std::span<const std::uint8_t>, ScanState&, std::span<char16_t>);
};

// A name here, joined with "/" and the file name, becomes the benchmark's name. PrintRatios looks
// up "ExtractDocument:charset" by that spelling, so a change here has to be made there too.
const CallInfo kCalls[] = {
    {"ExtractDocument:charset", ExtractionMode::CharRange, "reference::ExtractCharRange", reference::ExtractCharRange},
    {"ExtractDocument:format", ExtractionMode::Format, "reference::ExtractFormat", PlainFormatMode},
    {"ExtractDocument:rescue", ExtractionMode::Rescue, nullptr, nullptr},
};

// Ties a locator to its decoder and to the markers that bound its region. Both markers must be
// exactly 8 bytes long, because MemmemSearch passes 8 as their length and SearchedBytes adds 8 for
// the end marker.
struct LocatorInfo {
    const char* name;
    FormatRegion region;
    const char* decoderName;
    const char* startMarker;
    const char* endMarker;
};

const LocatorInfo kLocators[] = {
    {"LocateTextBoxRegion", FormatRegion::TextBox, "DecodeTextBoxRegion", "CFrameTe", "WPS2002\xAE"},
    {"LocateTableRegion", FormatRegion::Table, "DecodeTableRegion", "CTableEl", "[WPSText"},
    {"LocateTextRegion", FormatRegion::Text, "DecodeTextRegion", "[WPSText", "PageInfo"},
};

// Runs one locator from a fresh state and returns where it ended up. The default reading is the
// one being timed; StepByStep serves as the reference in CheckAgainstReference.
ScanState Located(const Buffers& b, const LocatorInfo& locator, Reading reading = Reading::Bulk) {
    ScanState state;
    state.dataLength = b.dataLength;
    LocateRegion(locator.region, BoundedInput(b.input.span(), nullptr, reading), state);
    return state;
}

// Bytes that a locator's two searches go through: up to the end marker, or all.
std::int64_t SearchedBytes(const ScanState& state) {
    // A regionEnd below dataLength means the end marker was found there, and its 8 bytes count as
    // searched. In a file of 5000 bytes, a regionEnd of 1000 gives 1008, while a regionEnd of 5000
    // gives 5000.
    return state.regionEnd < state.dataLength ? state.regionEnd + 8 : state.dataLength;
}

// The same two searches with memmem: the start marker, then the end marker from there.
std::int64_t MemmemSearch(const Buffers& b, const LocatorInfo& locator) {
    const auto* bytes = b.input.span().data();
    const auto* start =
        static_cast<const std::uint8_t*>(memmem(bytes, static_cast<std::size_t>(b.dataLength), locator.startMarker, 8));
    // Without a start marker the first search has already gone through the whole file, and there
    // is nowhere to start the second.
    if (start == nullptr) return b.dataLength;
    const auto* end = static_cast<const std::uint8_t*>(
        memmem(start, static_cast<std::size_t>(bytes + b.dataLength - start), locator.endMarker, 8));
    // The result just gives the benchmark a value to hold on to, so that the searches are not
    // optimized away; the throughput is reckoned from SearchedBytes instead.
    return end == nullptr ? b.dataLength : end - bytes;
}

// Ends the program at the first mismatch. main checks each buffer before any benchmark runs, so no
// figures are printed for an engine that disagrees with its reference.
void CheckSame(bool same, const std::string& what) {
    if (!same) {
        std::fprintf(stderr, "qandor-engine-bench: %s differs from its reference\n", what.c_str());
        std::exit(1);
    }
}

// The one call and each locator give what their references give, on this buffer.
void CheckAgainstReference(Buffers& b) {
    for (const CallInfo& call : kCalls) {
        if (call.reference == nullptr) continue;
        ScanState state;
        state.dataLength = b.dataLength;
        const std::int32_t count = call.reference(b.input.span(), state, b.output.span());
        // A view into the shared output buffer, valid until the next reference overwrites it,
        // hence the comparison right away.
        const std::u16string_view expected(b.output.span().data(), static_cast<std::size_t>(count));
        CheckSame(ExtractDocument(b.bytes(), call.mode).units == expected, std::string(call.name) + " on " + b.name);
    }
    for (const LocatorInfo& locator : kLocators) {
        // The same locator read two ways; position, regionEnd and cursor must all agree, since
        // decoding starts from this state.
        const ScanState fast = Located(b, locator), slow = Located(b, locator, Reading::StepByStep);
        CheckSame(fast.position == slow.position && fast.regionEnd == slow.regionEnd && fast.cursor == slow.cursor,
                  std::string(locator.name) + " on " + b.name);
    }
}

// `bytes` is what one iteration handles; the library divides the total by the time to get
// bytes_per_second, which RatioReporter collects. The product needs 64 bits: 100 iterations over
// 64 MiB already make 6,710,886,400 bytes.
void SetBytes(benchmark::State& state, std::int64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// Registers the benchmarks of one source without running them. The lambdas keep a pointer to `b`
// and run later, inside RunSpecifiedBenchmarks, so the Buffers must stay alive at the same address
// until then.
void RegisterFor(Buffers& b) {
    Buffers* buffers = &b;
    const std::string& file = b.name;
    benchmark::RegisterBenchmark(("memcpy/" + file).c_str(), [buffers](benchmark::State& state) {
        for (auto _ : state) {
            std::memcpy(buffers->output.span().data(), buffers->input.span().data(),
                        static_cast<std::size_t>(buffers->dataLength));
            // Makes the compiler treat the copied bytes as read, so that it cannot drop the
            // memcpy.
            benchmark::ClobberMemory();
        }
        SetBytes(state, buffers->dataLength);
    });
    for (const CallInfo& call : kCalls) {
        const ExtractionMode mode = call.mode;
        benchmark::RegisterBenchmark((std::string(call.name) + "/" + file).c_str(),
                                     [buffers, mode](benchmark::State& state) {
                                         for (auto _ : state) {
                                             // The document is made and destroyed within each
                                             // iteration, so the time includes allocating and
                                             // freeing its result, whereas the references write
                                             // into a buffer that already exists.
                                             const ExtractedDocument document = ExtractDocument(buffers->bytes(), mode);
                                             benchmark::DoNotOptimize(document.units.data());
                                         }
                                         SetBytes(state, buffers->dataLength);
                                     });
        if (call.reference == nullptr) continue;
        const auto reference = call.reference;
        benchmark::RegisterBenchmark(
            (std::string(call.referenceName) + "/" + file).c_str(), [buffers, reference](benchmark::State& state) {
                for (auto _ : state) {
                    ScanState scan;
                    scan.dataLength = buffers->dataLength;
                    benchmark::DoNotOptimize(reference(buffers->input.span(), scan, buffers->output.span()));
                    benchmark::ClobberMemory();
                }
                SetBytes(state, buffers->dataLength);
            });
    }

    for (const LocatorInfo& locator : kLocators) {
        const LocatorInfo* info = &locator;
        // Located once here, outside the timing. The locator and its memmem counterpart both
        // report this same byte count, so the ratio of their throughputs is purely a ratio of
        // their times.
        const std::int64_t searched = SearchedBytes(Located(b, locator));
        benchmark::RegisterBenchmark((std::string(locator.name) + "/" + file).c_str(),
                                     [buffers, info, searched](benchmark::State& state) {
                                         const BoundedInput input(buffers->input.span());
                                         for (auto _ : state) {
                                             ScanState scan;
                                             scan.dataLength = buffers->dataLength;
                                             LocateRegion(info->region, input, scan);
                                             benchmark::DoNotOptimize(scan);
                                         }
                                         SetBytes(state, searched);
                                     });
        benchmark::RegisterBenchmark((std::string("memmem:") + locator.name + "/" + file).c_str(),
                                     [buffers, info, searched](benchmark::State& state) {
                                         for (auto _ : state) benchmark::DoNotOptimize(MemmemSearch(*buffers, *info));
                                         SetBytes(state, searched);
                                     });
        const ScanState located = Located(b, locator);
        // Without an end marker there is no bounded region to decode, so this file gets no
        // benchmark for the decoder.
        if (located.regionEnd >= located.dataLength) continue;
        benchmark::RegisterBenchmark((std::string(locator.decoderName) + "/" + file).c_str(),
                                     [buffers, info, located](benchmark::State& state) {
                                         const BoundedInput input(buffers->input.span());
                                         for (auto _ : state) {
                                             // Decoding takes the state by reference, so each
                                             // iteration starts from a fresh copy, and with a new
                                             // writer at the front of the output; otherwise later
                                             // rounds could go on from where the first one
                                             // stopped.
                                             ScanState scan = located;
                                             UnitWriter region(buffers->output.span());
                                             benchmark::DoNotOptimize(DecodeRegion(info->region, input, scan, region));
                                             benchmark::DoNotOptimize(region.count());
                                             benchmark::ClobberMemory();
                                         }
                                         SetBytes(state, located.regionEnd - located.position);
                                     });
    }
}

// Keeps the median (or the only) throughput of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour goes to a terminal; a pipe or a file gets the plain table without escape codes.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Mean, deviation and other aggregates share the benchmark's name with the median and
            // would overwrite it in the map. Plain runs pass, which covers a single repetition.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto rate = run.counters.find("bytes_per_second");
            // function_name is the name as registered, such as "memcpy/random.bin", without
            // suffixes for repetitions or aggregates, so PrintRatios can build the same key.
            if (rate != run.counters.end()) throughput[run.run_name.function_name] = rate->second;
        }
    }
    std::map<std::string, double> throughput;
};

void PrintRatios(const RatioReporter& reporter, const std::vector<std::string>& files) {
    const auto rate = [&reporter](const std::string& name) {
        const auto found = reporter.throughput.find(name);
        return found == reporter.throughput.end() ? 0.0 : found->second;
    };
    std::printf("\nThroughput ratios (medians; same buffers)\n\n");
    std::printf("%-19s %-22s %-28s %7s %7s %7s %6s\n", "file", "routine", "against", "GB/s", "GB/s", "ratio", "goal");
    int met = 0, total = 0;
    const auto line = [&](const std::string& file, const std::string& routine, const std::string& base, double goal) {
        const double r = rate(routine + "/" + file), b = rate(base + "/" + file);
        // A rate of 0 stands for a benchmark that did not run, for instance one left out by a
        // filter flag; the pair is then neither printed nor counted towards the goals.
        if (r == 0 || b == 0) return;
        const double ratio = r / b;
        ++total;
        // Adds 1 when the goal is met: 3 GB/s against 20 GB/s is a ratio of 0.15, which meets a
        // goal of 0.1.
        met += ratio >= goal;
        std::printf("%-19s %-22s %-28s %7.2f %7.2f %7.2f %2s %.1f\n", file.c_str(), routine.c_str(), base.c_str(),
                    r / 1e9, b / 1e9, ratio, ratio >= goal ? ">=" : "<", goal);
    };
    for (const std::string& file : files) {
        line(file, "ExtractDocument:charset", "memcpy", 0.1);
        for (const LocatorInfo& locator : kLocators) {
            line(file, locator.name, std::string("memmem:") + locator.name, 0.5);
        }
    }
    std::printf("\nGoals met: %d of %d\n", met, total);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = std::size_t{64} << 20;
    std::vector<char*> arguments;
    bool repetitionsGiven = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0) {
            size = std::strtoull(argv[i] + 7, nullptr, 10);
            // Kept from the library's arguments, as --size is this program's own flag.
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
        arguments.push_back(argv[i]);
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    // Five repetitions, with just their aggregates shown, are the default; a repetition count on
    // the command line replaces both settings.
    if (!repetitionsGiven) {
        arguments.push_back(repetitions);
        arguments.push_back(aggregatesOnly);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    // Held by pointer so that growing the vector does not move the Buffers that the registered
    // lambdas point to.
    std::vector<std::unique_ptr<Buffers>> all;
    std::vector<std::string> names;
    for (bench::BenchFile& file : bench::MakeBenchFiles(size)) {
        if (file.rescueShape) continue;  // qandor-process-bench times those
        auto b = std::make_unique<Buffers>();
        b->name = file.name;
        b->dataLength = static_cast<std::int32_t>(file.bytes.size());
        b->input = ZeroedBuffer<std::uint8_t>(file.bytes.size() + kInputSlack);
        std::memcpy(b->input.span().data(), file.bytes.data(), file.bytes.size());
        // Two output units for each input byte; the memcpy benchmark and the references write here
        // as well as the decoders.
        b->output = ZeroedBuffer<char16_t>(2 * file.bytes.size());
        CheckAgainstReference(*b);
        RegisterFor(*b);
        names.push_back(file.name);
        all.push_back(std::move(b));
    }

    RatioReporter reporter;
    // Runs everything registered above and fills reporter.throughput, so the ratios can be printed
    // only afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, names);
    benchmark::Shutdown();
    return 0;
}
