#include "stop_signals.h"

#include <atomic>
#include <csignal>

#include <algorithm>

#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Stored by the handlers below: one lock-free atomic store is async-signal-safe.
std::atomic<int> stopSignal{0};

}  // namespace

namespace {

// KeepPendingFile's paths: pendingCount is raised only once a path is whole, and
// lowered before any changes, so that a handler reads whole paths only.
char pendingFiles[kMostPendingFiles][4096];
volatile std::sig_atomic_t pendingCount = 0;

}  // namespace

void KeepPendingFile(const std::u16string& path) {
#ifndef _WIN32
    const std::size_t count = static_cast<std::size_t>(pendingCount);
    const std::string native = qandor::LosslessUtf8FromUtf16(path);
    if (count >= kMostPendingFiles || native.size() >= sizeof pendingFiles[0]) return;
    std::copy(native.begin(), native.end(), pendingFiles[count]);
    pendingFiles[count][native.size()] = '\0';
    pendingCount = static_cast<std::sig_atomic_t>(count + 1);
#else
    (void)path;
#endif
}

void ForgetPendingFiles() { pendingCount = 0; }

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

// The first asks for the stop. The second ends the process by the signal's default
// action, after removing the new file that the job writes at that moment, which
// nothing would remove otherwise.
extern "C" void OnStopSignal(int signal) {
    if (stopSignal.load(std::memory_order_relaxed) == 0) {
        stopSignal.store(signal, std::memory_order_relaxed);
        return;
    }
    if (qandor::StopSignalsHeldBack()) {  // raised again once the new file's name is known
        qandor::HoldBackStopSignal(signal);
        return;
    }
    if (const char* newFile = qandor::NewTargetBeingWritten()) ::unlink(newFile);
    for (std::sig_atomic_t i = 0; i < pendingCount; ++i) ::unlink(pendingFiles[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // One handler at a time: the second waits for the first to have stored its stop.
    // Its raise() is delivered once it returns, by then with the default action.
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

#endif
