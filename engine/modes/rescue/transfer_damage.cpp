// Line ends converted, re-encoding and 7-bit channels, told from the bytes: each test
// stops at the first byte that shows the file was not so treated, so that a document
// that was not costs a few kilobytes of reading.
#include "rescue/transfer_damage.h"

#include <cstring>

#include "scan/byte_scan.h"
#include "stop/stop.h"

namespace qandor {

LineEndShape LineEndsOf(std::span<const std::uint8_t> bytes, const StopToken* stop) {
    bool loneLineFeed = false;
    bool loneReturn = false;
    bool pair = false;
    const std::size_t n = bytes.size();
    // Once a lone 0D is seen, only the 0A bytes can change the answer (each one tells a
    // pair or a lone line feed): the search then passes over the 0D bytes, which in a
    // document without any 0A is each paragraph mark.
    const auto next = [&](std::size_t from) {
        const std::uint8_t other = loneReturn ? 0x0A : 0x0D;
        return SearchInPieces(stop, from, n, [&](std::size_t begin, std::size_t end) {
            return byte_scan::FindEitherByte(bytes.data(), begin, end, 0x0A, other);
        });
    };
    // Both bytes stand rarely in most files, and a document shows both kinds of lone one
    // within its first kilobytes: a vector search from one to the next.
    std::size_t i = next(0);
    for (; i < n && !(loneLineFeed && loneReturn); i = next(i + 1)) {
        if (bytes[i] == 0x0A) {
            if (i == 0 || bytes[i - 1] != 0x0D) {
                loneLineFeed = true;
            } else {
                pair = true;
            }
        } else if (i + 1 < n && bytes[i + 1] == 0x0A) {
            pair = true;
        } else {
            loneReturn = true;
        }
    }
    return {pair && !loneLineFeed, pair && !loneReturn};
}

std::size_t DropReturnBeforeLineFeed(std::span<const std::uint8_t> bytes, std::uint8_t* out) {
    std::size_t written = 0;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == 0x0D && i + 1 < n && bytes[i + 1] == 0x0A) continue;
        out[written++] = bytes[i];
    }
    return written;
}

std::size_t DropLineFeedAfterReturn(std::span<const std::uint8_t> bytes, std::uint8_t* out) {
    std::size_t written = 0;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        out[written++] = bytes[i];
        if (bytes[i] == 0x0D && i + 1 < n && bytes[i + 1] == 0x0A) ++i;
    }
    return written;
}

void PutBackReturnBeforeLineFeed(std::uint8_t* bytes, std::size_t length, std::size_t originalLength) {
    std::size_t read = length;
    std::size_t write = originalLength;
    while (read > 0 && write > read) {
        const std::uint8_t byte = bytes[--read];
        bytes[--write] = byte;
        if (byte == 0x0A) bytes[--write] = 0x0D;
    }
}

void PutBackLineFeedAfterReturn(std::uint8_t* bytes, std::size_t length, std::size_t originalLength) {
    std::size_t read = length;
    std::size_t write = originalLength;
    while (read > 0 && write > read) {
        const std::uint8_t byte = bytes[--read];
        if (byte == 0x0D) bytes[--write] = 0x0A;
        bytes[--write] = byte;
    }
}

bool HoldsSevenBitsOnly(std::span<const std::uint8_t> bytes) {
    // Eight bytes a step, to the first high one (a document has one within its first few).
    std::size_t i = 0;
    for (; bytes.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (bytes[i] >= 0x80) return false;
    }
    return true;
}

bool IsUtf8WithHighBytes(std::span<const std::uint8_t> bytes) {
    bool high = false;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        high = true;
        std::size_t length = 0;
        std::uint32_t least = 0;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, least = 0x80, code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, least = 0x800, code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, least = 0x10000, code = lead & 0x07u;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (bytes[i + k] & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return high;
}

std::string_view TransferNoteText(TransferNote note) {
    switch (note) {
        case TransferNote::None: break;
        case TransferNote::LineEndsUndone: return "line ends converted by a text transfer: undone";
        case TransferNote::ReencodedUtf8: return "re-encoded as UTF-8: the Mongolian text is lost";
        case TransferNote::SevenBit: return "sent through a 7-bit channel: the Mongolian text is lost";
    }
    return {};
}

}  // namespace qandor
