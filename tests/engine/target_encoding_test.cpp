/*
 * Checks how UTF-16 units become the bytes of an output file, at two levels. A table of short
 * strings goes straight through EncodeUtf8 into memory, which pins the byte sequences and the
 * count of replaced surrogates. The later tests send units through WriteUnits into a real file in
 * a temporary directory and compare what is read back, which covers text longer than one piece and
 * the UTF-16 form.
 */
#include <gtest/gtest.h>

#include "files.h"
#include "qandor/lossless_utf8.h"
#include "temp_dir.h"
#include "text/target_encoding.h"

using namespace qandor;

namespace {

struct Utf8Case {
    const char* name;
    std::u16string units;
    std::string bytes;
    // One for each surrogate without a partner, so a pair in the wrong order counts 2.
    std::int64_t replaced;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Encoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Encoding, EncodesAndReplacesLoneSurrogates) {
    const Utf8Case& c = GetParam();
    // EncodeUtf8 gets a bare pointer, so room for the longest result must exist beforehand. The
    // filler 0x55 shows up in the comparison if the returned length runs past the bytes written.
    std::string out(c.units.size() * kMaxUtf8BytesPerUnit, '\x55');
    std::int64_t replaced = 0;
    out.resize(EncodeUtf8(c.units, out.data(), replaced));
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(replaced, c.replaced);
}

// The zero case passes its length, as a plain literal would end at the zero. "A" stands apart
// after \xBD because the hex escape would otherwise take it in as a digit.
INSTANTIATE_TEST_SUITE_P(Units, Utf8Encoding,
                         testing::Values(Utf8Case{"AsciiAndLineEndsAsTheyStand", u"Hi\r\n\n", "Hi\r\n\n", 0},
                                         Utf8Case{"ZeroUnitKept", std::u16string(u"\0A", 2), std::string("\0A", 2), 0},
                                         Utf8Case{"TwoBytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF", 0},
                                         Utf8Case{"MenksoftThreeBytes", u"\uE234\uE34F", "\xEE\x88\xB4\xEE\x8D\x8F", 0},
                                         Utf8Case{"PairFourBytes", u"\U0001F600", "\xF0\x9F\x98\x80", 0},
                                         Utf8Case{"LoneHighBeforeUnit",
                                                  {0xD800, u'A'},
                                                  "\xEF\xBF\xBD"
                                                  "A",
                                                  1},
                                         Utf8Case{"LoneHighAtTheEnd", {u'A', 0xDBFF}, "A\xEF\xBF\xBD", 1},
                                         Utf8Case{"LoneLow", {0xDC80}, "\xEF\xBF\xBD", 1},
                                         Utf8Case{
                                             "PairTheWrongWayRound", {0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", 2}),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

std::vector<std::uint8_t> WriteToFile(const TempDir& dir, TargetEncoding encoding, std::u16string units,
                                      std::int64_t& replaced) {
    const std::filesystem::path file = dir / "out";
    Opened<TargetFile> target = TargetFile::Open(JobPath(file));
    EXPECT_TRUE(target);
    EXPECT_TRUE(WriteUnits([&](const void* bytes, std::size_t length) { return target->Write(bytes, length); },
                           encoding, units, replaced));
    // Closed before reading, so that the comparison sees the finished file.
    target->Close();
    return ReadBytes(file);
}

// UTF-8 goes out in pieces; a surrogate pair where one piece ends stays one character.
TEST(TargetEncoding, PairsSurviveThePieceBoundary) {
    TempDir dir;
    // With N units to a piece, the pair ends the first piece, lies across the boundary (high
    // surrogate at N-1, low at N), or begins the second piece.
    for (std::size_t before : {kUtf8PieceUnits - 2, kUtf8PieceUnits - 1, kUtf8PieceUnits}) {
        std::u16string units(before, u'a');
        units += u"\U0001F600";
        // The tail takes the total past 2N units, so a second boundary is crossed as well.
        units += std::u16string(kUtf8PieceUnits + 5, u'b');
        std::int64_t replaced = 0;
        const std::vector<std::uint8_t> bytes = WriteToFile(dir, TargetEncoding::Utf8, units, replaced);
        std::string expected(before, 'a');
        expected += "\xF0\x9F\x98\x80" + std::string(kUtf8PieceUnits + 5, 'b');
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << before;
        EXPECT_EQ(replaced, 0) << before;
    }
}

TEST(TargetEncoding, Utf16IsLittleEndianAndByteOrderMarkOnlyForIt) {
    TempDir dir;
    std::int64_t replaced = 0;
    const std::vector<std::uint8_t> bytes =
        WriteToFile(dir, TargetEncoding::Utf16LittleEndian, {u'A', 0xE234, 0xD800}, replaced);
    // E234 goes out as 34 E2, and the lone D800 is kept as 00 D8 rather than replaced. No mark
    // precedes the six bytes: WriteUnits leaves that to its caller.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x41, 0x00, 0x34, 0xE2, 0x00, 0xD8}));
    EXPECT_EQ(replaced, 0);

    const auto mark = ByteOrderMark(TargetEncoding::Utf16LittleEndian);
    EXPECT_EQ(std::vector<std::uint8_t>(mark.begin(), mark.end()), (std::vector<std::uint8_t>{0xFF, 0xFE}));
    EXPECT_TRUE(ByteOrderMark(TargetEncoding::Utf8).empty());
}

}  // namespace
