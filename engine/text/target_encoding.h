// How the units that a mode produced go to the target: as the dialog writes them
// (UTF-16LE behind the byte-order mark FF FE), or as UTF-8 without a byte-order mark.
// Line ends stay as the modes wrote them in both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "job/files.h"

namespace qandor {

enum class TargetEncoding { Utf16LittleEndian, Utf8 };

// What is written as soon as the target is open, before the source is read: FF FE for
// UTF-16, nothing for UTF-8.
std::span<const std::uint8_t> ByteOrderMark(TargetEncoding encoding);

// Most bytes that EncodeUtf8 writes for one unit.
inline constexpr std::size_t kMaxUtf8BytesPerUnit = 3;

// Writes units as UTF-8 to `out`, which has room for kMaxUtf8BytesPerUnit bytes a
// unit, and returns the number of bytes written. A unit that is no part of a valid
// surrogate pair (a lone surrogate from damaged bytes) becomes U+FFFD and is added to
// `replaced`.
std::size_t EncodeUtf8(std::u16string_view units, char* out, std::int64_t& replaced);

// Units encoded to UTF-8 at a time: the buffer for them stays small whatever the
// source's size.
inline constexpr std::size_t kUtf8PieceUnits = 16 * 1024;

// Writes units in the encoding: UTF-16 in one write (turning `units` little-endian in
// place), UTF-8 in pieces of bounded size. False when a write failed.
bool WriteUnits(TargetFile& target, TargetEncoding encoding, std::span<char16_t> units, std::int64_t& replaced);

}  // namespace qandor
