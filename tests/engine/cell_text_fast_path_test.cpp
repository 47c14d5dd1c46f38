// Rescue mode's search of text cells (rescue/cell_text.h) against the plain recogniser
// of reference.h, on mixes of cells made to reach every branch: text cells of both
// kinds, run lengths that read as text, the letter P, paragraph marks, separators,
// records and terminators, cells with a changed high half, junk; chains of runs with a
// byte flipped here and there; stretches longer than a Menksoft run length reaches.
// Over random ranges, with room that runs out at any unit, the two must write the same
// units, return the same counts and fill the output at the same unit.
//
// The count of sure runs is also held to it where the text decoder's checked paragraphs
// stand in for reading their cells again: in body texts laid out as the format says and
// damaged, and in cases written out cell by cell.
//
// Built, like fast_path_test.cpp, against each of the engine's vector paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cells/bounded_input.h"
#include "cells/text_cells.h"
#include "cells/unit_writer.h"
#include "format/checked_paragraphs.h"
#include "format/format_mode.h"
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

// A body text from "[WPSText" to "PageInfo": blocks of runs behind their headers, now and
// then a paragraph mark, a closing record ending each block (or not), run lengths of every
// kind (text, gaps, the letter P, CR, 0, 0x0E00 and, rarely, one past what a Menksoft run
// length reaches) over cells that are mostly text; some files then have bytes flipped.
Bytes MakeBodyText(std::mt19937_64& random) {
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto putText = [](Bytes& bytes, const char(&text)[9]) { bytes.insert(bytes.end(), text, text + 8); };
    const auto field = [&] { return 0x101 + below(0xF000); };
    Bytes bytes(below(4), 0x41);
    putText(bytes, "[WPSText");
    PutCell(bytes, field());
    const std::uint32_t blocks = 1 + below(5);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint32_t runs = below(12);
        const bool damaged = below(2) == 0;  // other cells among the text cells
        for (const std::uint32_t cell : {b == 0 ? blocks : field(), field(), field()}) PutCell(bytes, cell);
        PutCell(bytes, below(6) == 0 ? runs + below(3) : runs);  // the run count, now and then off
        PutCell(bytes, cells::kSeparatorCell);
        for (std::uint32_t r = 0; r < runs; ++r) {
            std::uint32_t length = 0;
            switch (below(12)) {
                case 0:
                case 1:
                case 2: length = 32 + below(95); break;  // reads as text
                case 3: length = 0x50; break;
                case 4: length = below(2) == 0 ? 0x0D : 0; break;
                case 5: length = below(200) == 0 ? cells::kMenksoftFirst + below(8) : 0x0E00 * below(2); break;
                default: length = 1 + below(40); break;
            }
            PutCell(bytes, length);
            for (std::uint32_t i = 0; i < length; ++i) {
                const std::uint32_t pick = below(100);
                std::uint32_t cell = cells::kMenksoftFirst + below(cells::kMenksoftCount);
                if (pick < 30)
                    cell = 0x20 + below(95);
                else if (pick < 33 || (i + 1 == length && pick < 50))
                    cell = 0x50;  // also before 00 0E 00 00
                else if (pick == 33 && damaged)
                    cell = MixCell(random);
                PutCell(bytes, cell);
            }
            if (below(3) == 0) {
                PutCell(bytes, cells::kParagraphMarkCells[0]);
                PutCell(bytes, cells::kParagraphMarkCells[1]);
            }
        }
        if (below(5) != 0) {
            for (const std::uint32_t cell : {0x50u, 0u, 0x00200000u}) PutCell(bytes, cell);
        }
        for (std::uint32_t k = below(3); k > 0; --k) PutCell(bytes, field());
    }
    for (const std::uint32_t cell :
         {field(), field(), field(), 0u, cells::kSeparatorCell, 0u, 0x50u, 0u, 0x00200000u}) {
        PutCell(bytes, cell);
    }
    bytes.push_back('C');
    putText(bytes, "PageInfo");
    for (std::uint32_t flips = below(3) == 0 ? below(6) : 0; flips > 0; --flips) {
        bytes[below(static_cast<std::uint32_t>(bytes.size()))] ^= static_cast<std::uint8_t>(1 + below(255));
    }
    return bytes;
}

// Whether the bytes hold what the record says (CheckedParagraph), read plainly.
bool HoldsChain(const Bytes& bytes, const CheckedParagraph& paragraph) {
    const auto cell = [&](std::int64_t at) {
        std::uint32_t value = 0;
        for (int b = 3; b >= 0; --b) value = value << 8 | bytes[static_cast<std::size_t>(at + b)];
        return value;
    };
    std::int64_t at = paragraph.start;
    std::uint32_t units = 0;
    while (at < paragraph.end()) {
        const std::uint32_t length = cell(at);
        if (length == 0 || length >= CheckedParagraph::kMostCells || length == 0x0E00) return false;
        for (std::uint32_t i = 1; i <= length; ++i) {
            if (!cells::IsCellTextUnit(cell(at + 4 * std::int64_t{i}))) return false;
        }
        units += length;
        at += 4 * (std::int64_t{length} + 1);
    }
    const std::uint32_t marker = cell(paragraph.end());
    return at == paragraph.end() && units == paragraph.units && paragraph.cells <= CheckedParagraph::kMostCells &&
           (marker == cells::kParagraphMarkCells[0] || marker == 0x50) && cell(paragraph.end() + 4) == 0;
}

TEST(CellTextFastPath, CheckedParagraphsCountAsTheirCellsRead) {
    std::mt19937_64 random(20270101);
    std::size_t paragraphs = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes bytes = MakeBodyText(random);
        const auto size = static_cast<std::int32_t>(bytes.size());
        bytes.resize(bytes.size() + kInputSlack, 0);
        const std::string where = "round " + std::to_string(round);

        // The checks change nothing of format mode's run.
        std::u16string plain(2 * static_cast<std::size_t>(size), u'\0'), checking = plain;
        ScanState plainState, checkingState;
        plainState.dataLength = checkingState.dataLength = size;
        FormatTrace plainTrace, trace;
        CheckedParagraphs checked;
        const std::int32_t plainCount =
            ExtractFormatTraced(bytes, plainState, {plain.data(), plain.size()}, plainTrace);
        const std::int32_t count = ExtractFormatTraced(bytes, checkingState, {checking.data(), checking.size()}, trace,
                                                       nullptr, WithoutRegions::RawBytes, &checked);
        ASSERT_EQ(plainCount, count) << where;
        ASSERT_EQ(plain, checking) << where;
        ASSERT_EQ(plainState.position, checkingState.position) << where;

        std::int64_t checkedUnits = 0;
        for (std::size_t k = 0; k < checked.size(); ++k) {
            ASSERT_TRUE(HoldsChain(bytes, checked[k])) << where << ", paragraph " << k;
            if (k > 0) {
                ASSERT_LE(checked[k - 1].end(), checked[k].start) << where;
            }
            checkedUnits += checked[k].units;
        }
        paragraphs += checked.size();
        // Their units are text units of the body text's section.
        const RegionTrace& text = trace.of(FormatRegion::Text);
        if (!checked.empty()) {
            ASSERT_TRUE(text.found) << where;
            ASSERT_LE(checkedUnits, CountCellTextUnits(checking.data() + text.textBegin,
                                                       static_cast<std::size_t>(text.sectionEnd - text.textBegin)))
                << where;
        }

        const BoundedInput input(bytes);
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {{0, size}};
        if (text.found) ranges.emplace_back(text.start, std::max(text.stop, text.regionEnd));
        for (int k = 0; k < 4; ++k) {
            const auto begin = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size + 1));
            ranges.emplace_back(
                begin, begin + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size - begin + 1)));
        }
        for (const auto& [begin, end] : ranges) {
            ASSERT_EQ(CountStandingRunText(input, begin, end, nullptr, checked),
                      reference::CountStandingRunText(input, begin, end))
                << where << " [" << begin << ", " << end << ")";
        }
    }
    EXPECT_GT(paragraphs, 3000u);  // the checks found paragraphs to stand for
}

// Cells and the records of the paragraphs in them, written out: where the search comes to
// a paragraph's first or second cell, the count from the record is the one the cells give,
// and where the record cannot stand for the stretch (the cell in front could chain
// elsewhere, the marker lies outside the range) the cells are read.
TEST(CellTextFastPath, CheckedParagraphCases) {
    using Cells = std::vector<std::uint32_t>;
    constexpr std::uint32_t M = 0xE264;  // a Menksoft letter
    constexpr std::uint32_t A = 0x41;
    constexpr std::uint32_t P = 0x50;
    const Cells mark = {cells::kParagraphMarkCells[0], cells::kParagraphMarkCells[1]};
    const Cells closing = {0x50, 0, 0x00200000};
    const auto join = [](std::initializer_list<Cells> parts) {
        Cells all;
        for (const Cells& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // A run length and its cells; `cell(i)` gives cell i.
    const auto run = [](std::uint32_t length, auto cell) {
        Cells cells = {length};
        for (std::uint32_t i = 0; i < length; ++i) cells.push_back(cell(i));
        return cells;
    };
    const auto letters = [&](std::uint32_t length) {
        return run(length, [&](std::uint32_t i) { return M + i % 200; });
    };
    const auto mixed = [&](std::uint32_t length) {
        return run(length, [&](std::uint32_t i) { return i % 3 == 0 ? 0x30 + i % 70 : M + i; });
    };
    // In a run of 36 behind its run length, the ASCII cells at 3 and 4 ('!', ' ') end on the
    // next run length and the one at 8 ('"') on the mark: taken from the end, given back.
    const Cells spurious = run(36, [&](std::uint32_t i) {
        return i == 2 ? 0x21u : i == 3 ? 0x20u : i == 7 ? 0x22u : M + i;
    });
    struct Case {
        const char* name;
        Cells cells;
        std::vector<std::size_t> starts;  // each paragraph's first cell
        std::int64_t begin = 0;
        std::int64_t endCut = 0;  // bytes cut off the range's end
    };
    const std::vector<Case> cases = {
        {"behind a mark, a gap run length first",
         join({mark, run(6, [&](std::uint32_t i) { return i == 2 ? A : M; }), mark}),
         {2}},
        {"behind a mark, a text run length first", join({mark, mixed(40), letters(5), mark}), {2}},
        {"behind a separator", join({{cells::kSeparatorCell}, mixed(40), mixed(33), letters(7), mark}), {1}},
        {"a small cell in front of a text run length", join({{3}, mixed(40), letters(2), mark}), {1}},
        {"fewer than four units", join({{0}, letters(3), mark}), {1}},
        {"the letter P as a run length and in runs",
         join({{0}, run(P, [&](std::uint32_t i) { return i % 2 == 0 ? P : M; }), mark}),
         {1}},
        {"ending on a closing record",
         join({{0},
               run(4,
                   [&](std::uint32_t i) {
                       return Cells{M, A, 0x42, P}[i];
                   }),
               closing}),
         {1}},
        {"ASCII cells that end on run ends",
         join({{0}, spurious, run(5, [&](std::uint32_t) { return A; }), mark}),
         {1}},
        {"two paragraphs", join({mark, mixed(50), mark, letters(20), mixed(33), mark}), {2, 55}},
        {"the range cuts the paragraph mark", join({{0}, letters(4), mark}), {1}, 0, 2},
        {"the range begins on the first run length", join({mark, mixed(40), mark}), {2}, 8},
        {"the range begins on the second cell", join({mark, run(5, [&](std::uint32_t) { return A; }), mark}), {2}, 12},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        for (const std::uint32_t cell : c.cells) PutCell(bytes, cell);
        const auto size = static_cast<std::int64_t>(bytes.size());
        bytes.resize(bytes.size() + kInputSlack, 0);
        // The records as the decoder makes them: up to the marker, the run lengths summed.
        std::vector<CheckedParagraph> checked;
        for (const std::size_t start : c.starts) {
            CheckedParagraph paragraph{static_cast<std::int32_t>(4 * start), 0, 0};
            std::size_t k = start;
            do {
                paragraph.units = static_cast<std::uint16_t>(paragraph.units + c.cells[k]);
                paragraph.cells = static_cast<std::uint16_t>(paragraph.cells + 1 + c.cells[k]);
                k += 1 + c.cells[k];
            } while (c.cells[k] != mark[0] && c.cells[k] != closing[0]);
            ASSERT_TRUE(HoldsChain(bytes, paragraph)) << c.name;
            checked.push_back(paragraph);
        }
        const BoundedInput input(bytes);
        const std::int64_t end = size - c.endCut;
        EXPECT_EQ(CountStandingRunText(input, c.begin, end, nullptr, checked),
                  reference::CountStandingRunText(input, c.begin, end))
            << c.name;
    }
}

}  // namespace
