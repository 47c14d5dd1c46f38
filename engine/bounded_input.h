// The one gate through which the format-mode routines read the input buffer.
// A read that would leave the buffer throws OutsideInput instead; the caller of a
// region decoder catches it and ends that region there.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

struct OutsideInput {};

// A fixed byte pattern held as the little-endian cells it is compared by.
template <std::size_t Cells>
using CellPattern = std::array<std::uint32_t, Cells>;

// The cells of an 8-byte text such as "CFrameTe".
constexpr CellPattern<2> TextPattern(const char (&text)[9]) {
    CellPattern<2> cells{};
    for (int i = 0; i < 8; ++i) {
        cells[i / 4] |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * (i % 4));
    }
    return cells;
}

class BoundedInput {
public:
    explicit BoundedInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

    bool holds(std::int64_t offset, std::int64_t length) const {
        return offset >= 0 && offset <= size() - length;
    }

    // The 4 bytes at offset as an unsigned little-endian number; cells need no alignment.
    std::uint32_t cell(std::int64_t offset) const {
        if (!holds(offset, 4)) throw OutsideInput{};
        return LoadCell(bytes_.data() + offset);
    }

    // Compares a pattern cell by cell, reading each cell only when all before it matched.
    template <std::size_t Cells>
    bool matches(std::int64_t offset, const CellPattern<Cells>& pattern) const {
        for (std::size_t i = 0; i < Cells; ++i) {
            if (cell(offset + 4 * static_cast<std::int64_t>(i)) != pattern[i]) return false;
        }
        return true;
    }

    static std::uint32_t LoadCell(const std::uint8_t* at) {
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
               std::uint32_t{at[3]} << 24;
    }

private:
    std::span<const std::uint8_t> bytes_;
};
