// The one gate through which the format-mode routines read the input buffer.
// A read that would leave the buffer throws OutsideInput instead; the caller of a
// region decoder catches it and ends that region there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "cells/text_cells.h"
#include "qandor/stop_token.h"
#include "scan/byte_scan.h"
#include "stop/stop.h"

namespace qandor {

struct OutsideInput {};

// A cell read where the read may lie outside what may be read, without a throw: its value,
// or kOutsideCell, which no cell is (it needs 33 bits; the separator cell FF FF FF FF is a
// cell like any other). Rescue mode's reads (rescue/cell_reader.h) give it.
using CellRead = std::uint64_t;
inline constexpr CellRead kOutsideCell = CellRead{1} << 32;

// The first offsets at which some 8-byte markers stand in the input, found together in
// one pass before the searches for them begin (see BoundedInput::SkipToMarker).
class MarkerIndex {
public:
    // Searches offsets 0 to end - 1 of `bytes` (reading up to end + 6) for each marker;
    // with a stop token, in pieces with a look at it between two.
    void Build(std::span<const std::uint8_t> bytes, std::int64_t end, std::span<const CellPattern<2>> markers,
               const StopToken* stop = nullptr) {
        count_ = std::min(markers.size(), kMost);
        const std::int64_t searchable = std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes.size()) - 7);
        end_ = std::clamp<std::int64_t>(end, 0, searchable);
        std::size_t firsts[kMost];
        for (std::size_t i = 0; i < count_; ++i) patterns_[i] = Pattern(markers[i]);
        SearchInPieces(stop, 0, static_cast<std::size_t>(end_), [&](std::size_t from, std::size_t to) {
            std::size_t piece[kMost];
            byte_scan::FindFirstOfEach(bytes.data() + from, to - from, patterns_, count_, piece);
            bool all = true;
            for (std::size_t i = 0; i < count_; ++i) {
                if (from == 0) firsts[i] = static_cast<std::size_t>(end_);
                if (firsts[i] == static_cast<std::size_t>(end_) && piece[i] < to - from) firsts[i] = from + piece[i];
                all = all && firsts[i] < static_cast<std::size_t>(end_);
            }
            return all ? from : to;  // on once some marker is still to be found
        });
        for (std::size_t i = 0; i < count_; ++i) firsts_[i] = static_cast<std::int64_t>(firsts[i]);
    }

    // Offsets below end() were all searched.
    std::int64_t end() const { return end_; }

    // The marker's first offset, or end() when it does not stand before end(); -1 when
    // the index does not hold the marker.
    std::int64_t first(const CellPattern<2>& marker) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (patterns_[i] == Pattern(marker)) return firsts_[i];
        }
        return -1;
    }

    static std::uint64_t Pattern(const CellPattern<2>& marker) {
        return std::uint64_t{marker[0]} | std::uint64_t{marker[1]} << 32;
    }

private:
    static constexpr std::size_t kMost = 8;
    std::uint64_t patterns_[kMost] = {};
    std::int64_t firsts_[kMost] = {};
    std::size_t count_ = 0;
    std::int64_t end_ = 0;
};

// How format mode goes through the input. Bulk passes over the stretches where a search
// cannot stop and copies runs of character cells in bulk: the way the job reads.
// StepByStep takes no skip and copies nothing in bulk, so the same routines read one
// offset, one cell and one unit at a time, each step as the format is read: the plain
// path that the bulk one is held to (it must give the same units, state and throws).
enum class Reading { Bulk, StepByStep };

class BoundedInput {
public:
    explicit BoundedInput(std::span<const std::uint8_t> bytes, const MarkerIndex* markers = nullptr,
                          Reading reading = Reading::Bulk, const StopToken* stop = nullptr)
        : bytes_(bytes), markers_(markers), bulk_(reading == Reading::Bulk), stop_(stop) {}

    // Throws StopAsked when the token given (if any) asks for a stop.
    void LookForStop() const { qandor::LookForStop(stop_); }

    // Whether the skips below and the bulk copies may pass over input (Reading::Bulk).
    bool bulk() const { return bulk_; }

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

    bool holds(std::int64_t offset, std::int64_t length) const { return offset >= 0 && offset <= size() - length; }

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

    // The bytes [offset, offset + length), which must lie inside the buffer.
    std::span<const std::uint8_t> view(std::int64_t offset, std::int64_t length) const {
        if (!holds(offset, length)) throw OutsideInput{};
        return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

    // How many whole cells lie inside the buffer from offset on.
    std::int64_t cellsInside(std::int64_t offset) const {
        return offset < 0 || offset > size() ? 0 : (size() - offset) / 4;
    }

    // Skips for the forward searches of format mode. Each returns the first offset in
    // [from, last] at which a cell-by-cell search could stop, or `last` when none
    // before it could. Only offsets at which matches() or cell() would have answered
    // "no" without leaving the buffer are passed over, so a search loop that goes on
    // from the returned offset gives the result, reads and throws of one that started
    // at `from`. (An offset at which the comparison would leave the buffer is never
    // passed over: the returned offset is at or before it.)

    // Reading step by step, each returns `from`.

    // For an 8-byte marker. Where a marker index holds the marker and its first offset
    // lies at or after `from`, nothing before that offset can match.
    std::int64_t SkipToMarker(std::int64_t from, std::int64_t last, const CellPattern<2>& marker) const {
        if (!bulk_) return from;
        if (const std::int64_t first = markers_ != nullptr ? markers_->first(marker) : -1;
            from >= 0 && first >= from && markers_->end() <= size() - 7) {
            const std::int64_t known = std::min(first, markers_->end());
            if (first < markers_->end() || known > last) return std::min(known, last);
            from = known;  // the index saw nothing of the rest
        }
        const std::int64_t safeLast = std::min(last, size() - 8);
        if (from < 0 || from > safeLast) return from;
        const std::uint64_t pattern = MarkerIndex::Pattern(marker);
        const auto hit = static_cast<std::int64_t>(SearchInPieces(
            stop_, static_cast<std::size_t>(from), static_cast<std::size_t>(safeLast) + 1,
            [&](std::size_t a, std::size_t b) { return byte_scan::FindEightBytes(bytes_.data(), a, b, pattern); }));
        return Landing(hit, safeLast, last);
    }

    // For each of the markers (at most eight), the first offset in [from, last] at which
    // it stands, or last + 1 where it stands nowhere there; one pass, in pieces with a
    // look at the stop token between two. Offsets whose 8 bytes would leave the buffer
    // are not searched.
    void FindEachMarker(std::int64_t from, std::int64_t last, std::span<const CellPattern<2>> markers,
                        std::int64_t* firsts) const {
        std::uint64_t patterns[8];
        const std::size_t count = std::min<std::size_t>(markers.size(), 8);
        for (std::size_t i = 0; i < count; ++i) {
            patterns[i] = MarkerIndex::Pattern(markers[i]);
            firsts[i] = last + 1;
        }
        const std::int64_t safeLast = std::min(last, size() - 8);
        if (from < 0 || from > safeLast) return;
        SearchInPieces(stop_, static_cast<std::size_t>(from), static_cast<std::size_t>(safeLast) + 1,
                       [&](std::size_t a, std::size_t b) {
                           std::size_t piece[8];
                           byte_scan::FindFirstOfEach(bytes_.data() + a, b - a, patterns, count, piece);
                           bool all = true;
                           for (std::size_t i = 0; i < count; ++i) {
                               if (firsts[i] > last && piece[i] < b - a)
                                   firsts[i] = static_cast<std::int64_t>(a + piece[i]);
                               all = all && firsts[i] <= last;
                           }
                           return all ? a : b;  // on once some marker is still to be found
                       });
    }

    // The first offset in [from, last] at which any of the markers (at most four stand
    // in one pass) stands, or last + 1.
    std::int64_t FindAnyMarker(std::int64_t from, std::int64_t last, std::span<const CellPattern<2>> markers) const {
        std::uint64_t patterns[8];
        const std::size_t count = std::min<std::size_t>(markers.size(), 8);
        for (std::size_t i = 0; i < count; ++i) patterns[i] = MarkerIndex::Pattern(markers[i]);
        const std::int64_t safeLast = std::min(last, size() - 8);
        if (from < 0 || from > safeLast) return last + 1;
        const auto hit = static_cast<std::int64_t>(
            SearchInPieces(stop_, static_cast<std::size_t>(from), static_cast<std::size_t>(safeLast) + 1,
                           [&](std::size_t a, std::size_t b) {
                               return byte_scan::FindAnyOfEightBytes(bytes_.data(), a, b, patterns, count);
                           }));
        return hit <= safeLast ? hit : last + 1;
    }

    // For a cell that equals `first` or `second`.
    std::int64_t SkipToCell(std::int64_t from, std::int64_t last, std::uint32_t first, std::uint32_t second) const {
        if (!bulk_) return from;
        const std::int64_t safeLast = std::min(last, size() - 4);
        if (from < 0 || from > safeLast) return from;
        const auto hit = static_cast<std::int64_t>(SearchInPieces(
            stop_, static_cast<std::size_t>(from), static_cast<std::size_t>(safeLast) + 1,
            [&](std::size_t a, std::size_t b) { return byte_scan::FindCell(bytes_.data(), a, b, first, second); }));
        return Landing(hit, safeLast, last);
    }

    std::int64_t SkipToCell(std::int64_t from, std::int64_t last, std::uint32_t value) const {
        return SkipToCell(from, last, value, value);
    }

    static std::uint32_t LoadCell(const std::uint8_t* at) {
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
               std::uint32_t{at[3]} << 24;
    }

private:
    // Where a skip over [from, safeLast] that found `hit` (or safeLast + 1) lands.
    static std::int64_t Landing(std::int64_t hit, std::int64_t safeLast, std::int64_t last) {
        if (hit <= safeLast) return hit;
        return safeLast < last ? safeLast + 1 : last;
    }

    std::span<const std::uint8_t> bytes_;
    const MarkerIndex* markers_;
    bool bulk_;
    const StopToken* stop_;
};

}  // namespace qandor
