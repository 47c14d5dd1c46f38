// The ZIP container: the parts back from libzip in order and unchanged, the first part
// stored with no extra field (as an .odt's mimetype must be), the same bytes each time.
#include "zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <thread>

namespace qandor {
namespace {

// Covers a stored part and deflated ones, with a long run of one letter that must shrink well.
std::vector<DocumentPart> SomeParts() {
    return {{"mimetype", "application/vnd.oasis.opendocument.text", false},
            {"content.xml", std::string(100000, 'x') + "<end/>", true},
            {"META-INF/manifest.xml", "<m/>", true}};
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
    EXPECT_LT(zip->size(), 10000u);  // the long part was deflated

    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves the buffer with its owner: libzip reads it in place, so the packed string must
    // stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(zip->data(), zip->size(), 0, &zipError);
    ASSERT_NE(source, nullptr);
    // The consistency flag makes libzip check the headers more strictly on opening, so an archive
    // with contradictory records fails here.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&zipError);
    ASSERT_EQ(zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_STREQ(zip_get_name(archive, i, 0), parts[i].name.c_str());
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        EXPECT_EQ(stat.comp_method, parts[i].compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        // The entry's size is the uncompressed one, so the buffer fits the whole part and a short
        // read shows in the count below.
        std::string read(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, read.data(), read.size()), static_cast<zip_int64_t>(read.size()));
        zip_fclose(file);
        EXPECT_EQ(read, parts[i].bytes);
    }
    // Closing also releases the source, which the archive owns since it was opened.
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

}  // namespace
}  // namespace qandor
