#include "stop_signals.h"

#include <atomic>
#include <csignal>

using namespace qandor;

namespace {

// Set once, from a signal handler or the console's control thread: one lock-free store.
std::atomic<int> stopSignal{0};

void RequestStop(int signal) noexcept { stopSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

int StopRequested() noexcept { return stopSignal.load(std::memory_order_relaxed); }

StopToken StopSignalToken() noexcept { return StopToken(stopSignal); }

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (StopRequested() != 0) return FALSE;  // the second: the default, which ends the process
    RequestStop(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

}  // namespace

void InstallStopHandlers() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

#else

namespace {

// Async-signal-safe: one lock-free atomic store.
extern "C" void OnStopSignal(int signal) { RequestStop(signal); }

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The second signal finds the default action again and ends the process.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#endif
