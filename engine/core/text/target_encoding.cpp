/*
 * Brings UTF-16 units into a target's byte form, little-endian UTF-16 or UTF-8, and hands the
 * bytes to a sink. WriteUnits picks the path: UTF-16 units go on unchecked, while UTF-8 goes
 * through EncodeUtf8 a bounded piece at a time, in one buffer used again for the next piece. The
 * replaced count is added to, not reset, so it runs on across pieces and calls. A sink that
 * returns false ends the writing at once.
 */
#include "text/target_encoding.h"

#include <algorithm>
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
        // A high surrogate at the end of the units counts as lone even if its other half opens the
        // next call, so a caller must not cut a pair.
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

bool WriteUnits(const ByteSink& sink, TargetEncoding encoding, std::u16string_view units, std::int64_t& replaced) {
    if (units.empty()) return true;
    if (encoding == TargetEncoding::Utf16LittleEndian) {
        if constexpr (std::endian::native == std::endian::little) {
            return sink(units.data(), units.size() * sizeof(char16_t));
        } else {
            std::vector<char16_t> piece;
            while (!units.empty()) {
                const std::size_t take = std::min(units.size(), kUtf8PieceUnits);
                piece.assign(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(take));
                // Swapped in a copy, since the caller's units are read-only: 0x1820 becomes
                // 0x2018.
                for (char16_t& unit : piece) unit = static_cast<char16_t>(unit >> 8 | unit << 8);
                if (!sink(piece.data(), piece.size() * sizeof(char16_t))) return false;
                units.remove_prefix(take);
            }
            return true;
        }
    }

    // Room for the worst case, 16384 * 3 = 49152 bytes. A surrogate pair makes 4 bytes out of two
    // units, within the 6 set aside for them.
    std::vector<char> piece(kUtf8PieceUnits * kMaxUtf8BytesPerUnit);
    std::u16string_view rest = units;
    while (!rest.empty()) {
        std::size_t take = rest.size() < kUtf8PieceUnits ? rest.size() : kUtf8PieceUnits;
        // A surrogate pair is never cut in two between pieces.
        if (take < rest.size() && IsHighSurrogate(rest[take - 1])) --take;
        const std::size_t bytes = EncodeUtf8(rest.substr(0, take), piece.data(), replaced);
        if (!sink(piece.data(), bytes)) return false;
        rest.remove_prefix(take);
    }
    return true;
}

}  // namespace qandor
