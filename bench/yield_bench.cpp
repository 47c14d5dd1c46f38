// qandor-yield-bench: how much of a damaged document's text each mode gets back.
//
// For generated documents of several sizes and seeds, each damaged in each of the ways
// below, it runs format, charset and rescue mode on the damaged copy and compares the
// text units of each target with those of the intact document's format-mode target:
// text units are Menksoft units (U+E234-U+E34F) and ASCII letters and digits, with the
// modes' own section banners and headings left out. With m the length of the longest
// common subsequence of the two unit sequences, recall = m / units of the intact text
// and precision = m / units of the damaged copy's target (1 when it has none).
//
// It prints one table row per kind of damage and mode: medians and worst cases, and
// how many documents miss a goal: rescue recall below 0.98 x the better of the other
// two modes' recall on the same document. Intact documents must give rescue mode
// exactly format mode's units; each that does not is reported. Then it times format
// and rescue mode over one 64 MiB document (intact and cut short), taken in turns.
//
//   qandor-yield-bench [--seeds N] [--sizes A,B,...] [--time-size BYTES] [--runs N]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qandor/document.h"
#include "rescue/rescue_mode.h"
#include "sample_document.h"

using namespace qandor;

namespace {

using namespace qandor::samples;

enum class Mode { Format, CharRange, Rescue };
constexpr const char* kBenchModeNames[] = {"format", "charset", "rescue"};
constexpr ExtractionMode kModes[] = {ExtractionMode::Format, ExtractionMode::CharRange, ExtractionMode::Rescue};

std::u16string Run(Mode mode, const std::vector<std::uint8_t>& bytes) {
    return std::u16string(RescueDocument(bytes, kModes[static_cast<int>(mode)]).units);
}

bool IsTextUnit(char16_t unit) {
    return (unit >= 0xE234 && unit <= 0xE34F) || (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z');
}

// The text units of a target, the section banners and headings that the modes write
// left out.
std::u16string TextUnits(std::u16string_view target) {
    static const std::u16string kHeadings[] = {std::u16string(kSectionBanner) + std::u16string(kTextBoxHeading),
                                               std::u16string(kSectionBanner) + std::u16string(kTableHeading),
                                               std::u16string(kSectionBanner) + std::u16string(kTextHeading),
                                               std::u16string(kSectionBanner) + std::u16string(kRecoveredHeading)};
    std::u16string units;
    for (std::size_t i = 0; i < target.size();) {
        bool heading = false;
        for (const std::u16string& h : kHeadings) {
            if (target.substr(i, h.size()) == h) {
                i += h.size();
                heading = true;
                break;
            }
        }
        if (heading) continue;
        if (IsTextUnit(target[i])) units.push_back(target[i]);
        ++i;
    }
    return units;
}

// Length of the longest common subsequence, bit-parallel (Allison-Dix, Hyyro): one
// pass over b with a bit vector as long as a.
std::size_t CommonSubsequence(std::u16string_view a, std::u16string_view b) {
    if (a.empty() || b.empty()) return 0;
    const std::size_t words = (a.size() + 63) / 64;
    std::map<char16_t, std::vector<std::uint64_t>> matches;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::vector<std::uint64_t>& m = matches[a[i]];
        if (m.empty()) m.assign(words, 0);
        m[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    std::vector<std::uint64_t> v(words, ~std::uint64_t{0});
    for (char16_t unit : b) {
        const auto found = matches.find(unit);
        if (found == matches.end()) continue;
        const std::vector<std::uint64_t>& m = found->second;
        std::uint64_t carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t u = v[w] & m[w];
            const std::uint64_t sum = v[w] + u + carry;
            carry = (sum < v[w] || (carry && sum == v[w])) ? 1 : 0;
            v[w] = sum | (v[w] - u);
        }
    }
    std::size_t zeros = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = ~v[w];
        if (w + 1 == words && a.size() % 64 != 0) word &= (std::uint64_t{1} << (a.size() % 64)) - 1;
        zeros += static_cast<std::size_t>(std::popcount(word));
    }
    return zeros;
}

struct Damage {
    const char* name;
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&, std::uint64_t)> apply;
};

std::size_t SpanLength(std::size_t size) { return std::max<std::size_t>(64, size / 100); }

std::vector<std::uint8_t> CutPastHalf(const std::vector<std::uint8_t>& bytes, std::uint64_t seed) {
    const std::size_t half = bytes.size() / 2;
    return Truncated(bytes, half + (seed * 0x9E3779B97F4A7C15ull >> 11) % (bytes.size() - half));
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"truncated past half", CutPastHalf},
        {"0.1 % of bytes flipped", [](const auto& b, std::uint64_t s) { return WithFlippedBytes(b, 0.001, s); }},
        {"1 % of bytes flipped", [](const auto& b, std::uint64_t s) { return WithFlippedBytes(b, 0.01, s); }},
        {"8 spans zeroed",
         [](const auto& b, std::uint64_t s) {
             return WithZeroedSpans(b, ChooseSpans(b.size(), 8, SpanLength(b.size()), s));
         }},
        {"4 spans moved",
         [](const auto& b, std::uint64_t s) {
             return WithMovedSpans(b, ChooseSpans(b.size(), 4, SpanLength(b.size()), s), s);
         }},
        {"4 spans repeated",
         [](const auto& b, std::uint64_t s) {
             return WithRepeatedSpans(b, ChooseSpans(b.size(), 4, SpanLength(b.size()), s));
         }},
        {"8 junk stretches inserted",
         [](const auto& b, std::uint64_t s) { return WithInsertedJunk(b, 8, SpanLength(b.size()), s); }},
        {"truncated + 0.1 % flipped",
         [](const auto& b, std::uint64_t s) { return CutPastHalf(WithFlippedBytes(b, 0.001, s), s); }},
        {"zeroed + junk inserted",
         [](const auto& b, std::uint64_t s) {
             return WithInsertedJunk(WithZeroedSpans(b, ChooseSpans(b.size(), 4, SpanLength(b.size()), s)), 4,
                                     SpanLength(b.size()), s + 1);
         }},
    };
    return damages;
}

struct Score {
    double recall;
    double precision;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Worst(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

std::vector<std::size_t> ParseSizes(std::string_view text) {
    std::vector<std::size_t> sizes;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string piece(text.substr(0, comma));
        std::size_t scale = 1;
        if (!piece.empty() && (piece.back() == 'K' || piece.back() == 'k')) scale = 1024, piece.pop_back();
        if (!piece.empty() && (piece.back() == 'M' || piece.back() == 'm')) scale = 1 << 20, piece.pop_back();
        sizes.push_back(std::stoul(piece) * scale);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return sizes;
}

// The time of the engine's call over the document's bytes: its buffers, the mode and
// the sections.
struct Timing {
    double wall;  // seconds on the steady clock
    double cpu;   // seconds of the process's processor time (std::clock)
};

Timing Seconds(Mode mode, const std::vector<std::uint8_t>& input, std::u16string&) {
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const RescuedDocument document = RescueDocument(input, kModes[static_cast<int>(mode)]);
    const auto stop = std::chrono::steady_clock::now();
    const std::clock_t cpuStop = std::clock();
    if (document.units.empty()) std::printf("(empty target)\n");
    return {std::chrono::duration<double>(stop - start).count(),
            static_cast<double>(cpuStop - cpuStart) / CLOCKS_PER_SEC};
}

void Time(std::size_t size, int runs) {
    const SampleDocument document = MakeSampleDocument(64, size);
    const std::vector<std::uint8_t> cut = CutPastHalf(document.bytes, 64);
    std::printf("\nTime of the mode's call over one document of %zu bytes (medians of %d runs taken in turns):\n\n",
                document.bytes.size(), runs);
    std::printf(
        "| document | format mode | rescue mode | rescue / format | processor time: format | rescue | rescue / format "
        "|\n"
        "|---|---|---|---|---|---|---|\n");
    for (const auto& [name, bytes] :
         {std::pair<const char*, const std::vector<std::uint8_t>&>{"intact", document.bytes},
          std::pair<const char*, const std::vector<std::uint8_t>&>{"truncated past half", cut}}) {
        const std::vector<std::uint8_t>& input = bytes;
        std::u16string output;
        std::vector<double> format;
        std::vector<double> rescue;
        std::vector<double> formatCpu;
        std::vector<double> rescueCpu;
        for (int r = 0; r < runs; ++r) {
            const Timing f = Seconds(Mode::Format, input, output);
            const Timing q = Seconds(Mode::Rescue, input, output);
            format.push_back(f.wall);
            rescue.push_back(q.wall);
            formatCpu.push_back(f.cpu);
            rescueCpu.push_back(q.cpu);
        }
        std::printf("| %s | %.3f s | %.3f s | %.2f | %.3f s | %.3f s | %.2f |\n", name, Median(format), Median(rescue),
                    Median(rescue) / Median(format), Median(formatCpu), Median(rescueCpu),
                    Median(rescueCpu) / Median(formatCpu));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seeds = 12;
    std::vector<std::size_t> sizes = {8 * 1024, 32 * 1024, 64 * 1024};
    std::size_t timeSize = 64 << 20;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--seeds")
            seeds = std::stoull(argv[i + 1]);
        else if (option == "--sizes")
            sizes = ParseSizes(argv[i + 1]);
        else if (option == "--time-size")
            timeSize = ParseSizes(argv[i + 1]).at(0);
        else if (option == "--runs")
            runs = std::stoi(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: qandor-yield-bench [--seeds N] [--sizes A,B,...] [--time-size BYTES] [--runs N]\n");
            return 2;
        }
    }

    int intactMismatches = 0;
    std::size_t intactDocuments = 0;
    std::printf("Yield over %zu sizes x %llu seeds per kind of damage (recall / precision of text units):\n\n",
                sizes.size(), static_cast<unsigned long long>(seeds));
    std::printf(
        "| damage | mode | recall median | recall worst | precision median | precision worst |"
        " rescue recall < 0.98 x best other |\n|---|---|---|---|---|---|---|\n");
    std::vector<Score> all[std::size(kBenchModeNames)];
    for (const Damage& damage : Damages()) {
        std::vector<double> recall[3];
        std::vector<double> precision[3];
        int shortfalls = 0;
        for (const std::size_t size : sizes) {
            for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
                const SampleDocument document = MakeSampleDocument(seed, size);
                if (&damage == &Damages().front()) {
                    ++intactDocuments;
                    if (Run(Mode::Rescue, document.bytes) != Run(Mode::Format, document.bytes)) {
                        ++intactMismatches;
                        std::printf("intact document, size %zu seed %llu: rescue differs from format\n", size,
                                    static_cast<unsigned long long>(seed));
                    }
                }
                const std::u16string reference = TextUnits(document.ExpectedFormatOutput());
                const std::vector<std::uint8_t> damaged = damage.apply(document.bytes, seed * 7919 + size);
                double recalls[3];
                for (int m = 0; m < 3; ++m) {
                    const std::u16string units = TextUnits(Run(static_cast<Mode>(m), damaged));
                    const double common = static_cast<double>(CommonSubsequence(reference, units));
                    recalls[m] = common / static_cast<double>(reference.size());
                    recall[m].push_back(recalls[m]);
                    precision[m].push_back(units.empty() ? 1.0 : common / static_cast<double>(units.size()));
                }
                if (recalls[2] < 0.98 * std::max(recalls[0], recalls[1])) ++shortfalls;
            }
        }
        for (int m = 0; m < 3; ++m) {
            std::printf("| %s | %s | %.3f | %.3f | %.3f | %.3f | %s |\n", damage.name, kBenchModeNames[m],
                        Median(recall[m]), Worst(recall[m]), Median(precision[m]), Worst(precision[m]),
                        m == 2 ? std::to_string(shortfalls).c_str() : "");
            for (std::size_t i = 0; i < recall[m].size(); ++i) all[m].push_back({recall[m][i], precision[m][i]});
        }
    }
    for (int m = 0; m < 3; ++m) {
        std::vector<double> r;
        std::vector<double> p;
        for (const Score& s : all[m]) r.push_back(s.recall), p.push_back(s.precision);
        std::printf("| all kinds | %s | %.3f | %.3f | %.3f | %.3f | |\n", kBenchModeNames[m], Median(r), Worst(r),
                    Median(p), Worst(p));
    }
    std::printf("\nIntact documents: %zu, rescue mode equal to format mode on %zu.\n", intactDocuments,
                intactDocuments - static_cast<std::size_t>(intactMismatches));
    if (timeSize > 0) Time(timeSize, runs);
    return intactMismatches == 0 ? 0 : 1;
}
