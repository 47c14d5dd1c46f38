// Test documents written in the notation of the format's own description, one line a
// document. Tokens, separated by blanks:
//   123        a cell holding the number (4 bytes, little-endian)
//   'A'        the character cell 41 00 00 00
//   T          text-box tag        01 00 00 FF FF FF 00 00
//   P          paragraph mark      0D 00 00 00 00 00 00 00
//   F          separator cell      FF FF FF FF
//   Z          box terminator      50 00 00 00 00 0E 00 00
//   R          single-run marker   the cells 2 0 0 2 0 0
//   "text"     the bytes of the text (no blanks inside)
//   <41 0E>    the bytes given in hexadecimal
//   zeros:16   that many zero bytes
// Expected units read likewise: CR, LF, a letter or digit for its ASCII unit, and
// 0xE234 for any other unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> Fixture(std::string_view notation);
std::u16string Units(std::string_view notation);

// The input buffer of a document: its bytes followed by the 8 zero bytes of slack.
std::vector<std::uint8_t> WithSlack(const std::vector<std::uint8_t>& bytes);

// What a mode's output room holds before the mode runs, in the tests: the engine does not
// clear it, and a mode's units must never show what it held.
inline constexpr char16_t kUnclearedRoom = 0xA5A5;

// Units rendered back in the notation above, for readable failure messages.
std::string Describe(std::u16string_view units);
