// A large part deflated a piece at a time on several cores, by zlib: each piece of 1 MiB
// is deflated on its own (with the 32 KiB before it as its dictionary) and ended on a
// byte boundary by a sync flush, the last one by the stream's end, so that the pieces
// laid end to end are one deflate stream. The bytes depend on the data alone, not on
// how many cores did the work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qandor/document_parts.h"

namespace qandor {

inline constexpr std::size_t kDeflatePieceBytes = std::size_t{1} << 20;

struct DeflatedData {
    std::string bytes;        // the raw deflate stream (no zlib or gzip wrapper)
    std::uint32_t crc32 = 0;  // of the data, as ZIP wants it
};

// Nothing when the gate asked for a stop (it is asked after each piece, on the calling
// thread) or zlib failed.
std::optional<DeflatedData> DeflateInPieces(std::string_view data, const PieceGate& gate);

}  // namespace qandor
