// A large part deflated a piece at a time on several cores, by zlib: each piece of 1 MiB
// is deflated on its own (with the 32 KiB before it as its dictionary) and ended on a
// byte boundary by a sync flush, the last one by the stream's end, so that the pieces
// laid end to end are one deflate stream. The bytes depend on the data alone, not on
// how many cores did the work nor on how the data was handed over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qandor/document_parts.h"

namespace qandor {

struct DeflatedData {
    std::string bytes;        // the raw deflate stream (no zlib or gzip wrapper)
    std::uint32_t crc32 = 0;  // of the data, as ZIP wants it
    std::uint64_t size = 0;   // of the data
};

// Takes the data as it is made: each whole piece goes to the workers while the caller
// goes on making the rest. Finish gives the stream; ended without it (a stop), the
// workers drop what is left.
class PieceDeflater {
public:
    PieceDeflater() = default;
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;
    ~PieceDeflater();

    // The next bytes of the data (copied).
    void Append(std::string_view data);
    // The whole stream; nothing when the gate asked for a stop (it is asked after each
    // piece, on the calling thread) or zlib failed.
    std::optional<DeflatedData> Finish(const PieceGate& gate);

    struct Piece {
        std::string dictionary;  // the 32 KiB before the piece
        std::string data;
        bool last = false;
        std::size_t length = 0;  // of the data, kept once the data is let go
        std::string bytes;       // deflated
        std::uint32_t crc32 = 0;
        bool done = false;
        bool failed = false;
    };

private:
    void Dispatch(bool last);
    void Work();

    std::string pending_;  // the piece being filled
    std::string tail_;     // the last 32 KiB handed over
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;    // every piece handed over, in order
    std::size_t nextToTake_ = 0;  // the first piece no worker took yet
    bool abandon_ = false;
    std::vector<std::jthread> workers_;
};

// The data deflated in pieces at once: the same bytes as a PieceDeflater fed it.
std::optional<DeflatedData> DeflateInPieces(std::string_view data, const PieceGate& gate);

}  // namespace qandor
