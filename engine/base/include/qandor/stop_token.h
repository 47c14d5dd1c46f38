// A stop asked for from outside a run (Ctrl+C, a closed terminal, a page that drops a
// document). The caller owns the flag and may store into it from a signal handler (the
// store is one lock-free atomic write); the engine only reads it, between pieces of work
// small enough that a stop is honoured within a tenth of a second.
#pragma once

#include <atomic>

namespace qandor {

class StopToken {
public:
    // A token that never asks for a stop.
    StopToken() = default;
    explicit StopToken(const std::atomic<int>& flag) : flag_(&flag) {}

    // 0 while no stop was asked for, otherwise the reason stored (a signal number).
    int reason() const noexcept { return flag_ == nullptr ? 0 : flag_->load(std::memory_order_relaxed); }
    bool requested() const noexcept { return reason() != 0; }

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    const std::atomic<int>* flag_ = nullptr;
};

}  // namespace qandor
