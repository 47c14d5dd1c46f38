#include "deflate_in_pieces.h"

#include <zlib.h>

#include <algorithm>

namespace qandor {

namespace {

// Deflate's fastest level: the parts are large XML, which compresses well even so.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kMostWorkers = 4;

// Deflates a piece on its own, primed with the bytes before it.
void DeflatePiece(PieceDeflater::Piece& piece) {
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.failed = true;
        return;
    }
    const auto* data = reinterpret_cast<const Bytef*>(piece.data.data());
    bool ok = piece.dictionary.empty() ||
              deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(piece.dictionary.data()),
                                   static_cast<uInt>(piece.dictionary.size())) == Z_OK;
    // Room for the whole piece at once: deflateBound plus the sync flush's empty block.
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(piece.data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(piece.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
    stream.avail_out = static_cast<uInt>(piece.bytes.size());
    if (ok) {
        const int result = deflate(&stream, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = piece.last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    }
    piece.bytes.resize(piece.bytes.size() - stream.avail_out);
    deflateEnd(&stream);
    piece.crc32 = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(piece.data.size())));
    piece.failed = !ok;
}

}  // namespace

PieceDeflater::~PieceDeflater() {
    {
        const std::lock_guard lock(mutex_);
        abandon_ = true;
    }
    changed_.notify_all();
    workers_.clear();  // each worker ends after the piece it is on
}

void PieceDeflater::Append(std::string_view data) {
    // A whole piece is handed over only once more data follows it: the last piece,
    // however long, is deflated as the stream's end.
    while (!data.empty()) {
        if (pending_.size() == kDeflatePieceBytes) Dispatch(false);
        const std::size_t take = std::min(data.size(), kDeflatePieceBytes - pending_.size());
        pending_.append(data.substr(0, take));
        data.remove_prefix(take);
    }
}

void PieceDeflater::Dispatch(bool last) {
    Piece piece;
    piece.dictionary = tail_;
    piece.last = last;
    // The next piece's dictionary: the last 32 KiB of the data so far.
    if (pending_.size() >= kDeflateDictionaryBytes) {
        tail_.assign(pending_, pending_.size() - kDeflateDictionaryBytes, kDeflateDictionaryBytes);
    } else {
        tail_ += pending_;
        if (tail_.size() > kDeflateDictionaryBytes) tail_.erase(0, tail_.size() - kDeflateDictionaryBytes);
    }
    piece.data = std::move(pending_);
    pending_.clear();
    pending_.reserve(kDeflatePieceBytes);
    if (last && workers_.empty()) {
        // The whole data in one piece (a small part): deflated here, no thread started.
        DeflatePiece(piece);
        piece.length = piece.data.size();
        piece.done = true;
        const std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
        return;
    }
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
        waiting = pieces_.size() - nextToTake_;
    }
    changed_.notify_all();
    // A worker more while pieces wait and the cores allow.
    const std::size_t most = std::min<std::size_t>(kMostWorkers, std::max(1u, std::thread::hardware_concurrency()));
    if (waiting > 0 && workers_.size() < most) workers_.emplace_back([this] { Work(); });
}

void PieceDeflater::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return abandon_ || nextToTake_ < pieces_.size(); });
        if (abandon_) return;
        // A deque keeps its elements in place as it grows at the end.
        Piece& piece = pieces_[nextToTake_++];
        lock.unlock();
        DeflatePiece(piece);
        // The data is let go at once: only the deflated bytes wait for Finish.
        piece.length = piece.data.size();
        std::string().swap(piece.data);
        std::string().swap(piece.dictionary);
        lock.lock();
        piece.done = true;
        changed_.notify_all();
    }
}

std::optional<DeflatedData> PieceDeflater::Finish(const PieceGate& gate) {
    Dispatch(true);
    DeflatedData result;
    for (std::size_t index = 0;; ++index) {
        std::unique_lock lock(mutex_);
        if (index == pieces_.size()) break;
        changed_.wait(lock, [&] { return pieces_[index].done; });
        Piece& piece = pieces_[index];
        lock.unlock();
        if (piece.failed || gate.Stopped()) return std::nullopt;
        result.crc32 = index == 0 ? piece.crc32
                                  : static_cast<std::uint32_t>(
                                        crc32_combine(result.crc32, piece.crc32, static_cast<z_off_t>(piece.length)));
        result.bytes += piece.bytes;
        result.size += piece.length;
        std::string().swap(piece.bytes);
    }
    return result;
}

std::optional<DeflatedData> DeflateInPieces(std::string_view data, const PieceGate& gate) {
    PieceDeflater deflater;
    deflater.Append(data);
    return deflater.Finish(gate);
}

}  // namespace qandor
