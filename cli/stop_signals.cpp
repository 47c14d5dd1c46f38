#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace {

// Stored by the handlers below: one lock-free atomic store is async-signal-safe.
std::atomic<int> stopSignal{0};

}  // namespace

int StopSignal() { return stopSignal.load(std::memory_order_relaxed); }

qandor::StopToken StopSignalToken() { return qandor::StopToken(stopSignal); }

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (StopSignal() != 0) return FALSE;  // the second: the default, which ends the process
    stopSignal.store(event == CTRL_C_EVENT ? SIGINT : SIGTERM, std::memory_order_relaxed);
    return TRUE;
}

}  // namespace

void InstallStopHandlers() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

#else

namespace {

extern "C" void OnStopSignal(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The second signal finds the default action again and ends the process.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

#endif
