// qandor-stop-latency: how soon rescue mode honours a stop, through the engine's one call
// as the front ends make it. For each of the benchmark's sources (64 MiB unless --size
// says otherwise) it times a whole rescue run, then runs it
// again and again while another thread asks for a stop at moments spread over the run
// (and more within its first part, format mode's), and prints the worst and the median
// delay from the request to the return.
//
//   qandor-stop-latency [--size BYTES] [--moments N] [--only FILE]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "qandor/document.h"
#include "qandor/stop_token.h"

using namespace qandor;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    std::vector<std::uint8_t> bytes;

    // One rescue run; returns when it ended.
    Clock::time_point Go(const std::atomic<int>& flag) {
        const ExtractedDocument document = ExtractDocument(bytes, ExtractionMode::Rescue, StopToken(flag));
        const Clock::time_point ended = Clock::now();
        if (flag.load() == 0 && document.stopped) std::abort();  // stopped unasked
        return ended;
    }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = std::size_t{64} << 20;
    int moments = 12;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) size = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--moments") == 0) moments = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    std::printf("Stop latency of rescue mode, %zu-byte sources: delay from the request to the return (ms)\n\n", size);
    std::printf("%-24s %9s %8s %9s %9s\n", "file", "run (ms)", "stops", "median", "worst");
    for (bench::BenchFile& file : bench::MakeBenchFiles(size)) {
        if (file.name == "menksoft-utf16.txt" || (!only.empty() && file.name != only)) continue;
        Run run;
        run.bytes = std::move(file.bytes);
        std::atomic<int> never{0};
        const Clock::time_point start = Clock::now();
        const Clock::duration whole = run.Go(never) - start;
        std::vector<double> delays;
        // Moments spread over the run, and as many again within its first fifth.
        for (int k = 0; k < 2 * moments; ++k) {
            const double fraction = k < moments ? (k + 0.5) / moments : (k - moments + 0.5) / moments / 5;
            const auto at = std::chrono::duration_cast<Clock::duration>(whole * fraction);
            std::atomic<int> flag{0};
            Clock::time_point asked{};
            std::thread stopper([&] {
                std::this_thread::sleep_until(Clock::now() + at);
                asked = Clock::now();
                flag.store(2, std::memory_order_relaxed);
            });
            const Clock::time_point ended = run.Go(flag);
            stopper.join();
            if (ended > asked) delays.push_back(Ms(ended - asked));
        }
        std::sort(delays.begin(), delays.end());
        const double median = delays.empty() ? 0 : delays[delays.size() / 2];
        const double worst = delays.empty() ? 0 : delays.back();
        std::printf("%-24s %9.1f %8zu %9.2f %9.2f\n", file.name.c_str(), Ms(whole), delays.size(), median, worst);
    }
    return 0;
}
