// The vocabulary in which format mode reads a WPS2002 document: 32-bit little-endian
// cells at any byte offset, and the fixed patterns that all three decoders know.
#pragma once

#include "bounded_input.h"

// 0D 00 00 00 00 00 00 00: ends a paragraph; written as CR LF.
inline constexpr CellPattern<2> kParagraphMark = {0x0000000D, 0x00000000};

// FF FF FF FF: stands where a header's counts are anchored.
inline constexpr std::uint32_t kSeparatorCell = 0xFFFFFFFF;

// A character cell carries one UTF-16 code unit in its low 16 bits.
inline char16_t CharacterUnit(std::uint32_t cell) { return static_cast<char16_t>(cell & 0xFFFF); }
