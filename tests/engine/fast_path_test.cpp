// The routines that the job runs against the plain ones of reference.h, on inputs made
// to reach every branch of the fast paths: long stretches to pass over, text stored
// back to back and in cells, markers, headers and runs in all orders, documents cut
// short at every byte and damaged, and output room that runs out at every unit. The
// two must agree on the output count, on every unit of the output buffer (also those
// behind the count, which neither may touch), on the ScanState and on how a region
// decoder stopped.
//
// This file is built three times: against the engine as it is (on a processor with
// AVX-512 it takes those paths), against the engine built with QANDOR_SSE2_ONLY, and
// against the one built with QANDOR_PLAIN_SCAN, where plain loops stand in for them.
#include <gtest/gtest.h>

#include <random>

#include "cells/text_cells.h"
#include "format/format_cells.h"
#include "format/format_mode.h"
#include "qandor/document.h"
#include "reference/reference.h"
#include "scan/byte_scan.h"

using namespace qandor;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Mode = std::int32_t (*)(std::span<const std::uint8_t>, ScanState&, std::span<char16_t>);

constexpr char16_t kUntouched = 0xBEEF;

std::string StateText(const ScanState& s) {
    return "dataLength " + std::to_string(s.dataLength) + " cursor " + std::to_string(s.cursor) + " position " +
           std::to_string(s.position) + " regionEnd " + std::to_string(s.regionEnd);
}

struct ModeResult {
    std::int32_t count = 0;
    std::u16string output;  // the whole buffer
    std::string state;
    bool operator==(const ModeResult&) const = default;
};

// `fill` stands in the output where the mode writes nothing: the engine's one call does
// not clear the room, so what it held before must never show in a mode's units.
ModeResult RunMode(Mode mode, const Bytes& source, char16_t fill = kUntouched) {
    Bytes input = source;
    input.resize(source.size() + kInputSlack, 0);
    std::u16string output(2 * source.size(), fill);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(source.size());
    state.cursor = 7, state.position = 7, state.regionEnd = 7;
    ModeResult result;
    result.count = mode(input, state, {output.data(), output.size()});
    result.output = output;
    result.state = StateText(state);
    return result;
}

struct RegionResult {
    bool found = false;
    RegionStop stop = RegionStop::Returned;
    std::u16string units;
    std::string state;
    bool operator==(const RegionResult&) const = default;
};

// One region located and decoded into `room` units, as format mode runs it, reading
// the input in bulk (with the marker index) or step by step.
RegionResult RunRegion(Reading reading, int region, const Bytes& source, std::int32_t room) {
    Bytes buffer = source;
    buffer.resize(source.size() + kInputSlack, 0);
    MarkerIndex markers;
    if (reading == Reading::Bulk) IndexRegionMarkers(buffer, static_cast<std::int32_t>(source.size()), markers);
    const BoundedInput input(buffer, &markers, reading);
    std::u16string units(static_cast<std::size_t>(room), kUntouched);
    UnitWriter writer({units.data(), units.size()});
    const RegionRun run =
        RunRegion(kRegionTable[region].region, input, static_cast<std::int32_t>(source.size()), writer);
    RegionResult result;
    result.found = run.found;
    result.stop = run.stop;
    EXPECT_EQ(units.substr(static_cast<std::size_t>(writer.count())),
              std::u16string(units.size() - static_cast<std::size_t>(writer.count()), kUntouched));
    result.units = units.substr(0, static_cast<std::size_t>(writer.count()));
    result.state = StateText(run.state);
    return result;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        static const char kDigits[] = "0123456789ABCDEF";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
        text += ' ';
    }
    return text;
}

// Documents pieced together from the things the decoders look for, with stretches of
// other bytes between them.
class DocumentMaker {
public:
    explicit DocumentMaker(unsigned seed) : random_(seed) {}

    // Half of them have the three regions' markers in their order, with pieces
    // between them; the others only what the pieces bring.
    Bytes Document(int pieces) {
        static constexpr std::string_view kRegionMarkers[] = {"CFrameText", "WPS2002\xAE", "CTableElement", "[WPSText]",
                                                              "PageInfo"};
        const bool ordered = Below(2) == 0;
        Bytes bytes;
        std::size_t nextMarker = 0;
        for (int i = 0; i < pieces; ++i) {
            if (ordered && nextMarker < std::size(kRegionMarkers) && Below(4) == 0) {
                Text(bytes, kRegionMarkers[nextMarker++]);
            }
            Piece(bytes);
        }
        return bytes;
    }

    // Bytes from a palette that makes accepted units, paragraph ends and their near
    // misses likely at every offset.
    Bytes CharRangeSource(std::size_t length) {
        static constexpr std::uint8_t kPalette[] = {0x00, 0x00, 0x00, 0x0D, 0x19, 0x1A, 0x41, 0x7E, 0x7F,
                                                    0xE2, 0xE2, 0xE3, 0xE3, 0x33, 0x34, 0x4F, 0x50, 0xFF};
        Bytes bytes(length);
        for (auto& byte : bytes) byte = kPalette[Below(sizeof kPalette)];
        return bytes;
    }

    // UTF-16LE text with paragraph ends and the odd stray byte that shifts the rest.
    Bytes UnitStream(std::size_t units) {
        Bytes bytes;
        while (bytes.size() < 2 * units) {
            switch (Below(12)) {
                case 0: Append(bytes, {0x0D, 0x00, 0x00, 0x00}); break;
                case 1: Append(bytes, {0x0D, 0x00, 0x0A, 0x00}); break;
                case 2: bytes.push_back(static_cast<std::uint8_t>(random_())); break;
                case 3: Unit(bytes, static_cast<std::uint16_t>(random_())); break;
                case 4: Unit(bytes, static_cast<std::uint16_t>(0x20 + Below(0x5F))); break;
                default:
                    Unit(bytes, static_cast<std::uint16_t>(cells::kMenksoftFirst + Below(cells::kMenksoftCount)));
                    break;
            }
        }
        return bytes;
    }

    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

private:
    static void Append(Bytes& bytes, std::initializer_list<std::uint8_t> list) { bytes.insert(bytes.end(), list); }
    static void Unit(Bytes& bytes, std::uint16_t unit) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    static void Cell(Bytes& bytes, std::uint32_t cell) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * i)));
    }
    static void Text(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

    std::uint32_t SmallCount() {
        static constexpr std::uint32_t kCounts[] = {0, 1, 1, 2, 2, 3, 5, 13, 80, 0xFFFFFFFF};
        return kCounts[Below(std::size(kCounts))];
    }

    void Piece(Bytes& bytes) {
        static constexpr std::string_view kMarkers[] = {"CFrameText", "WPS2002\xAE", "CTableElement", "[WPSText]",
                                                        "PageInfo",   "[WPSText",    "CFrameTe",      "PageInf"};
        switch (Below(16)) {
            case 0:
            case 1: Text(bytes, kMarkers[Below(std::size(kMarkers))]); break;
            case 2: Append(bytes, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00}); break;  // text-box tag
            case 3: Append(bytes, {0x0D, 0, 0, 0, 0, 0, 0, 0}); break;                       // paragraph mark
            case 4: Cell(bytes, 0xFFFFFFFF); break;                                          // separator cell
            case 5: Append(bytes, {0x50, 0, 0, 0, 0, 0x0E, 0, 0}); break;                    // box terminator
            case 6:
                for (std::uint32_t c : {2, 0, 0, 2, 0, 0}) Cell(bytes, c);
                break;                                                                 // single-run marker
            case 7: Append(bytes, {0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}); break;  // closing record
            case 8: Cell(bytes, 0xFFFFFFFF), Cell(bytes, 0), Append(bytes, {0x50, 0, 0, 0, 0, 0, 0, 0}); break;
            case 9:
            case 10: Cell(bytes, SmallCount()); break;
            case 11:
            case 12: {  // a run: its length, then about that many character cells
                const std::uint32_t length = Below(90);
                Cell(bytes, Below(4) == 0 ? length + Below(3) : length);
                for (std::uint32_t i = 0; i < length; ++i) {
                    Cell(bytes, Below(3) == 0 ? 0x41 + Below(26) : 0xE234 + Below(0x11C));
                }
                break;
            }
            case 13: {  // a stretch of other bytes
                const std::uint32_t length = 1 + Below(Below(4) == 0 ? 300 : 20);
                for (std::uint32_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(random_()));
                break;
            }
            case 14: bytes.resize(bytes.size() + 1 + Below(40), 0); break;
            default: {
                const Bytes text = UnitStream(1 + Below(60));
                bytes.insert(bytes.end(), text.begin(), text.end());
                break;
            }
        }
    }

    std::mt19937 random_;
};

// Format mode, also telling which regions it found.
using FormatWithRegions = std::int32_t (*)(std::span<const std::uint8_t>, ScanState&, std::span<char16_t>,
                                           FormatRegions&);

template <FormatWithRegions Format>
std::int32_t FormatReportingRegions(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
    FormatRegions found;
    const std::int32_t count = Format(input, state, output, found);
    // Folded into the state, which the comparison covers.
    state.dataLength += (found.textBox ? 1 : 0) << 28 | (found.table ? 1 : 0) << 29 | (found.text ? 1 : 0) << 30;
    return count;
}

// The units the engine's one call gives for the mode.
std::u16string CallUnits(ExtractionMode mode, const Bytes& source) {
    return std::u16string(ExtractDocument(source, mode).units);
}

void ExpectSameModes(const Bytes& source) {
    EXPECT_EQ(RunMode(ExtractCharRange, source), RunMode(reference::ExtractCharRange, source))
        << "character range, source " << Hex(source);
    EXPECT_EQ(RunMode(FormatReportingRegions<ExtractFormat>, source),
              RunMode(FormatReportingRegions<reference::ExtractFormat>, source))
        << "format, source " << Hex(source);
    const ModeResult charRange = RunMode(reference::ExtractCharRange, source);
    EXPECT_EQ(CallUnits(ExtractionMode::CharRange, source), charRange.output.substr(0, charRange.count))
        << "character range through the call, source " << Hex(source);
    const ModeResult format = RunMode(reference::ExtractFormat, source);
    EXPECT_EQ(CallUnits(ExtractionMode::Format, source), format.output.substr(0, format.count))
        << "format through the call, source " << Hex(source);
}

void ExpectSameRegions(const Bytes& source, std::int32_t room) {
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(RunRegion(Reading::Bulk, r, source, room), RunRegion(Reading::StepByStep, r, source, room))
            << "region " << r << ", room " << room << ", source " << Hex(source);
    }
}

TEST(FastPath, CharRangeOnBytesOfEveryKind) {
    DocumentMaker maker(11);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = maker.Below(round % 10 == 0 ? 2000 : 300);
        const Bytes source = round % 2 == 0 ? maker.CharRangeSource(length) : maker.UnitStream(length / 2);
        ASSERT_EQ(RunMode(ExtractCharRange, source), RunMode(reference::ExtractCharRange, source)) << Hex(source);
    }
}

TEST(FastPath, CharRangeOnTextInCellsAndLongRuns) {
    // Units every four bytes, as format mode's cells hold them, and long stretches of
    // units back to back, with a byte more or less in front to shift their offsets.
    DocumentMaker maker(12);
    for (int shift = 0; shift < 4; ++shift) {
        Bytes cells(static_cast<std::size_t>(shift), 0x41);
        Bytes text(static_cast<std::size_t>(shift), 0xE3);
        for (int i = 0; i < 3000; ++i) {
            const std::uint32_t unit = i % 97 == 0 ? 0x000D : 0xE234 + maker.Below(0x11C);
            for (int b = 0; b < 4; ++b) cells.push_back(static_cast<std::uint8_t>(unit >> (8 * b)));
            text.push_back(static_cast<std::uint8_t>(unit));
            text.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        ExpectSameModes(cells);
        ExpectSameModes(text);
    }
}

TEST(FastPath, FormatModeOnPiecedDocuments) {
    DocumentMaker maker(21);
    for (int round = 0; round < 2000; ++round) {
        const Bytes source = maker.Document(1 + static_cast<int>(maker.Below(60)));
        ExpectSameModes(source);
        ExpectSameRegions(source, static_cast<std::int32_t>(4 * source.size() + 64));
        if (HasFailure()) return;
    }
}

TEST(FastPath, DocumentsCutShortAtEveryByte) {
    DocumentMaker maker(31);
    for (int round = 0; round < 12; ++round) {
        const Bytes whole = maker.Document(30);
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            ExpectSameModes(cut);
            ExpectSameRegions(cut, static_cast<std::int32_t>(4 * cut.size() + 64));
            if (HasFailure()) return;
        }
    }
}

TEST(FastPath, DamagedDocuments) {
    DocumentMaker maker(41);
    for (int round = 0; round < 400; ++round) {
        Bytes source = maker.Document(40);
        if (source.empty()) continue;
        // About one byte in a hundred changed, as the archive's damage does it.
        for (std::size_t flips = 1 + source.size() / 100; flips > 0; --flips) {
            source[maker.Below(static_cast<std::uint32_t>(source.size()))] ^=
                static_cast<std::uint8_t>(1 + maker.Below(255));
        }
        ExpectSameModes(source);
        ExpectSameRegions(source, static_cast<std::int32_t>(4 * source.size() + 64));
        if (HasFailure()) return;
    }
}

TEST(FastPath, OutputRoomRunsOutAtEveryUnit) {
    DocumentMaker maker(51);
    for (int round = 0; round < 40; ++round) {
        const Bytes source = maker.Document(25);
        const RegionResult roomy = RunRegion(Reading::Bulk, round % 3, source, 1 << 16);
        for (std::int32_t room = 0; room <= static_cast<std::int32_t>(roomy.units.size()) + 1; ++room) {
            ExpectSameRegions(source, room);
        }
        if (HasFailure()) return;
    }
}

// The bulk searches on their own, against the obvious loops, with the patterns planted
// at every offset near the ends of the 64- and 16-offset rounds; every other pair of
// rounds over ranges of several 64-offset rounds.
TEST(FastPath, SearchesFindTheFirstOffset) {
    DocumentMaker maker(61);
    const std::uint64_t marker = 0x6F666E4965676150;  // "PageInfo"
    for (int round = 0; round < 3000; ++round) {
        const std::size_t reach = (round / 2) % 2 == 0 ? 101 : 301;
        Bytes bytes(400 + 8);
        for (auto& byte : bytes) byte = maker.Below(4) == 0 ? 0xFF : static_cast<std::uint8_t>(maker.Below(3) + 0x4F);
        const std::size_t from = maker.Below(100);
        const std::size_t end = from + maker.Below(reach);
        if (maker.Below(2) == 0) {
            const std::size_t at = from + maker.Below(reach);
            for (int i = 0; i < 8; ++i)
                bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(marker >> (8 * i));
        }
        std::size_t expected = end;
        for (std::size_t q = from; q < end && expected == end; ++q) {
            if (BoundedInput::LoadCell(&bytes[q]) == static_cast<std::uint32_t>(marker) &&
                BoundedInput::LoadCell(&bytes[q + 4]) == marker >> 32) {
                expected = q;
            }
        }
        ASSERT_EQ(byte_scan::FindEightBytes(bytes.data(), from, end, marker), expected);

        const std::uint32_t first = 0xFFFFFFFF, second = round % 2 == 0 ? first : 0x4F4F50FF;
        expected = end;
        for (std::size_t q = from; q < end && expected == end; ++q) {
            const std::uint32_t cell = BoundedInput::LoadCell(&bytes[q]);
            if (cell == first || cell == second) expected = q;
        }
        ASSERT_EQ(byte_scan::FindCell(bytes.data(), from, end, first, second), expected);

        // Any of several markers in one pass: the first offset of any.
        const std::uint64_t others[] = {marker, 0x4F4F50FF4F4F50FFu, 0x5050505050505050u};
        const std::size_t count = 1 + static_cast<std::size_t>(round % 3);
        expected = end;
        for (std::size_t q = from; q < end && expected == end; ++q) {
            const std::uint64_t eight =
                BoundedInput::LoadCell(&bytes[q]) | std::uint64_t{BoundedInput::LoadCell(&bytes[q + 4])} << 32;
            for (std::size_t i = 0; i < count; ++i) {
                if (eight == others[i]) expected = q;
            }
        }
        ASSERT_EQ(byte_scan::FindAnyOfEightBytes(bytes.data(), from, end, others, count), expected);

        const std::uint8_t a = 0x50, b = round % 2 == 0 ? 0x51 : 0xFE;
        expected = end;
        for (std::size_t q = from; q < end && expected == end; ++q) {
            if (bytes[q] == a || bytes[q] == b) expected = q;
        }
        ASSERT_EQ(byte_scan::FindEitherByte(bytes.data(), from, end, a, b), expected);
    }
}

// A skip passes over an offset only where the cell-by-cell search would have read its
// cells inside the buffer and gone on; ranges that reach past the buffer's end stop
// before the first offset whose comparison would leave it.
TEST(FastPath, SkipsPassOverNoOffsetThatCouldStopASearch) {
    DocumentMaker maker(81);
    const CellPattern<2> marker = TextPattern("PageInfo");
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(maker.Below(120));
        for (auto& byte : bytes)
            byte = maker.Below(3) == 0 ? 0xFF : static_cast<std::uint8_t>("PageInfo"[maker.Below(8)]);
        // With an index of the marker's first offset over part of the bytes, or without.
        MarkerIndex markers;
        markers.Build(bytes, maker.Below(130), std::span(&marker, 1));
        const BoundedInput input(bytes, round % 2 == 0 ? &markers : nullptr);
        const std::int64_t from = maker.Below(130), last = from + maker.Below(40);
        const std::int64_t toMarker = input.SkipToMarker(from, last, marker);
        const std::int64_t toCell = input.SkipToCell(from, last, kSeparatorCell);
        ASSERT_GE(toMarker, from);
        ASSERT_LE(toMarker, last);
        ASSERT_GE(toCell, from);
        ASSERT_LE(toCell, last);
        for (std::int64_t q = from; q < toMarker; ++q) {
            ASSERT_TRUE(input.holds(q, 8) && !input.matches(q, marker)) << q;
        }
        for (std::int64_t q = from; q < toCell; ++q) {
            ASSERT_TRUE(input.holds(q, 4) && input.cell(q) != kSeparatorCell) << q;
        }
    }
}

TEST(FastPath, UnitsFromCellsKeepsEveryLowHalf) {
    DocumentMaker maker(71);
    for (std::size_t count = 0; count < 40; ++count) {
        Bytes cells(4 * count);
        for (auto& byte : cells) byte = static_cast<std::uint8_t>(maker.Below(256));
        std::u16string units(count + 1, kUntouched);
        byte_scan::UnitsFromCells(cells.data(), count, units.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(units[i], static_cast<char16_t>(cells[4 * i] | cells[4 * i + 1] << 8)) << count;
        }
        EXPECT_EQ(units[count], kUntouched);
    }
}

}  // namespace
