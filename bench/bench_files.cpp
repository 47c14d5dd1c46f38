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

}  // namespace

std::vector<BenchFile> MakeBenchFiles(std::size_t size) {
    std::vector<BenchFile> files;
    const qandor::samples::SampleDocument document = qandor::samples::MakeSampleDocument(1, size);
    files.push_back({"structured.wps", document.bytes, qandor::samples::ExpectedTargetFile(document)});
    files.push_back({"random.bin", RandomBytes(size), {}});
    files.push_back({"menksoft-utf16.txt", MenksoftText(size), {}});
    return files;
}

}  // namespace bench
