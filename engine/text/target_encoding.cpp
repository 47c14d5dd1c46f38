/*
 * Turns UTF-16 units into the target's bytes. WriteUnits hands UTF-16 over in a single write,
 * while for UTF-8 it passes the units through EncodeUtf8 and one reused buffer, piece by piece.
 * The caller's replaced count is added to and never reset, so it runs on over several calls.
 */
#include "text/target_encoding.h"

#include <bit>
#include <vector>

#include "text/utf8.h"

namespace qandor {

namespace {

constexpr std::uint8_t kUtf16ByteOrderMark[] = {0xFF, 0xFE};
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::span<const std::uint8_t> ByteOrderMark(TargetEncoding encoding) {
    if (encoding == TargetEncoding::Utf8) return {};
    return kUtf16ByteOrderMark;
}

std::size_t EncodeUtf8(std::u16string_view units, char* out, std::int64_t& replaced) {
    char* const start = out;
    const std::size_t count = units.size();
    for (std::size_t i = 0; i < count; ++i) {
        char32_t code = units[i];
        // D83D DE00 becomes U+1F600, four bytes for two units; a high surrogate that is the last
        // unit has no partner and is replaced.
        if (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            code = CombineSurrogates(units[i], units[i + 1]);
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            code = kReplacement;
            ++replaced;
        }
        out = PutUtf8(code, out);
    }
    return static_cast<std::size_t>(out - start);
}

bool WriteUnits(TargetFile& target, TargetEncoding encoding, std::span<char16_t> units, std::int64_t& replaced) {
    if (units.empty()) return true;
    if (encoding == TargetEncoding::Utf16LittleEndian) {
        if constexpr (std::endian::native == std::endian::big) {
            // Swaps the caller's own units (0x1820 becomes 0x2018), so they no longer read as text
            // afterwards.
            for (char16_t& unit : units) unit = static_cast<char16_t>(unit >> 8 | unit << 8);
        }
        return target.Write(units.data(), units.size_bytes());
    }

    std::vector<char> piece(kUtf8PieceUnits * kMaxUtf8BytesPerUnit);
    std::u16string_view rest(units.data(), units.size());
    while (!rest.empty()) {
        std::size_t take = rest.size() < kUtf8PieceUnits ? rest.size() : kUtf8PieceUnits;
        // A surrogate pair is never cut in two between pieces.
        if (take < rest.size() && IsHighSurrogate(rest[take - 1])) --take;
        const std::size_t bytes = EncodeUtf8(rest.substr(0, take), piece.data(), replaced);
        if (!target.Write(piece.data(), bytes)) return false;
        // Before the last piece, take is at least 16383 even when a pair was held back, so the
        // loop always moves on.
        rest.remove_prefix(take);
    }
    return true;
}

}  // namespace qandor
