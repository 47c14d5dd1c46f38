/*
 * Splits data into pieces, deflates them on worker threads and joins the results into one raw
 * deflate stream with its CRC-32. Workers claim piece numbers from a shared counter, fill the
 * matching slot under the mutex and signal; the calling thread waits for the slots in index order,
 * whatever order they finish in. A failed piece or a stop from the gate sets a flag that ends the
 * workers, and the partial result is dropped.
 */
#include "deflate_in_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qandor {

namespace {

// Deflate's fastest level: the parts are large XML, which compresses well even so.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kDictionaryBytes = 32 * 1024;
constexpr unsigned kMostWorkers = 4;

struct Piece {
    std::string bytes;
    std::uint32_t crc32 = 0;
    bool done = false;
    bool failed = false;
};

// Deflates data[begin, end) on its own, primed with the bytes before it.
void DeflatePiece(std::string_view data, std::size_t begin, std::size_t end, Piece& piece) {
    z_stream stream{};
    // Negative window bits give raw deflate, here with a 32 KiB window, the same reach as
    // kDictionaryBytes.
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.failed = true;
        return;
    }
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    // Empty for the first piece, the full 32 KiB from the second on. A reader of the joined stream
    // still has those bytes in its window, so matches may reach back across the join.
    const std::size_t dictionary = std::min(begin, kDictionaryBytes);
    bool ok = dictionary == 0 ||
              deflateSetDictionary(&stream, bytes + begin - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
    const bool last = end == data.size();
    // Room for the whole piece at once: deflateBound plus the sync flush's empty block.
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(end - begin)) + 16);
    stream.next_in = const_cast<Bytef*>(bytes + begin);
    stream.avail_in = static_cast<uInt>(end - begin);
    stream.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
    stream.avail_out = static_cast<uInt>(piece.bytes.size());
    if (ok) {
        // Only the last piece may carry the final-block mark, because a reader of the stream stops
        // there.
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    }
    piece.bytes.resize(piece.bytes.size() - stream.avail_out);
    deflateEnd(&stream);
    // Taken over the piece's own bytes without the dictionary, so that crc32_combine can join the
    // sums.
    piece.crc32 = static_cast<std::uint32_t>(crc32(0, bytes + begin, static_cast<uInt>(end - begin)));
    piece.failed = !ok;
}

}  // namespace

std::optional<DeflatedData> DeflateInPieces(std::string_view data, const PieceGate& gate) {
    // Rounds up: 2.5 MiB gives three pieces. Empty data still gives one, so that a finished, empty
    // stream comes out.
    const std::size_t count = std::max<std::size_t>(1, (data.size() + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
    std::vector<Piece> pieces(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandon{false};
    std::mutex mutex;
    std::condition_variable pieceDone;

    const auto work = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            // A piece claimed after abandon is set stays undone; by then the calling thread has
            // stopped waiting.
            if (index >= count || abandon.load()) return;
            const std::size_t begin = index * kDeflatePieceBytes;
            Piece piece;
            DeflatePiece(data, std::min(begin, data.size()), std::min(begin + kDeflatePieceBytes, data.size()), piece);
            const std::lock_guard lock(mutex);
            pieces[index] = std::move(piece);
            pieces[index].done = true;
            pieceDone.notify_all();
        }
    };
    // The workers deflate; the calling thread gathers the pieces in order and asks the
    // gate after each one.
    const std::size_t workers =
        std::min<std::size_t>({count, kMostWorkers, std::max(1u, std::thread::hardware_concurrency())});
    // Declared after everything that work refers to, so the threads are joined before any of it is
    // destroyed.
    std::vector<std::jthread> threads;
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);
    DeflatedData result;
    result.bytes.reserve(data.size() / 4);
    bool ok = true;
    for (std::size_t index = 0; index < count && ok; ++index) {
        {
            std::unique_lock lock(mutex);
            pieceDone.wait(lock, [&] { return pieces[index].done; });
        }
        Piece& piece = pieces[index];
        if (piece.failed || gate.Stopped()) {
            ok = false;
            break;
        }
        // crc32_combine needs the length of the piece being added: for 2.5 MiB, 1 MiB at index 1
        // and 0.5 MiB at index 2.
        const std::size_t length = std::min(kDeflatePieceBytes, data.size() - index * kDeflatePieceBytes);
        result.crc32 =
            index == 0
                ? piece.crc32
                : static_cast<std::uint32_t>(crc32_combine(result.crc32, piece.crc32, static_cast<z_off_t>(length)));
        result.bytes += piece.bytes;
        piece.bytes = {};
    }
    if (!ok) {
        abandon = true;
        threads.clear();  // each worker ends after the piece it is on
        return std::nullopt;
    }
    return result;
}

}  // namespace qandor
