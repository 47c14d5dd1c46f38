// The number of set bits of a word, without a call: the baseline x86-64 build has no
// POPCNT instruction, and std::popcount there is a call into the compiler's library.
#pragma once

#include <bit>
#include <cstdint>

namespace qandor {

constexpr int CountBits(std::uint64_t word) {
#if defined(__POPCNT__) || defined(__ARM_NEON) || defined(__aarch64__)
    return std::popcount(word);
#else
    // Bit counts of pairs, nibbles and bytes, then the bytes summed by one multiply.
    word -= word >> 1 & 0x5555555555555555ull;
    word = (word & 0x3333333333333333ull) + (word >> 2 & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((word * 0x0101010101010101ull) >> 56);
#endif
}

static_assert(CountBits(0) == 0 && CountBits(1) == 1 && CountBits(0xF0) == 4 && CountBits(~std::uint64_t{0}) == 64 &&
              CountBits(0x8000000000000001ull) == 2);

}  // namespace qandor
