// A stop asked for during rescue mode's search, honoured within a bounded amount of work.
#pragma once

#include <cstdint>

#include "qandor/stop_token.h"

namespace qandor {

// Thrown out of the search when a stop was asked for; ExtractRescue catches it.
struct RescueStopped {};

// Looks at the token once per kStride units of work (bytes passed or cells judged): a
// few hundred microseconds on any input, however hostile.
class StopCheck {
public:
    static constexpr std::int64_t kStride = 1 << 16;

    explicit StopCheck(StopToken token) : token_(token) {}

    // Counts `work` units done; throws RescueStopped when a stop was asked for.
    void Done(std::int64_t work) {
        budget_ -= work;
        if (budget_ > 0) return;
        budget_ = kStride;
        if (token_.requested()) throw RescueStopped{};
    }

    // Looks at once, whatever the count.
    void Now() const {
        if (token_.requested()) throw RescueStopped{};
    }

private:
    StopToken token_;
    std::int64_t budget_ = kStride;
};

}  // namespace qandor
