// Appends UTF-16 code units to a fixed stretch of the output buffer. A unit that would
// not fit throws OutputFull: format mode then ends with the buffer full.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace qandor {

struct OutputFull {};

class UnitWriter {
public:
    explicit UnitWriter(std::span<char16_t> room) : room_(room) {}

    // Units written so far: a region decoder's region count.
    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return static_cast<std::int32_t>(room_.size()); }
    std::span<char16_t> rest() const { return room_.subspan(static_cast<std::size_t>(count_)); }
    // Units that still fit.
    std::int32_t room() const { return capacity() - count_; }

    void Put(char16_t unit) {
        if (count_ >= capacity()) throw OutputFull{};
        room_[static_cast<std::size_t>(count_)] = unit;
        ++count_;
    }

    // As unit by unit: what fits is written, and then OutputFull thrown when not all did.
    void Put(std::u16string_view units) {
        const std::size_t fits = std::min(units.size(), static_cast<std::size_t>(room()));
        std::copy_n(units.data(), fits, room_.data() + count_);
        count_ += static_cast<std::int32_t>(fits);
        if (fits < units.size()) throw OutputFull{};
    }

    // The next `units` places, taken as written; they must fit (see room()).
    std::span<char16_t> Claim(std::int32_t units) {
        if (units < 0 || units > room()) throw OutputFull{};
        const std::span<char16_t> claimed =
            room_.subspan(static_cast<std::size_t>(count_), static_cast<std::size_t>(units));
        count_ += units;
        return claimed;
    }

    // Takes over units that a writer over rest() has put.
    void Advance(std::int32_t units) { count_ += units; }

    void PutLineEnd() {
        Put(u'\r');
        Put(u'\n');
    }

private:
    std::span<char16_t> room_;
    std::int32_t count_ = 0;
};

}  // namespace qandor
