// Random numbers from a seed, the same on every platform (SplitMix64): sample
// documents and benchmark files are reproducible byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // In [0, n); n > 0.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    // In [low, high].
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
        return low + static_cast<std::uint32_t>(Below(std::uint64_t{high} - low + 1));
    }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }

    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    std::uint64_t state_;
};
