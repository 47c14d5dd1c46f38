// A stop asked for from outside the job, e.g. by a signal handler (SIGINT, SIGTERM) or
// a console control handler: RequestStop is safe to call there. The files created with
// TargetFile::CreateBeside stop being written once it is asked for, and the job then
// fails and leaves no target behind.
#pragma once

#include <atomic>

namespace qandor {

namespace stop_detail {
inline std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace stop_detail

// `reason` is not 0: the signal number, for the exit status.
inline void RequestStop(int reason) noexcept { stop_detail::requested.store(reason, std::memory_order_relaxed); }
// 0 while no stop was asked for, otherwise the reason given.
inline int StopRequested() noexcept { return stop_detail::requested.load(std::memory_order_relaxed); }
inline void ClearStopRequest() noexcept { stop_detail::requested.store(0, std::memory_order_relaxed); }

}  // namespace qandor
