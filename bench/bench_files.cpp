#include "bench_files.h"

#include "sample_document.h"
#include "seeded_random.h"

namespace bench {
namespace {

using Random = SeededRandom;

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
    Random random(2);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = random.Next();
        for (std::size_t b = 0; b < 8 && i + b < size; ++b) bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return bytes;
}

// Mongolian words of Menksoft letters (U+E264-U+E34F) parted by Menksoft word spaces,
// sentences ended by Menksoft punctuation, now and then a number in ASCII digits, and
// CR LF between paragraphs; a byte-order mark in front.
std::vector<std::uint8_t> MenksoftText(std::size_t size) {
    Random random(3);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 64);
    const auto unit = [&bytes](std::uint32_t u) {
        bytes.push_back(static_cast<std::uint8_t>(u));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    unit(0xFEFF);
    while (bytes.size() < size) {
        const std::uint32_t sentences = random.Between(1, 6);
        for (std::uint32_t s = 0; s < sentences; ++s) {
            const std::uint32_t words = random.Between(4, 18);
            for (std::uint32_t w = 0; w < words; ++w) {
                if (w > 0) unit(random.Between(0, 7) == 0 ? 0xE263 : 0xE262);
                if (random.Between(0, 15) == 0) {
                    for (std::uint32_t d = random.Between(1, 4); d > 0; --d) unit(random.Between('0', '9'));
                } else {
                    for (std::uint32_t l = random.Between(2, 9); l > 0; --l) unit(random.Between(0xE264, 0xE34F));
                }
            }
            unit(random.Between(0xE234, 0xE261));
            unit(0xE262);
        }
        unit(0x000D);
        unit(0x000A);
    }
    bytes.resize(size);
    return bytes;
}

// Cells from `next(i)`, the i-th cell of the file, up to `size` bytes.
template <typename NextCell>
std::vector<std::uint8_t> Cells(std::size_t size, NextCell next) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; 4 * i + 4 <= size; ++i) {
        const std::uint32_t cell = next(i);
        for (std::size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<std::uint8_t>(cell >> (8 * b));
    }
    return bytes;
}

// Junk cells: a nonzero high half, so that none reads as text.
std::uint32_t JunkCell(Random& random) { return static_cast<std::uint32_t>(random.Next()) | 0x00010000u; }

// What costs rescue mode's search of character cells most: text cells that could all be
// run lengths, text cells between junk cells, chains of runs whose lengths read as
// text, and bytes with no text at all.
void AddRescueShapes(std::vector<BenchFile>& files, std::size_t size) {
    const std::size_t first = files.size();
    Random random(4);
    files.push_back({"cells-spaces.bin", Cells(size, [](std::size_t) { return 0x20u; }), {}});
    files.push_back({"cells-ascii-junk.bin",
                     Cells(size, [&](std::size_t i) { return i % 2 == 0 ? 0x41u + i / 2 % 26 : JunkCell(random); }),
                     {}});
    files.push_back({"cells-menksoft-junk.bin",
                     Cells(size, [&](std::size_t i) { return i % 2 == 0 ? 0xE264u + i / 2 % 0xEB : JunkCell(random); }),
                     {}});
    // Run length L (32 to 126, a text unit itself), then L cells of letters, again and again.
    std::size_t left = 0;
    std::uint32_t runs = 0;
    files.push_back({"cells-run-lengths.bin",
                     Cells(size,
                           [&](std::size_t) {
                               if (left > 0) {
                                   --left;
                                   return 0x61u + static_cast<std::uint32_t>(left % 26);
                               }
                               const std::uint32_t length = 32 + runs++ % 95;
                               left = length;
                               return length;
                           }),
                     {}});
    files.push_back({"zeros.bin", std::vector<std::uint8_t>(size, 0), {}});
    files.push_back({"cells-cr-lf.bin", Cells(size, [](std::size_t i) { return i % 2 == 0 ? 0x0Du : 0x0Au; }), {}});
    for (std::size_t i = first; i < files.size(); ++i) files[i].rescueShape = true;
}

}  // namespace

std::vector<BenchFile> MakeBenchFiles(std::size_t size) {
    std::vector<BenchFile> files;
    const qandor::samples::SampleDocument document = qandor::samples::MakeSampleDocument(1, size);
    files.push_back({"structured.wps", document.bytes, qandor::samples::ExpectedTargetFile(document)});
    files.push_back({"random.bin", RandomBytes(size), {}});
    files.push_back({"menksoft-utf16.txt", MenksoftText(size), {}});
    AddRescueShapes(files, size);
    return files;
}

}  // namespace bench
