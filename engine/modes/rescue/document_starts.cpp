// Documents told apart by their region markers: each document writes the start marker of
// each region it has once, the text box's before the table's before the text's.
#include "rescue/document_starts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "format/format_mode.h"

namespace qandor {

namespace {

constexpr std::size_t kRegions = kRegionCount;

// The first offset of each region's start marker in [from, dataLength), dataLength where
// there is none. A marker that stood nowhere from an earlier offset on is not looked
// for again.
class StartMarkers {
public:
    StartMarkers(const BoundedInput& input, std::int32_t dataLength, const std::vector<ByteSpan>& skipped)
        : input_(input), dataLength_(dataLength), skipped_(skipped) {
        for (std::size_t r = 0; r < kRegions; ++r) markers_[r] = kRegionTable[r].startMarker;
    }

    std::array<std::int64_t, kRegions> From(std::int64_t from) {
        std::array<std::int64_t, kRegions> firsts{};
        CellPattern<2> sought[kRegions];
        std::size_t which[kRegions];
        std::size_t count = 0;
        for (std::size_t r = 0; r < kRegions; ++r) {
            firsts[r] = dataLength_;
            if (absent_[r]) continue;
            sought[count] = markers_[r];
            which[count++] = r;
        }
        if (count == 0) return firsts;
        std::int64_t found[kRegions];
        input_.FindEachMarker(from, dataLength_ - 1, std::span(sought, count), found);
        for (std::size_t i = 0; i < count; ++i) {
            firsts[which[i]] = std::min<std::int64_t>(found[i], dataLength_);
            if (found[i] >= dataLength_) absent_[which[i]] = true;
        }
        return firsts;
    }

    // The first offset in [from, before) at which the start marker of a region taken
    // (`taken[r]`) stands, or `before`: one pass for all of them.
    std::int64_t NextOfAny(const bool* taken, std::int64_t from, std::int64_t before) const {
        if (from >= before) return before;
        CellPattern<2> sought[kRegions];
        std::size_t count = 0;
        for (std::size_t r = 0; r < kRegions; ++r) {
            if (taken[r] && !absent_[r]) sought[count++] = markers_[r];
        }
        if (count == 0) return before;
        // The stretches of [from, before) outside the spans passed over, in order.
        for (const ByteSpan& span : skipped_) {
            if (span.end <= from) continue;
            if (span.begin >= before) break;
            if (span.begin > from) {
                const std::int64_t found = input_.FindAnyMarker(from, span.begin - 1, std::span(sought, count));
                if (found < span.begin) return found;
            }
            from = std::max(from, span.end);
            if (from >= before) return before;
        }
        return std::min(input_.FindAnyMarker(from, before - 1, std::span(sought, count)), before);
    }

    // Whether region r's end marker stands in [from, before).
    bool EndsIn(std::size_t r, std::int64_t from, std::int64_t before) const {
        if (from >= before) return false;
        std::int64_t found = 0;
        input_.FindEachMarker(from, before - 1, std::span(&kRegionTable[r].endMarker, 1), &found);
        return found < before;
    }

private:
    const BoundedInput& input_;
    std::int32_t dataLength_;
    const std::vector<ByteSpan>& skipped_;
    CellPattern<2> markers_[kRegions];
    bool absent_[kRegions] = {};
};

}  // namespace

std::vector<std::int32_t> DocumentStarts(const BoundedInput& input, std::int32_t dataLength,
                                         const std::vector<ByteSpan>& decodedWhole) {
    std::vector<std::int32_t> starts{0};
    if (dataLength <= 0) return starts;
    StartMarkers markers(input, dataLength, decodedWhole);
    std::int64_t begin = 0;
    while (starts.size() < kMostDocuments) {
        const std::array<std::int64_t, kRegions> firsts = markers.From(begin);
        std::array<std::size_t, kRegions> order{0, 1, 2};
        // In file order, ties in the format's order: an insertion sort, stable as
        // std::stable_sort is, without the block that one takes even for three.
        for (std::size_t i = 1; i < kRegions; ++i) {
            for (std::size_t k = i; k > 0 && firsts[order[k]] < firsts[order[k - 1]]; --k)
                std::swap(order[k], order[k - 1]);
        }
        // The document's regions, taken in file order up to the first start marker that
        // belongs to the next document.
        std::int64_t next = dataLength;
        bool taken[kRegions] = {};
        std::size_t latest = 0;  // 1 + the format's place of the latest region taken
        std::int64_t latestStart = 0;
        for (std::size_t i = 0; i < kRegions; ++i) {
            const std::size_t r = order[i];
            const std::int64_t start = firsts[r];
            if (start >= next) break;
            if (latest > r + 1) {
                // A region the format writes earlier, behind the whole of a later one (a
                // start marker inside that region is a piece of damage within it).
                if (markers.EndsIn(latest - 1, latestStart, start)) {
                    next = start;
                    break;
                }
            } else {
                latest = r + 1;
                latestStart = start;
            }
            taken[r] = true;
            // A repeat of a region taken, up to the next region's start: the stretches
            // between the starts are each searched once, for all regions taken so far.
            const std::int64_t until = i + 1 < kRegions ? std::min(next, firsts[order[i + 1]]) : next;
            const std::int64_t repeat = markers.NextOfAny(taken, start + 1, until);
            if (repeat < until) {
                next = repeat;
                break;
            }
        }
        if (next >= dataLength) break;
        starts.push_back(static_cast<std::int32_t>(next));
        begin = next;
    }
    return starts;
}

}  // namespace qandor
