// qandor-yield-bench: how much of a damaged document's text each mode gets back.
//
// For generated documents of several sizes and seeds, each damaged in each of the ways
// below (or put into one file with others: appended, zipped, on a disk image), it runs
// format, charset and rescue mode on the file and compares the text units of each
// target with those of the intact documents' format-mode targets: text units are
// Menksoft units (U+E234-U+E34F) and ASCII letters and digits, with the modes' own
// section banners and headings left out. For each document in the file, m_d is the
// length of the longest common subsequence of its units and the target's; recall =
// sum m_d / units of the intact documents, precision = sum m_d / units of the target
// (at most 1; 1 when it has none).
//
// Each kind is measured against its limit: the recall of an output that holds exactly
// the text cells whose four bytes still stand, unchanged and in a row, anywhere in the
// file (in the order they stand there), known from where the damage put each byte of
// the documents. A mode's recall / limit is taken per file (1 where the limit is 0).
//
// It prints one table row per kind and mode: medians and worst cases, and how many
// files miss a goal: rescue recall below 0.98 x the better of the other two modes'
// recall on the same file. For the line-end conversions, which can be undone exactly,
// it counts the files on which rescue mode's target is the intact document's
// format-mode target. Intact documents must give rescue mode exactly format mode's
// units; each that does not is reported. Then it times format and rescue mode over one
// 64 MiB document (intact and cut short), taken in turns.
//
//   qandor-yield-bench [--seeds N] [--sizes A,B,...] [--time-size BYTES] [--runs N]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
    return std::u16string(ExtractDocument(bytes, kModes[static_cast<int>(mode)]).units);
}

bool IsTextUnit(char16_t unit) {
    return (unit >= 0xE234 && unit <= 0xE34F) || (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z');
}

// The text units of a target, the section banners and headings that the modes write
// left out: a banner and, behind it, a heading "Menk WPS2002 ...:" (any the engine
// writes, for a region, recovered text or a document of several).
std::u16string TextUnits(std::u16string_view target) {
    constexpr std::u16string_view kHeadingStart = u"Menk WPS2002";
    constexpr std::u16string_view kHeadingEnd = u":\n ";
    constexpr std::size_t kLongestHeading = 120;
    std::u16string units;
    for (std::size_t i = 0; i < target.size();) {
        if (target.substr(i, kSectionBanner.size()) == kSectionBanner) {
            i += kSectionBanner.size();
            if (target.substr(i, kHeadingStart.size()) == kHeadingStart) {
                const std::size_t end = target.substr(i, kLongestHeading).find(kHeadingEnd);
                if (end != std::u16string_view::npos) i += end + kHeadingEnd.size();
            }
            continue;
        }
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

// One document of a file: the text units of its intact format-mode target and where
// their cells stand in the documents laid one after the other.
struct Original {
    std::u16string units;
    std::vector<std::uint32_t> cellOffsets;  // one per unit
    std::u16string intactTarget;             // format mode's whole target of the intact document
};

// A damaged file and the documents whose text it should give.
struct Case {
    TrackedBytes file;
    std::vector<Original> originals;
};

// The documents of a case: `count` of the size, the first of `seed`, each tracked from
// where it starts in the documents one after the other.
struct Documents {
    std::vector<TrackedBytes> files;
    std::vector<Original> originals;
};

Documents MakeDocuments(std::uint64_t seed, std::size_t size, std::size_t count) {
    Documents documents;
    std::uint32_t base = 0;
    for (std::size_t d = 0; d < count; ++d) {
        const std::uint64_t documentSeed = seed + 1000 * d;
        std::vector<TextCell> cells;
        const SampleDocument document = BuildDocument(GenerateContent(documentSeed, size), documentSeed, cells);
        Original original;
        for (const TextCell& cell : cells) {
            if (!IsTextUnit(cell.unit)) continue;
            original.units.push_back(cell.unit);
            original.cellOffsets.push_back(base + cell.offset);
        }
        if (original.units != TextUnits(document.ExpectedFormatOutput())) {
            std::fprintf(stderr, "the cells of document %llu do not give its text\n",
                         static_cast<unsigned long long>(documentSeed));
            std::exit(3);
        }
        documents.files.push_back(Track(document.bytes, base));
        original.intactTarget = document.ExpectedFormatOutput();
        documents.originals.push_back(std::move(original));
        base += static_cast<std::uint32_t>(document.bytes.size());
    }
    return documents;
}

struct Damage {
    const char* name;
    std::function<Case(std::uint64_t documentSeed, std::size_t size, std::uint64_t damageSeed)> make;
    // A change that can be undone exactly (line ends): how often rescue mode's target is
    // the intact document's format-mode target is reported.
    bool undoable = false;
};

using OneDamage = std::function<TrackedBytes(TrackedBytes, std::uint64_t)>;

// A damage of one document.
Damage Single(const char* name, OneDamage damage) {
    return {name, [damage](std::uint64_t documentSeed, std::size_t size, std::uint64_t damageSeed) {
                Documents documents = MakeDocuments(documentSeed, size, 1);
                return Case{damage(std::move(documents.files.front()), damageSeed), std::move(documents.originals)};
            }};
}

Damage Undoable(Damage damage) {
    damage.undoable = true;
    return damage;
}

using Joining = std::function<TrackedBytes(std::span<const TrackedBytes>, std::uint64_t)>;

// Several documents in one file: `count` of them, or 2 or 3 from the seed when 0.
Damage Several(const char* name, std::size_t count, Joining join) {
    return {name, [count, join](std::uint64_t documentSeed, std::size_t size, std::uint64_t damageSeed) {
                Documents documents = MakeDocuments(documentSeed, size, count != 0 ? count : 2 + documentSeed % 2);
                return Case{join(documents.files, damageSeed), std::move(documents.originals)};
            }};
}

std::size_t SpanLength(std::size_t size) { return std::max<std::size_t>(64, size / 100); }

TrackedBytes CutPastHalf(TrackedBytes bytes, std::uint64_t seed) {
    const std::size_t half = bytes.bytes.size() / 2;
    const std::size_t length = half + (seed * 0x9E3779B97F4A7C15ull >> 11) % (bytes.bytes.size() - half);
    return Truncated(std::move(bytes), length);
}

// Cut at a cluster boundary past half, as a file whose chain breaks there.
TrackedBytes CutAtClusterPastHalf(TrackedBytes bytes, std::uint64_t seed) {
    const std::size_t clusters = (bytes.bytes.size() + kClusterSize - 1) / kClusterSize;
    const std::size_t half = clusters / 2;
    const std::size_t kept = clusters - half == 0 ? clusters : half + seed % (clusters - half);
    return Truncated(std::move(bytes), std::max<std::size_t>(kept, 1) * kClusterSize);
}

std::size_t ChkdskFirstCluster(const TrackedBytes& bytes, std::uint64_t seed) {
    const std::size_t clusters = (bytes.bytes.size() + kClusterSize - 1) / kClusterSize;
    return 1 + seed % std::max<std::size_t>(1, clusters / 4);
}

// The units of an output that holds exactly the text cells whose four bytes stand
// unchanged and in a row somewhere in the file, each once, in the order they stand.
std::u16string LimitUnits(const Case& c) {
    std::vector<std::pair<std::uint32_t, char16_t>> standing;
    for (const Original& original : c.originals) {
        const std::vector<std::uint32_t> at = WhereCellsStand(c.file, original.cellOffsets);
        for (std::size_t i = 0; i < original.units.size(); ++i) {
            if (at[i] != kNoOrigin) standing.emplace_back(at[i], original.units[i]);
        }
    }
    std::sort(standing.begin(), standing.end());
    std::u16string units;
    for (const auto& [at, unit] : standing) units.push_back(unit);
    return units;
}

// A cluster of another document over one of the document's: the text of that cluster is
// text the file holds too, so the other document counts with the cells of it that stand.
Case CrossLinked(std::uint64_t documentSeed, std::size_t size, std::uint64_t damageSeed) {
    Documents documents = MakeDocuments(documentSeed, size, 2);
    Case c{WithCrossLinkedClusters(std::move(documents.files[0]), documents.files[1], 1, damageSeed),
           std::move(documents.originals)};
    Original& other = c.originals[1];
    const std::vector<std::uint32_t> at = WhereCellsStand(c.file, other.cellOffsets);
    Original standing;
    for (std::size_t i = 0; i < other.units.size(); ++i) {
        if (at[i] == kNoOrigin) continue;
        standing.units.push_back(other.units[i]);
        standing.cellOffsets.push_back(other.cellOffsets[i]);
    }
    other = std::move(standing);
    return c;
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        Single("truncated past half", CutPastHalf),
        Single("0.1 % of bytes flipped",
               [](TrackedBytes b, std::uint64_t s) { return WithFlippedBytes(std::move(b), 0.001, s); }),
        Single("1 % of bytes flipped",
               [](TrackedBytes b, std::uint64_t s) { return WithFlippedBytes(std::move(b), 0.01, s); }),
        Single("8 spans zeroed",
               [](TrackedBytes b, std::uint64_t s) {
                   const auto spans = ChooseSpans(b.bytes.size(), 8, SpanLength(b.bytes.size()), s);
                   return WithZeroedSpans(std::move(b), spans);
               }),
        Single("4 spans moved",
               [](TrackedBytes b, std::uint64_t s) {
                   const auto spans = ChooseSpans(b.bytes.size(), 4, SpanLength(b.bytes.size()), s);
                   return WithMovedSpans(std::move(b), spans, s);
               }),
        Single("4 spans repeated",
               [](TrackedBytes b, std::uint64_t s) {
                   const auto spans = ChooseSpans(b.bytes.size(), 4, SpanLength(b.bytes.size()), s);
                   return WithRepeatedSpans(std::move(b), spans);
               }),
        Single("8 junk stretches inserted",
               [](TrackedBytes b, std::uint64_t s) {
                   const std::size_t length = SpanLength(b.bytes.size());
                   return WithInsertedJunk(std::move(b), 8, length, s);
               }),
        Single(
            "truncated + 0.1 % flipped",
            [](TrackedBytes b, std::uint64_t s) { return CutPastHalf(WithFlippedBytes(std::move(b), 0.001, s), s); }),
        Single("zeroed + junk inserted",
               [](TrackedBytes b, std::uint64_t s) {
                   const std::size_t length = SpanLength(b.bytes.size());
                   const auto spans = ChooseSpans(b.bytes.size(), 4, length, s);
                   return WithInsertedJunk(WithZeroedSpans(std::move(b), spans), 4, length, s + 1);
               }),
        // A document as a file on a disk of 4 KiB clusters.
        Single("2 clusters lost", [](TrackedBytes b, std::uint64_t s) { return WithLostClusters(std::move(b), 2, s); }),
        {"a cluster cross-linked from another document", CrossLinked},
        Single("8 sectors filled (00, F6, E5)",
               [](TrackedBytes b, std::uint64_t s) { return WithFilledSectors(std::move(b), 8, std::nullopt, s); }),
        Single("chkdsk run without the header",
               [](TrackedBytes b, std::uint64_t s) {
                   const std::size_t first = ChkdskFirstCluster(b, s);
                   return ChkdskRun(std::move(b), first, s);
               }),
        Single("cut at a cluster + 1 % flipped",
               [](TrackedBytes b, std::uint64_t s) {
                   return WithFlippedBytes(CutAtClusterPastHalf(std::move(b), s), 0.01, s);
               }),
        // Moved between systems.
        Undoable(Single("every 0A as 0D 0A",
                        [](TrackedBytes b, std::uint64_t) {
                            return WithLineEndsConverted(std::move(b), LineEndConversion::LfToCrLf);
                        })),
        Undoable(Single("every lone 0D as 0D 0A",
                        [](TrackedBytes b, std::uint64_t) {
                            return WithLineEndsConverted(std::move(b), LineEndConversion::CrToCrLf);
                        })),
        Single("read as Windows-1252, saved as UTF-8",
               [](TrackedBytes b, std::uint64_t) { return ReEncoded(std::move(b), ReEncoding::Windows1252ToUtf8); }),
        Single("read as GBK, saved as UTF-8",
               [](TrackedBytes b, std::uint64_t) { return ReEncoded(std::move(b), ReEncoding::GbkToUtf8); }),
        Single("7-bit transfer", [](TrackedBytes b, std::uint64_t) { return SevenBit(std::move(b)); }),
        // Several documents in one file.
        Several("two documents appended", 2,
                [](std::span<const TrackedBytes> files, std::uint64_t) { return Appended(files); }),
        Several("a stored zip of two documents", 2,
                [](std::span<const TrackedBytes> files, std::uint64_t) {
                    static const std::string kNames[] = {"doc1.wps", "doc2.wps"};
                    return StoredZip(files, kNames);
                }),
        Several("a disk image of 2-3 documents and other files", 0,
                [](std::span<const TrackedBytes> files, std::uint64_t s) { return DiskImage(files, s); }),
        Several("two documents' clusters interleaved", 2,
                [](std::span<const TrackedBytes> files, std::uint64_t s) {
                    return InterleavedClusters(files[0], files[1], s);
                }),
    };
    return damages;
}

struct Score {
    double recall;
    double precision;
};

// Recall and precision of an output's units against the documents of the case.
Score Measure(const Case& c, std::u16string_view units) {
    std::size_t common = 0;
    std::size_t total = 0;
    for (const Original& original : c.originals) {
        common += CommonSubsequence(original.units, units);
        total += original.units.size();
    }
    const double matched = static_cast<double>(common);
    return {total == 0 ? 1.0 : matched / static_cast<double>(total),
            units.empty() ? 1.0 : std::min(1.0, matched / static_cast<double>(units.size()))};
}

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
    const ExtractedDocument document = ExtractDocument(input, kModes[static_cast<int>(mode)]);
    const auto stop = std::chrono::steady_clock::now();
    const std::clock_t cpuStop = std::clock();
    if (document.units.empty()) std::printf("(empty target)\n");
    return {std::chrono::duration<double>(stop - start).count(),
            static_cast<double>(cpuStop - cpuStart) / CLOCKS_PER_SEC};
}

void Time(std::size_t size, int runs) {
    const SampleDocument document = MakeSampleDocument(64, size);
    const std::vector<std::uint8_t> cut = CutPastHalf(Untracked(document.bytes), 64).bytes;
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
    std::printf(
        "Yield over %zu sizes x %llu seeds per kind of damage (recall / precision of text units; the limit:\n"
        "the recall of the text cells that still stand whole in the file):\n\n",
        sizes.size(), static_cast<unsigned long long>(seeds));
    std::printf(
        "| damage | limit median | limit worst | mode | recall median | recall worst | recall / limit median |"
        " recall / limit worst | precision median | precision worst | rescue recall < 0.98 x best other |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<double> allRecall[3];
    std::vector<double> allRatio[3];
    std::vector<double> allPrecision[3];
    std::string exactTargets;  // per undoable kind: rescue targets equal to the intact one
    for (const Damage& damage : Damages()) {
        std::vector<double> limits;
        std::vector<double> recall[3];
        std::vector<double> ratio[3];
        std::vector<double> precision[3];
        int shortfalls = 0;
        int exact = 0;
        int files = 0;
        for (const std::size_t size : sizes) {
            for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
                if (&damage == &Damages().front()) {
                    const SampleDocument document = MakeSampleDocument(seed, size);
                    ++intactDocuments;
                    if (Run(Mode::Rescue, document.bytes) != Run(Mode::Format, document.bytes)) {
                        ++intactMismatches;
                        std::printf("intact document, size %zu seed %llu: rescue differs from format\n", size,
                                    static_cast<unsigned long long>(seed));
                    }
                }
                const Case c = damage.make(seed, size, seed * 7919 + size);
                const double limit = Measure(c, LimitUnits(c)).recall;
                limits.push_back(limit);
                double recalls[3];
                ++files;
                for (int m = 0; m < 3; ++m) {
                    const std::u16string target = Run(static_cast<Mode>(m), c.file.bytes);
                    if (m == 2 && c.originals.size() == 1 && target == c.originals.front().intactTarget) ++exact;
                    const Score score = Measure(c, TextUnits(target));
                    recalls[m] = score.recall;
                    recall[m].push_back(score.recall);
                    ratio[m].push_back(limit > 0 ? score.recall / limit : 1.0);
                    precision[m].push_back(score.precision);
                }
                if (recalls[2] < 0.98 * std::max(recalls[0], recalls[1])) ++shortfalls;
            }
        }
        for (int m = 0; m < 3; ++m) {
            std::printf("| %s | %.3f | %.3f | %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %s |\n", damage.name,
                        Median(limits), Worst(limits), kBenchModeNames[m], Median(recall[m]), Worst(recall[m]),
                        Median(ratio[m]), Worst(ratio[m]), Median(precision[m]), Worst(precision[m]),
                        m == 2 ? std::to_string(shortfalls).c_str() : "");
            allRecall[m].insert(allRecall[m].end(), recall[m].begin(), recall[m].end());
            allRatio[m].insert(allRatio[m].end(), ratio[m].begin(), ratio[m].end());
            allPrecision[m].insert(allPrecision[m].end(), precision[m].begin(), precision[m].end());
        }
        if (damage.undoable) {
            exactTargets += std::string("| ") + damage.name + " | " + std::to_string(exact) + " of " +
                            std::to_string(files) + " |\n";
        }
    }
    for (int m = 0; m < 3; ++m) {
        std::printf("| all kinds | | | %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | |\n", kBenchModeNames[m],
                    Median(allRecall[m]), Worst(allRecall[m]), Median(allRatio[m]), Worst(allRatio[m]),
                    Median(allPrecision[m]), Worst(allPrecision[m]));
    }
    std::printf(
        "\nFiles on which rescue mode's target is exactly the intact document's format-mode target:\n\n"
        "| damage | files |\n|---|---|\n%s",
        exactTargets.c_str());
    std::printf("\nIntact documents: %zu, rescue mode equal to format mode on %zu.\n", intactDocuments,
                intactDocuments - static_cast<std::size_t>(intactMismatches));
    if (timeSize > 0) Time(timeSize, runs);
    return intactMismatches == 0 ? 0 : 1;
}
