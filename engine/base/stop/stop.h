// A stop asked for while a mode runs: one exception for every mode, and one stride of
// work between two looks at the stop token, so that any run ends within a fraction of a
// millisecond of the ask, however hostile its input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qandor/stop_token.h"

namespace qandor {

// Thrown out of a mode's run when its stop token asked for a stop; what the run wrote is
// to be discarded. The engine's call catches it.
struct StopAsked {};

// The work between two looks at a stop token: bytes passed over in bulk, or cells judged
// one by one.
inline constexpr std::size_t kStopStride = std::size_t{1} << 16;

// Throws StopAsked when the token, where there is one, asks for a stop.
inline void LookForStop(const StopToken* stop) {
    if (stop != nullptr && stop->requested()) throw StopAsked{};
}

// Calls search(from, to) over [from, end) in pieces of kStopStride bytes, looking at the
// token (when there is one) between two; returns the first answer below the piece's end,
// or end. search(from, to) must answer a value in [from, to], `to` for none.
template <typename Search>
std::size_t SearchInPieces(const StopToken* stop, std::size_t from, std::size_t end, Search search) {
    if (stop == nullptr) return search(from, end);
    while (end - from > kStopStride) {
        const std::size_t hit = search(from, from + kStopStride);
        if (hit < from + kStopStride) return hit;
        LookForStop(stop);
        from += kStopStride;
    }
    return search(from, end);
}

// Counts the work done one step at a time and looks at the token once per kStopStride.
class StopCheck {
public:
    explicit StopCheck(StopToken token) : token_(token) {}

    // Counts `work` units done; throws StopAsked when a stop was asked for.
    void Done(std::int64_t work) {
        budget_ -= work;
        if (budget_ > 0) return;
        budget_ = static_cast<std::int64_t>(kStopStride);
        Now();
    }

    // Looks at once, whatever the count.
    void Now() const { LookForStop(&token_); }

private:
    StopToken token_;
    std::int64_t budget_ = static_cast<std::int64_t>(kStopStride);
};

}  // namespace qandor
