/*
 * Makes a document's parts and packs them into a ZIP archive held in memory. PackDocument wraps
 * its stop token in a gate and calls PackParts, which has the parts made while a PieceDeflater
 * already works on the main one, then hands the rest to PackZip. PackZip deflates what is still
 * undeflated and gives libzip two kinds of callback state: a DeflatedSource to read each
 * compressed entry from, and one StringTarget to write the archive to. libzip reads the entries
 * only in zip_close, so the parts, deflated bytes and callback states have to outlive that call.
 */
#include "zip_package.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "deflate_in_pieces.h"
#include "qandor/document_package.h"

namespace qandor {

namespace {

// The DOS epoch: 1980-01-01 00:00:00 (date: year-1980 << 9 | month << 5 | day).
constexpr zip_uint16_t kDosTime = 0;
// The year field is 0 for 1980, so the value is 0 << 9 | 1 << 5 | 1 = 33. Zero would not do, since
// months and days count from 1.
constexpr zip_uint16_t kDosDate = (1 << 5) | 1;

// An entry's data handed to libzip already deflated (DeflateInPieces): its stat tells
// the method, both sizes and the CRC, so that libzip copies the bytes as they are.
struct DeflatedSource {
    // Borrowed from PackZip's vector. Null until the entry's turn comes, which also tells the
    // cleanup that `error` was never initialised.
    const DeflatedData* deflated = nullptr;
    std::uint64_t size = 0;  // of the data before deflate
    // Offset into the deflated bytes. It grows only by what a read hands out, so it cannot pass
    // their size and the subtraction in the read cannot wrap.
    zip_uint64_t readAt = 0;
    zip_error_t error;
};

// libzip calls this with a command and a buffer whose meaning depends on the command. A negative
// result means failure, with the reason left in the state's `error` for ZIP_SOURCE_ERROR to fetch.
zip_int64_t DeflatedSourceCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<DeflatedSource*>(state);
    const std::string& bytes = source.deflated->bytes;
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // The list of commands ends at -1; leaving that out would make the variadic call read
            // past its arguments.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_OPEN: source.readAt = 0; return 0;
        case ZIP_SOURCE_READ: {
            // A short count is normal and 0 means the end: 10 bytes read through an 8-byte buffer
            // give 8, then 2, then 0.
            const zip_uint64_t count = std::min<zip_uint64_t>(length, bytes.size() - source.readAt);
            std::memcpy(data, bytes.data() + source.readAt, count);
            source.readAt += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source.size;
            stat->comp_size = bytes.size();
            stat->comp_method = ZIP_CM_DEFLATE;
            // The CRC is that of the data before deflate, which is what ZIP records, not that of
            // the bytes handed out here.
            stat->crc = source.deflated->crc32;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
        // Nothing to release: the state belongs to PackZip, which finishes its error itself.
        case ZIP_SOURCE_FREE: return 0;
        default: zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// Where libzip writes the archive: a string that grows as it is written (libzip's own
// buffer source copies its fragments over and over, several times slower for a large
// document). libzip writes each entry's local header, its data, then seeks back to
// complete the header: writes may land before the end.
struct StringTarget {
    std::string bytes;    // the archive once committed
    // Kept apart from `bytes` so that a rollback drops a half-written archive without touching the
    // committed one. `readAt` counts in `bytes`, `writeAt` in `written`.
    std::string written;  // the archive being written
    zip_uint64_t readAt = 0;
    zip_uint64_t writeAt = 0;
    zip_error_t error;
};

// The same protocol as DeflatedSourceCommand, with the seek and write commands libzip needs of a
// source it writes an archive to.
zip_int64_t StringTargetCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& target = *static_cast<StringTarget*>(state);
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                  ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                  ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = target.bytes.size();
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN: target.readAt = 0; return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t count = std::min<zip_uint64_t>(length, target.bytes.size() - target.readAt);
            std::memcpy(data, target.bytes.data() + target.readAt, count);
            target.readAt += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_SEEK: {
            // The helper decodes the offset and origin from `data` and refuses a result outside 0
            // to the size, setting the error.
            const zip_int64_t at =
                zip_source_seek_compute_offset(target.readAt, target.bytes.size(), data, length, &target.error);
            if (at < 0) return -1;
            target.readAt = static_cast<zip_uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(target.readAt);
        case ZIP_SOURCE_BEGIN_WRITE:
            target.written.clear();
            target.writeAt = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            const auto* bytes = static_cast<const char*>(data);
            // The usual case, writing at the end, lets the string grow by its own steps instead of
            // zero-filling first.
            if (target.writeAt == target.written.size()) {
                target.written.append(bytes, length);
            } else {
                // A write that starts inside may still run past the end: with 100 bytes written,
                // 20 bytes at 90 grow the string to 110 and then cover 90 to 109. Completing a
                // header stays within the size and only overwrites.
                if (target.writeAt + length > target.written.size()) target.written.resize(target.writeAt + length);
                std::memcpy(target.written.data() + target.writeAt, bytes, length);
            }
            target.writeAt += length;
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            // Bounded by what is written so far, so a seek cannot leave a gap before the next
            // write.
            const zip_int64_t at =
                zip_source_seek_compute_offset(target.writeAt, target.written.size(), data, length, &target.error);
            if (at < 0) return -1;
            target.writeAt = static_cast<zip_uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(target.writeAt);
        case ZIP_SOURCE_COMMIT_WRITE:
            target.bytes = std::move(target.written);
            // A moved-from string has no specified content, so it is emptied explicitly.
            target.written.clear();
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE: target.written.clear(); return 0;
        case ZIP_SOURCE_REMOVE: target.bytes.clear(); return 0;
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&target.error, data, length);
        case ZIP_SOURCE_FREE: return 0;
        default: zip_error_set(&target.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

// Works in two passes: every compressed part is deflated first, where a stop can still be
// honoured, then the entries are added and zip_close lays them out. The gate is not asked again
// once libzip has started.
std::optional<std::string> PackZip(std::span<const DocumentPart> parts, std::string& error, const PieceGate& gate,
                                   std::span<std::optional<DeflatedData>> deflatedAlready) {
    // Deflated before libzip sees them, each part on several cores (libzip itself would
    // deflate on one, and without looking at a stop).
    std::vector<DeflatedData> deflated(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].compress) continue;
        // The span may be shorter than the parts, or empty; parts without an entry of their own
        // are deflated below.
        if (i < deflatedAlready.size() && deflatedAlready[i]) {
            deflated[i] = std::move(*deflatedAlready[i]);
            continue;
        }
        std::optional<DeflatedData> data = DeflateInPieces(parts[i].bytes, gate);
        if (!data) {
            // An empty result stands for both a stop and a zlib failure, so the token is asked
            // which it was.
            error = gate.stop.requested() ? "stopped" : "the deflate of a part failed";
            return std::nullopt;
        }
        deflated[i] = std::move(*data);
    }
    // Sized once and not grown afterwards, because libzip keeps pointers to the elements.
    std::vector<DeflatedSource> sources(parts.size());

    StringTarget target;
    zip_error_init(&target.error);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_function_create(StringTargetCommand, &target, &zipError);
    zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_TRUNCATE, &zipError);
    if (archive == nullptr) {
        error = zip_error_strerror(&zipError);
        // libzip takes the source over only when the open succeeds; after a failure it is still
        // ours to free.
        if (source != nullptr) zip_source_free(source);
        zip_error_fini(&zipError);
        zip_error_fini(&target.error);
        return std::nullopt;
    }
    zip_error_fini(&zipError);

    bool added = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const DocumentPart& part = parts[i];
        zip_source_t* data = nullptr;
        if (part.compress) {
            sources[i].deflated = &deflated[i];
            sources[i].size = deflated[i].size;
            zip_error_init(&sources[i].error);
            data = zip_source_function(archive, DeflatedSourceCommand, &sources[i]);
        } else {
            // The final 0 tells libzip not to free the buffer, which remains the part's and is not
            // copied.
            data = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        }
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // As with the open, a source is libzip's only once zip_file_add succeeded. A name already
        // in the archive also ends here, as overwriting was not asked for.
        if (index < 0) {
            if (data != nullptr) zip_source_free(data);
            added = false;
            break;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // Asking for deflate on a source whose stat already says deflate is what makes libzip copy
        // the bytes rather than compress them again. The fixed time keeps the clock out of the
        // output.
        if (zip_set_file_compression(archive, at, part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0 ||
            zip_file_set_dostime(archive, at, kDosTime, kDosDate, 0) < 0) {
            added = false;
            break;
        }
    }
    // zip_close writes the archive into the target and frees the sources.
    const bool closed = added && zip_close(archive) == 0;
    // Only the entries reached by the loop and compressed have an initialised error.
    for (DeflatedSource& each : sources) {
        if (each.deflated != nullptr) zip_error_fini(&each.error);
    }
    // A failed zip_close leaves the archive open, so it must be discarded. The message is copied
    // out first, because its text belongs to the archive; after a successful close the handle is
    // gone and must not be used.
    if (!closed) {
        error = zip_error_strerror(zip_get_error(archive));
        zip_discard(archive);
        zip_error_fini(&target.error);
        return std::nullopt;
    }
    zip_error_fini(&target.error);
    // A member is not moved implicitly on return; without the move the whole archive would be
    // copied.
    return std::move(target.bytes);
}

}  // namespace qandor

namespace qandor {

std::optional<std::string> PackParts(TargetKind kind, const ExtractedDocument& document,
                                     const DocumentProperties& properties, WriteCounts& counts, std::string& error,
                                     const PieceGate& gate) {
    // The main part is deflated on other cores while it is made.
    PieceDeflater body;
    // A copy, so the caller's stop token and afterPiece still apply while madeSoFar is replaced by
    // this function's own.
    PieceGate streaming = gate;
    // Runs on the thread making the document. Append copies the bytes, so the part's string may go
    // on growing and move in memory.
    streaming.madeSoFar = [&body](std::string_view bytes) { body.Append(bytes); };
    DocumentParts parts = MakeDocument(kind, document.units, document.sections, properties, streaming);
    // Set before the stop is looked at, so the caller's counts are overwritten on a stop too.
    counts.replacedUnits = parts.replacedUnits;
    counts.convertedUnits = parts.convertedUnits;
    if (parts.stopped) {
        error = "stopped";
        return std::nullopt;
    }
    std::vector<std::optional<DeflatedData>> deflated(parts.parts.size());
    for (std::size_t i = 0; i < parts.parts.size(); ++i) {
        if (parts.parts[i].name != parts.streamedPart || !parts.parts[i].compress) continue;
        // Only the rest is added: of a 2.5 MiB part with 2 MiB streamed, the last 0.5 MiB.
        // Appending from the start would put the streamed bytes into the entry twice.
        body.Append(std::string_view(parts.parts[i].bytes).substr(parts.streamedBytes));
        deflated[i] = body.Finish(gate);
        if (!deflated[i]) {
            error = gate.stop.requested() ? "stopped" : "the deflate of a part failed";
            return std::nullopt;
        }
        // Deflated, the part's XML is let go before the container is written.
        std::string().swap(parts.parts[i].bytes);
    }
    return PackZip(parts.parts, error, gate, deflated);
}

// no_zip_package.cpp defines this function and PackDocument as well, so a build links one of the
// two files.
bool CanPackDocuments() { return true; }

std::optional<std::string> PackDocument(TargetKind kind, const ExtractedDocument& document,
                                        const DocumentProperties& properties, WriteCounts& counts, std::string& error,
                                        StopToken stop) {
    // The two empty functions are afterPiece, which the gate tests before calling, and madeSoFar,
    // which PackParts sets in its own copy.
    return PackParts(kind, document, properties, counts, error, PieceGate{stop, {}, {}});
}

}  // namespace qandor
