// Rescue mode's search of text cells (rescue/cell_text.h) against the plain recogniser
// of reference.h, on mixes of cells made to reach every branch: text cells of both
// kinds, run lengths that read as text, the letter P, paragraph marks, separators,
// records and terminators, cells with a changed high half, junk; chains of runs with a
// byte flipped here and there; stretches longer than a Menksoft run length reaches.
// Over random ranges, with room that runs out at any unit, the two must write the same
// units, return the same counts and fill the output at the same unit.
//
// Built, like fast_path_test.cpp, against each of the engine's vector paths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cells/bounded_input.h"
#include "cells/unit_writer.h"
#include "modes.h"
#include "reference/reference.h"
#include "rescue/cell_text.h"

using namespace qandor;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutCell(Bytes& bytes, std::uint32_t cell) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * b)));
}

// One cell of every kind the search tells apart.
std::uint32_t MixCell(std::mt19937_64& random) {
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    switch (below(14)) {
        case 0:
        case 1:
        case 2: return 0x20 + below(95);  // ASCII, also a run length of 32 to 126
        case 3:
        case 4: return 0xE234 + below(0x11C);
        case 5: return 0x50;
        case 6: return below(40);  // short run lengths, CR, 0
        case 7: return 0x0D;
        case 8: return 0;
        case 9: return below(2) == 0 ? 0x0E00 : 0xFFFFFFFF;
        case 10: return below(0x10000);
        case 11: return (0x20 + below(95)) | (1 + below(4)) << 16;  // a changed high half
        default: return static_cast<std::uint32_t>(random());
    }
}

// Runs behind their lengths, now and then a paragraph mark, a separator or a record.
void PutRunChain(Bytes& bytes, std::mt19937_64& random, std::size_t runs) {
    for (std::size_t r = 0; r < runs; ++r) {
        const auto length = static_cast<std::uint32_t>(random() % 4 == 0 ? 32 + random() % 95 : random() % 40);
        PutCell(bytes, length);
        const bool menksoft = random() % 2 == 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            PutCell(bytes, menksoft ? 0xE234 + static_cast<std::uint32_t>(random() % 0x11C)
                                    : 0x20 + static_cast<std::uint32_t>(random() % 95));
        }
        switch (random() % 10) {
            case 0: PutCell(bytes, 0x0D), PutCell(bytes, 0); break;
            case 1: PutCell(bytes, 0xFFFFFFFF); break;
            case 2: PutCell(bytes, 0x50), PutCell(bytes, 0x0E00); break;
            default: break;
        }
    }
}

Bytes MakeInput(std::mt19937_64& random, int kind) {
    Bytes bytes(random() % 4, 0x41);  // the cells stand at any offset
    if (kind == 0) {
        const std::size_t cells = random() % 1500;
        for (std::size_t i = 0; i < cells; ++i) {
            if (random() % 40 == 0) {
                // ASCII with spaces, or without (small 32-bit values in a table).
                const std::uint32_t least = random() % 2 == 0 ? 0x20 : 0x21;
                for (std::size_t k = random() % 300; k > 0; --k) PutCell(bytes, least + random() % (0x7F - least));
            }
            PutCell(bytes, MixCell(random));
        }
    } else if (kind == 1) {
        PutRunChain(bytes, random, random() % 60);
        for (std::size_t flips = random() % 4; flips > 0 && !bytes.empty(); --flips) {
            bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
    } else {
        // Longer than 0xE234 cells: a Menksoft unit can be a run length here.
        PutRunChain(bytes, random, 2800);
        for (int i = 0; i < 8; ++i) {
            const std::size_t at = random() % (bytes.size() / 4) * 4;
            const std::uint32_t cell = random() % 2 == 0 ? MixCell(random) : 0xE234 + random() % 0x11C;
            for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<std::uint8_t>(cell >> (8 * b));
        }
    }
    return bytes;
}

struct Search {
    std::int64_t appended = 0;
    bool full = false;
    std::u16string units;
    bool operator==(const Search&) const = default;
};

template <typename Recover>
Search RunSearch(Recover recover, const BoundedInput& input, std::int64_t begin, std::int64_t end, std::size_t room) {
    std::u16string buffer(room, u'\0');
    UnitWriter writer({buffer.data(), buffer.size()});
    Search search;
    try {
        search.appended = recover(input, begin, end, &writer);
    } catch (const OutputFull&) {
        search.full = true;
    }
    search.units = buffer.substr(0, static_cast<std::size_t>(writer.count()));
    return search;
}

TEST(CellTextFastPath, SameTextAsThePlainRecogniser) {
    std::mt19937_64 random(20261216);
    const auto fast = [](const BoundedInput& in, std::int64_t b, std::int64_t e, UnitWriter* out) {
        return RecoverCellText(in, b, e, out);
    };
    const auto plain = [](const BoundedInput& in, std::int64_t b, std::int64_t e, UnitWriter* out) {
        return reference::RecoverCellText(in, b, e, out);
    };
    for (int round = 0; round < 3000; ++round) {
        const int kind = round % 100 == 99 ? 2 : round % 2;
        Bytes bytes = MakeInput(random, kind);
        const auto size = static_cast<std::int64_t>(bytes.size());
        bytes.resize(bytes.size() + kInputSlack, 0);
        const BoundedInput input(bytes);
        std::int64_t begin = 0;
        std::int64_t end = size;
        if (round % 3 == 1) {
            begin = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size + 1));
            end = begin + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size - begin + 1));
        }
        const std::string where =
            "round " + std::to_string(round) + " [" + std::to_string(begin) + ", " + std::to_string(end) + ")";
        const std::size_t room =
            round % 4 == 3 ? random() % static_cast<std::size_t>(size + 1) : 2 * static_cast<std::size_t>(size);
        ASSERT_EQ(RunSearch(fast, input, begin, end, room), RunSearch(plain, input, begin, end, room)) << where;
        ASSERT_EQ(RecoverCellText(input, begin, end, nullptr), reference::RecoverCellText(input, begin, end, nullptr))
            << where;
        ASSERT_EQ(CountStandingRunText(input, begin, end), reference::CountStandingRunText(input, begin, end)) << where;
    }
}

}  // namespace
