#include "stop_signals.h"

#include <csignal>

#include "job/stop.h"

using namespace qandor;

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
