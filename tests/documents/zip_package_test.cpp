// The ZIP container: the parts back from libzip in order and unchanged, the first part
// stored with no extra field (as an .odt's mimetype must be), the same bytes each time.
#include "zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "deflate_in_pieces.h"
#include "qandor/document_package.h"

namespace qandor {
namespace {

// Bytes that deflate only in part, several deflate pieces long and not a whole number of them.
std::string ManyPieces() {
    std::mt19937 random(7);
    std::string bytes;
    while (bytes.size() < 3 * kDeflatePieceBytes + 12345)
        bytes += "<w:t>" + std::to_string(random() % 100000) + "</w:t>";
    return bytes;
}

std::vector<DocumentPart> SomeParts() {
    return {{"mimetype", "application/vnd.oasis.opendocument.text", false},
            {"content.xml", std::string(100000, 'x') + "<end/>", true},
            {"META-INF/manifest.xml", "<m/>", true},
            {"word/document.xml", ManyPieces(), true},
            {"empty.xml", "", true}};
}

// ZIP numbers have their low byte first: 0x21 0x00 reads as 0x21. The casts to unsigned char keep
// a byte from 0x80 up from being sign-extended into the other half. Both bytes must lie inside the
// string.
std::uint16_t Le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

TEST(ZipPackage, PartsComeBackInOrderAndUnchanged) {
    const std::vector<DocumentPart> parts = SomeParts();
    std::string error;
    const std::optional<std::string> zip = PackZip(parts, error);
    ASSERT_TRUE(zip) << error;
    EXPECT_LT(zip->size(), parts[3].bytes.size() / 2);  // the long parts were deflated

    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(zip->data(), zip->size(), 0, &zipError);
    ASSERT_NE(source, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&zipError);
    ASSERT_EQ(zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_STREQ(zip_get_name(archive, i, 0), parts[i].name.c_str());
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        EXPECT_EQ(stat.comp_method, parts[i].compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        std::string read(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        ASSERT_NE(file, nullptr);
        // libzip reads the whole entry and checks it against its CRC.
        EXPECT_EQ(zip_fread(file, read.data(), read.size()), static_cast<zip_int64_t>(read.size()));
        zip_fclose(file);
        EXPECT_EQ(read, parts[i].bytes);
    }
    zip_close(archive);
}

TEST(ZipPackage, FirstPartStoredBareAtTheDosEpoch) {
    std::string error;
    const std::optional<std::string> zip = PackZip(SomeParts(), error);
    ASSERT_TRUE(zip) << error;
    // The fixed local header takes 30 bytes and the name 8, so the data starts at 38. Checked
    // first because the reads below index the string directly.
    ASSERT_GT(zip->size(), 38u);
    EXPECT_EQ(zip->substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(Le16(*zip, 8), 0);      // stored
    EXPECT_EQ(Le16(*zip, 10), 0);     // 00:00:00
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0,
    // 1 and 1 give 32 + 1 = 0x21.
    EXPECT_EQ(Le16(*zip, 12), 0x21);  // 1980-01-01
    EXPECT_EQ(Le16(*zip, 26), 8);     // the name's length
    EXPECT_EQ(Le16(*zip, 28), 0);     // no extra field
    EXPECT_EQ(zip->substr(30, 8), "mimetype");
    // With no extra field the 39 bytes of the media type follow the name at once, readable without
    // unpacking.
    EXPECT_EQ(zip->substr(38, 39), "application/vnd.oasis.opendocument.text");
}

TEST(ZipPackage, SamePartsSameBytes) {
    std::string error;
    const std::optional<std::string> first = PackZip(SomeParts(), error);
    // A time stamp taken from the clock would differ between the two packs and so change the
    // bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // into another second of the clock
    const std::optional<std::string> second = PackZip(SomeParts(), error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(*first, *second);
}

// A document long enough for many pieces of conversion and of deflate.
ExtractedDocument LongDocument() {
    auto units = std::make_shared<std::u16string>();
    for (int i = 0; units->size() < 1500000; ++i) *units += i % 9 == 0 ? u"\uE2F1\uE27A\uE2EB\r\n" : u"\uE2F1 ab ";
    ExtractedDocument document;
    document.units = *units;
    document.storage = units;
    Section body;
    body.kind = SectionKind::BodyText;
    body.whole = body.text = {0, static_cast<std::int32_t>(units->size())};
    document.sections = {body};
    return document;
}

// A token that asks for a stop once `stopAfter` pieces are done; counts the pieces.
struct CountingStop {
    std::atomic<int> flag{0};
    int pieces = 0;
    PieceGate Gate(int stopAfter) {
        return {StopToken(flag),
                [this, stopAfter] {
                    if (++pieces == stopAfter) flag = 2;
                },
                {}};
    }
};

// A stop asked for after any piece, of the layout or of the deflate, ends the packing
// there: no file, and no piece looked at after it.
TEST(ZipPackage, StopAfterAnyPieceGivesNoFile) {
    const ExtractedDocument document = LongDocument();
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        CountingStop whole;
        WriteCounts counts;
        std::string error;
        ASSERT_TRUE(PackParts(kind, document, {u"t.wps", "Qandor", "3"}, counts, error, whole.Gate(-1))) << error;
        const int total = whole.pieces;
        ASSERT_GT(total, 26);  // 23 pieces of conversion, the rest deflate
        for (int stopAfter : {1, 12, 24, 25, total - 1, total}) {
            CountingStop stop;
            std::string why;
            EXPECT_FALSE(PackParts(kind, document, {u"t.wps", "Qandor", "3"}, counts, why, stop.Gate(stopAfter)))
                << stopAfter;
            EXPECT_EQ(why, "stopped");
            EXPECT_EQ(stop.pieces, stopAfter);
        }
    }
}

// Pieces laid end to end are one deflate stream whatever the size, its CRC the data's.
TEST(ZipPackage, DeflatedPiecesInflateToTheData) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, kDeflatePieceBytes, kDeflatePieceBytes + 1, 3 * kDeflatePieceBytes + 12345}) {
        const std::string data = ManyPieces().substr(0, size);
        const std::optional<DeflatedData> deflated = DeflateInPieces(data, {});
        ASSERT_TRUE(deflated);
        std::string error;
        const std::optional<std::string> zip = PackZip(std::vector<DocumentPart>{{"d", data, true}}, error);
        ASSERT_TRUE(zip) << error;
        zip_error_t zipError;
        zip_error_init(&zipError);
        zip_source_t* source = zip_source_buffer_create(zip->data(), zip->size(), 0, &zipError);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
        ASSERT_NE(archive, nullptr);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
        EXPECT_EQ(stat.crc, deflated->crc32);
        EXPECT_EQ(stat.comp_size, deflated->bytes.size());
        std::string read(size + 1, '\0');
        zip_file_t* file = zip_fopen_index(archive, 0, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, read.data(), read.size()), static_cast<zip_int64_t>(size));
        read.resize(size);
        EXPECT_EQ(read, data);
        zip_fclose(file);
        zip_close(archive);
    }
}

// Fed in stretches of any length as the data is made, the deflater gives the bytes
// that the whole data at once gives.
TEST(ZipPackage, DeflatedAsMadeIsDeflatedAtOnce) {
    const std::string data = ManyPieces();
    const std::optional<DeflatedData> atOnce = DeflateInPieces(data, {});
    ASSERT_TRUE(atOnce);
    for (std::size_t stretch : {std::size_t{1000}, kDeflatePieceBytes, kDeflatePieceBytes + 7}) {
        PieceDeflater deflater;
        for (std::size_t at = 0; at < data.size(); at += stretch)
            deflater.Append(std::string_view(data).substr(at, stretch));
        const std::optional<DeflatedData> asMade = deflater.Finish({});
        ASSERT_TRUE(asMade);
        EXPECT_EQ(asMade->bytes, atOnce->bytes) << stretch;
        EXPECT_EQ(asMade->crc32, atOnce->crc32);
    }
}

// The document deflated while it is made packs to the bytes of its parts packed after.
TEST(ZipPackage, PackedWhileMadeIsPackedAfter) {
    const ExtractedDocument document = LongDocument();
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        std::size_t streamed = 0;
        PieceGate counting;
        counting.madeSoFar = [&](std::string_view bytes) { streamed += bytes.size(); };
        const DocumentParts parts =
            MakeDocument(kind, document.units, document.sections, {u"t.wps", "Q", "3"}, counting);
        EXPECT_GT(streamed, kStreamedStretch);
        EXPECT_EQ(streamed, parts.streamedBytes);
        std::string error;
        const std::optional<std::string> after = PackZip(parts.parts, error);
        WriteCounts counts;
        const std::optional<std::string> whileMade = PackParts(kind, document, {u"t.wps", "Q", "3"}, counts, error, {});
        ASSERT_TRUE(after && whileMade) << error;
        EXPECT_EQ(*whileMade, *after);
    }
}

}  // namespace
}  // namespace qandor
