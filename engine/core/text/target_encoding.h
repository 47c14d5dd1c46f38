// How units go to a target in its encoding (qandor/document_writers.h): UTF-16LE as
// they are, or UTF-8 a piece of bounded size at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "qandor/document_writers.h"

namespace qandor {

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

// Writes units in the encoding: UTF-16 in one write on a little-endian machine, UTF-8
// in pieces of bounded size. False when a write failed.
bool WriteUnits(const ByteSink& sink, TargetEncoding encoding, std::u16string_view units, std::int64_t& replaced);

}  // namespace qandor
