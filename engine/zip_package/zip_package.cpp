/*
 * Builds a ZIP archive in memory and returns its bytes. PackZip opens an archive on a growable
 * buffer source, adds the parts as entries that only point at the caller's bytes, and closes it;
 * zip_close is where the data is read, compressed and written. ReadAll then copies the container
 * out of the same source. On failure the error text is copied before the object that holds it is
 * released.
 */
#include "zip_package.h"

#include <zip.h>

#include <memory>

namespace qandor {

namespace {

// The DOS epoch: 1980-01-01 00:00:00 (date: year-1980 << 9 | month << 5 | day).
constexpr zip_uint16_t kDosTime = 0;
// Year field 0, month 1, day 1: 32 + 1 = 33. Month and day count from 1, so a plain 0 would be no
// real date.
constexpr zip_uint16_t kDosDate = (1 << 5) | 1;
// Deflate's fastest level: the parts are large XML, which compresses well even so.
constexpr zip_uint32_t kDeflateLevel = 1;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// Reads the whole of the finished archive back out of its buffer source.
std::optional<std::string> ReadAll(zip_source_t* source, std::string& error) {
    if (zip_source_open(source) < 0) {
        error = ErrorText(zip_source_error(source));
        return std::nullopt;
    }
    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size only saves regrowth; without it the loop below still reads to the end.
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) bytes.reserve(stat.size);
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_source_read(source, buffer, sizeof buffer);
        if (got < 0) {
            error = ErrorText(zip_source_error(source));
            zip_source_close(source);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    zip_source_close(source);
    return bytes;
}

}  // namespace

std::optional<std::string> PackZip(std::span<const DocumentPart> parts, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!buffer) {
        error = ErrorText(&zipError);
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    // The archive writes into the buffer source, which outlives it to be read back.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        error = ErrorText(&zipError);
        zip_error_fini(&zipError);
        // The archive did not take over the extra reference, so it is dropped here; buffer drops
        // its own on return.
        zip_source_free(buffer.get());
        return std::nullopt;
    }
    zip_error_fini(&zipError);

    bool added = true;
    for (const DocumentPart& part : parts) {
        // The final 0 leaves the bytes with the caller: no copy is made, so parts must stay alive
        // and unchanged until zip_close has read them.
        zip_source_t* data = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        if (data == nullptr) {
            added = false;
            break;
        }
        const zip_int64_t index = zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns data only once the add has succeeded.
            zip_source_free(data);
            added = false;
            break;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                     part.compress ? kDeflateLevel : 0) < 0 ||
            zip_file_set_dostime(archive, at, kDosTime, kDosDate, 0) < 0) {
            added = false;
            break;
        }
    }
    if (!added) {
        error = ErrorText(zip_get_error(archive));
        zip_discard(archive);
        return std::nullopt;
    }
    if (zip_close(archive) < 0) {
        error = ErrorText(zip_get_error(archive));
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        return std::nullopt;
    }
    return ReadAll(buffer.get(), error);
}

}  // namespace qandor
