// One bit per cell of a stretch of character cells: which cells are gaps, which could be
// run lengths, where runs end. A bit a cell instead of an index a cell keeps the search
// within an eighth of a byte a cell of the input, however long the stretch. The words
// lie in a zeroed block (job/zeroed_buffer.h): one that a long stretch grows large is a
// mapping of huge pages, so that its first touch is a few faults, not one each 4 KiB.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "buffers/zeroed_buffer.h"

namespace qandor {

class CellBits {
public:
    // All bits clear, for a stretch of `cells` cells (grow() makes room for more).
    void reset(std::size_t cells) {
        std::fill_n(words_.begin(), used_, 0);
        used_ = 0;
        grow(cells);
    }

    // Room for cells [0, cells); the new ones clear.
    void grow(std::size_t cells) {
        const std::size_t words = cells / 64 + 1;
        if (words <= used_) return;
        if (words > words_.size()) {
            // A larger block, zeroed; the words in use come along. The first has room for
            // the stretches of a document of some kilobytes, which then take one block,
            // not one for each doubling. Past 64 KiB a block grows straight to the size
            // of a mapping of its own (1 MiB).
            std::size_t room = std::max({words, 2 * words_.size(), kLeastWords});
            if (room > kSmallWords) room = std::max(room, kMappedWords);
            ZeroedBuffer<std::uint64_t> larger(room);
            std::copy_n(words_.begin(), used_, larger.span().begin());
            storage_ = std::move(larger);
            words_ = storage_.span();
        }
        used_ = words;
    }

    // The same bits as `other`, for a stretch of `cells` cells.
    void copy(const CellBits& other, std::size_t cells) {
        reset(cells);
        std::copy_n(other.words_.begin(), std::min(used_, other.used_), words_.begin());
    }

    void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    void clear(std::size_t i) { words_[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
    bool operator[](std::size_t i) const { return (words_[i / 64] >> (i % 64) & 1) != 0; }

    // Sets the cells first + k for the bits k of `mask` (at most 32 bits; room for them).
    void setMask(std::size_t first, std::uint32_t mask) {
        const std::uint64_t wide = mask;
        const std::size_t shift = first % 64;
        words_[first / 64] |= wide << shift;
        if (shift > 32) words_[first / 64 + 1] |= wide >> (64 - shift);
    }

    // The first cell in [from, limit) whose bit is `value`, or `limit` when there is none;
    // limit at most the cells of the stretch.
    std::size_t next(std::size_t from, std::size_t limit, bool value) const {
        if (from >= limit) return limit;
        const std::uint64_t flip = value ? 0 : ~std::uint64_t{0};
        std::size_t w = from / 64;
        std::uint64_t word = (words_[w] ^ flip) & (~std::uint64_t{0} << (from % 64));
        while (word == 0) {
            if (++w >= used_ || 64 * w >= limit) return limit;
            word = words_[w] ^ flip;
        }
        return std::min(limit, 64 * w + static_cast<std::size_t>(std::countr_zero(word)));
    }

    // The 64 bits of cells [64 w, 64 w + 64).
    std::uint64_t word(std::size_t w) const { return words_[w]; }
    // How many words hold the cells of the stretch.
    std::size_t words() const { return used_; }

private:
    static constexpr std::size_t kLeastWords = 64;  // 4096 cells, 512 bytes
    static constexpr std::size_t kSmallWords = (std::size_t{64} << 10) / sizeof(std::uint64_t);
    static constexpr std::size_t kMappedWords = (std::size_t{1} << 20) / sizeof(std::uint64_t);

    ZeroedBuffer<std::uint64_t> storage_;
    std::span<std::uint64_t> words_;  // storage_'s words
    std::size_t used_ = 0;            // words in use; those behind them are all clear
};

// Calls visit(i) for every cell i below `cells` whose bit is set in `bits(w)` (the word w
// of a mix of bit sets), first to last. Bits are read a word at a time, before the visits
// of that word: a visit may change bits of the cell it visits.
template <typename Word, typename Visit>
void ForEachCellUp(std::size_t cells, Word bits, Visit visit) {
    const std::size_t words = cells / 64 + 1;
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t word = bits(w); word != 0; word &= word - 1) {
            const std::size_t i = 64 * w + static_cast<std::size_t>(std::countr_zero(word));
            if (i >= cells) return;
            visit(i);
        }
    }
}

// The same, last to first.
template <typename Word, typename Visit>
void ForEachCellDown(std::size_t cells, Word bits, Visit visit) {
    for (std::size_t w = cells / 64 + 1; w-- > 0;) {
        for (std::uint64_t word = bits(w); word != 0;) {
            const auto top = static_cast<std::size_t>(63 - std::countl_zero(word));
            word &= ~(std::uint64_t{1} << top);
            const std::size_t i = 64 * w + top;
            if (i < cells) visit(i);
        }
    }
}

}  // namespace qandor
