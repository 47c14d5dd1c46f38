// qandor-rescue-outputs: one line per input with a digest of everything the engine's one
// call in rescue mode gives for it (units, counts, sections) and of what the cell search gives for
// ranges of it, over sample documents intact and damaged, the benchmark's hostile shapes
// and random mixes of cells. Run before and after a change to rescue mode and compare
// the two listings: any line that differs is an input whose output changed.
//
//   qandor-rescue-outputs [--seeds N] [--mixes N] [--shape-size BYTES] > LISTING
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "cells/bounded_input.h"
#include "cells/unit_writer.h"
#include "modes.h"
#include "qandor/document.h"
#include "rescue/cell_text.h"
#include "sample_document.h"

using namespace qandor;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Order-sensitive hash: for each byte of a word an xor and then a multiplication, so the same
// words added in another order give another value.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void Add(std::uint64_t word) {
        // A word goes in as eight bytes, lowest first, by shifts and not by its layout in memory,
        // so the host's byte order does not change a digest.
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
};

// Small generator whose whole state is one counter moved by a fixed step; Next scrambles a copy of
// it. The same starting state repeats the same sequence, so inputs need not be stored.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n == 0 it returns 0 without a draw, so the state stays where it was.
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
};

// Rescue mode's whole result for the bytes, as the one call gives it.
void AddRescue(const Bytes& bytes, Digest& digest) {
    const ExtractedDocument document = ExtractDocument(bytes, ExtractionMode::Rescue);
    // The count goes in before the units, so a unit at the end cannot pass for the first word of
    // what follows.
    digest.Add(document.units.size());
    for (const char16_t unit : document.units) digest.Add(unit);
    // Without rescue figures nothing is added here, which differs from adding two zeros.
    if (document.rescue) {
        digest.Add(static_cast<std::uint64_t>(document.rescue->regionUnits));
        digest.Add(static_cast<std::uint64_t>(document.rescue->recoveredUnits));
    }
    for (const Section& section : document.sections) {
        digest.Add(static_cast<std::uint64_t>(section.kind));
        for (const UnitRange range : {section.whole, section.text}) {
            digest.Add(static_cast<std::uint64_t>(range.begin));
            digest.Add(static_cast<std::uint64_t>(range.end));
        }
        for (const UnitRange entry : section.entries) {
            digest.Add(static_cast<std::uint64_t>(entry.begin));
            digest.Add(static_cast<std::uint64_t>(entry.end));
        }
        digest.Add(static_cast<std::uint64_t>(section.sourceBegin));
        digest.Add(static_cast<std::uint64_t>(section.sourceEnd));
    }
}

// The cell search over [begin, end) of the bytes: with room for `room` units, counting
// only, and counting the sure runs.
void AddCellSearch(const Bytes& bytes, std::int64_t begin, std::int64_t end, std::int32_t room, Digest& digest) {
    // The input is built over a copy with kInputSlack zero bytes at its end. Both callers keep end
    // within the original size, so the slack is outside the range searched.
    Bytes padded(bytes);
    padded.resize(bytes.size() + kInputSlack, 0);
    const BoundedInput input(padded);
    std::vector<char16_t> units(static_cast<std::size_t>(room));
    UnitWriter writer(units);
    std::int64_t appended = -1;
    try {
        appended = RecoverCellText(input, begin, end, &writer);
    } catch (const OutputFull&) {
        // Output that ran full is a result too: -2 stands in for the returned count, and the units
        // written before the throw are still digested below through writer.count().
        appended = -2;
    }
    digest.Add(static_cast<std::uint64_t>(appended));
    digest.Add(static_cast<std::uint64_t>(writer.count()));
    for (std::int32_t i = 0; i < writer.count(); ++i) digest.Add(units[static_cast<std::size_t>(i)]);
    // The counting call runs over the same range without a writer, so its figure enters the digest
    // even when the room above was too small.
    digest.Add(static_cast<std::uint64_t>(RecoverCellText(input, begin, end, nullptr)));
    digest.Add(static_cast<std::uint64_t>(CountStandingRunText(input, begin, end)));
}

void Print(const std::string& name, const Digest& digest) {
    std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(digest.value));
}

// Lowest byte first whatever the host: 0xE234 becomes 34 E2 00 00.
void PutCell(Bytes& bytes, std::uint32_t cell) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * b)));
}

// One cell of a mix: text, run lengths, marks and junk in proportions that make
// stretches of every kind.
std::uint32_t MixCell(Random& random, int flavour) {
    // One draw picks the kind by cumulative percentages: below 35 is ASCII, 35 to 59 the next
    // kind, and so on; the last ten percent are arbitrary 32-bit values. A changed bound also
    // changes the share of the kind after it.
    const std::uint64_t pick = random.Below(100);
    if (pick < 35) return 0x20 + static_cast<std::uint32_t>(random.Below(95));  // ASCII, also run lengths
    // Values 0xE234 to 0xE34F, as 0x11C is one more than the largest offset.
    if (pick < 60) return 0xE234 + static_cast<std::uint32_t>(random.Below(0x11C));
    if (pick < 64) return 0x50;
    if (pick < 68) return static_cast<std::uint32_t>(random.Below(40));  // short run lengths, 0, CR
    if (pick < 71) return 0x0D;
    if (pick < 74) return 0;
    if (pick < 76) return 0x0E00;
    if (pick < 78) return 0xFFFFFFFF;
    // Flavour 0 keeps these numbers under 300; the other flavour lets them fill the low 16 bits.
    if (pick < 82) return static_cast<std::uint32_t>(random.Below(flavour == 0 ? 300 : 0x10000));
    // A printable character in the low half with 1 to 5 in the high half, so the cell as a whole
    // is no plain character.
    if (pick < 86) return (0x20 + static_cast<std::uint32_t>(random.Below(95))) | 0x00010000u * (1 + random.Below(5));
    if (pick < 90) return 0xE264 | static_cast<std::uint32_t>(random.Next() & 0xFFFF0000u);
    return static_cast<std::uint32_t>(random.Next());
}

// Chains of runs: a run length, then that many text cells, with paragraph marks,
// separators and now and then a damaged cell.
Bytes RunChain(Random& random, std::size_t runs) {
    Bytes bytes;
    // Up to seven stray bytes in front, so the cells may start at any offset modulo four.
    const std::size_t lead = random.Below(8);
    for (std::size_t i = 0; i < lead; ++i) bytes.push_back(static_cast<std::uint8_t>(random.Next()));
    for (std::size_t r = 0; r < runs; ++r) {
        // One run in four has a length of 32 to 126, which read as a cell is also a printable
        // ASCII character; the others have 0 to 39, so empty runs occur.
        const std::uint32_t length = random.Below(4) == 0 ? static_cast<std::uint32_t>(32 + random.Below(95))
                                                          : static_cast<std::uint32_t>(random.Below(40));
        PutCell(bytes, length);
        const bool menksoft = random.Below(2) == 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            PutCell(bytes, menksoft ? 0xE234 + static_cast<std::uint32_t>(random.Below(0x11C))
                                    : 0x20 + static_cast<std::uint32_t>(random.Below(95)));
        }
        const std::uint64_t after = random.Below(10);
        if (after == 0) {
            PutCell(bytes, 0x0D);
            PutCell(bytes, 0);
        } else if (after == 1) {
            PutCell(bytes, 0xFFFFFFFF);
        } else if (after == 2) {
            PutCell(bytes, 0x50);
            PutCell(bytes, 0x0E00);
        }
    }
    const std::size_t flips = random.Below(4);
    // The xor value is never 0, so each flip changes its byte. The test for empty matters because
    // Below(0) returns 0, which would index an empty vector.
    for (std::size_t i = 0; i < flips && !bytes.empty(); ++i) {
        bytes[random.Below(bytes.size())] ^= static_cast<std::uint8_t>(1 + random.Below(255));
    }
    return bytes;
}

void RunSamples(int seeds) {
    using namespace qandor::samples;
    const std::size_t sizes[] = {4096, 16384, 65536};
    for (int seed = 1; seed <= seeds; ++seed) {
        for (const std::size_t size : sizes) {
            const SampleDocument document = MakeSampleDocument(static_cast<std::uint64_t>(seed), size);
            const Bytes& bytes = document.bytes;
            const std::size_t n = bytes.size();
            // A span is a hundredth of the document but at least 64 bytes: 64 for n = 4096, 655
            // for n = 65536.
            const auto spans = [&](std::size_t count) {
                return ChooseSpans(n, count, std::max<std::size_t>(64, n / 100), static_cast<std::uint64_t>(seed));
            };
            // The truncated copy keeps at least half and never the whole: with n = 4096 and seed
            // 1, 2048 + 7919 % 2048 = 3823 bytes. The remainder needs n of at least 2.
            const std::vector<std::pair<std::string, Bytes>> copies = {
                {"intact", bytes},
                {"truncate", Truncated(bytes, n / 2 + static_cast<std::size_t>(seed) * 7919 % (n / 2))},
                {"flip0.001", WithFlippedBytes(bytes, 0.001, static_cast<std::uint64_t>(seed))},
                {"flip0.01", WithFlippedBytes(bytes, 0.01, static_cast<std::uint64_t>(seed))},
                {"zero", WithZeroedSpans(bytes, spans(8))},
                {"move", WithMovedSpans(bytes, spans(4), static_cast<std::uint64_t>(seed))},
                {"repeat", WithRepeatedSpans(bytes, spans(4))},
                {"junk",
                 WithInsertedJunk(bytes, 8, std::max<std::size_t>(64, n / 100), static_cast<std::uint64_t>(seed))},
            };
            for (const auto& [damage, copy] : copies) {
                Digest digest;
                AddRescue(copy, digest);
                Print("sample-" + std::to_string(seed) + "-" + std::to_string(size) + "-" + damage, digest);
            }
        }
    }
}

void RunMixes(int mixes) {
    // One generator serves all mixes, so an added or removed draw changes every later input and
    // makes older listings useless for comparison. No draw depends on what the engine returns, and
    // a smaller count of mixes gives the first lines of a larger one.
    Random random{12345};
    for (int i = 0; i < mixes; ++i) {
        Bytes bytes;
        // Kind 0 is plain random bytes, 1 and 2 are cell mixes of flavour 0 and 1, and 3 is a
        // chain of runs.
        const int kind = i % 4;
        if (kind == 0) {
            bytes.resize(random.Below(4096));
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random.Next());
        } else if (kind == 1 || kind == 2) {
            // The large bound applies only where i % 97 == 1 meets kind 1 or 2, as at i = 1 and i
            // = 98, which keeps long inputs rare.
            const std::size_t cells = random.Below(i % 97 == 1 ? 70000 : 1500);
            const std::size_t lead = random.Below(4);
            for (std::size_t j = 0; j < lead; ++j) bytes.push_back(static_cast<std::uint8_t>(random.Next()));
            // Long plain stretches now and then, so that the bulk path runs too.
            for (std::size_t j = 0; j < cells; ++j) {
                if (random.Below(50) == 0) {
                    const std::size_t plain = random.Below(300);
                    for (std::size_t k = 0; k < plain; ++k)
                        PutCell(bytes, 0xE234 + static_cast<std::uint32_t>(random.Below(0x11C)));
                }
                PutCell(bytes, MixCell(random, kind - 1));
            }
        } else {
            bytes = RunChain(random, random.Below(i % 89 == 3 ? 2000 : 60));
        }
        Digest digest;
        AddRescue(bytes, digest);
        const auto size = static_cast<std::int64_t>(bytes.size());
        AddCellSearch(bytes, 0, size, static_cast<std::int32_t>(2 * size + 8), digest);
        // The + 1 lets begin reach size and end reach size too, so empty ranges are covered. With
        // size 10 and begin 7, end falls between 7 and 10.
        const std::int64_t begin = static_cast<std::int64_t>(random.Below(static_cast<std::uint64_t>(size) + 1));
        const std::int64_t end =
            begin + static_cast<std::int64_t>(random.Below(static_cast<std::uint64_t>(size - begin) + 1));
        // Room from 0 to size + 1 units, often less than in the first search, so that the path for
        // full output can be taken as well.
        AddCellSearch(bytes, begin, end, static_cast<std::int32_t>(random.Below(static_cast<std::uint64_t>(size) + 2)),
                      digest);
        Print("mix-" + std::to_string(i), digest);
    }
}

void RunShapes(std::size_t size) {
    for (const bench::BenchFile& file : bench::MakeBenchFiles(size)) {
        Digest digest;
        AddRescue(file.bytes, digest);
        // The size is part of the name because main runs the shapes at two sizes.
        Print("shape-" + file.name + "-" + std::to_string(size), digest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 300;
    int mixes = 4000;
    std::size_t shapeSize = std::size_t{1} << 20;
    // Options are read in pairs, so a last one without its value is ignored. A value that is no
    // number reads as 0, which for seeds and mixes leaves their part of the listing empty.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seeds") seeds = std::atoi(argv[i + 1]);
        if (option == "--mixes") mixes = std::atoi(argv[i + 1]);
        if (option == "--shape-size") shapeSize = std::strtoull(argv[i + 1], nullptr, 10);
    }
    RunShapes(shapeSize);
    // A second, smaller size, 12 bytes or three cells past 64 KiB.
    RunShapes(65536 + 12);
    RunMixes(mixes);
    RunSamples(seeds);
    return 0;
}
