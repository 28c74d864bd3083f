/*
 * The stop handler asks the run to stop, releases the port, records the signal and writes to a
 * self-pipe whose read end a caller can watch. The crash handler releases the port, then re-raises
 * the signal with its default action. StopSignalFd is -1 until InstallStopSignals has created the
 * pipe.
 */
#include "app/uStopSignals.h"

#include "motor/uPortAccess.h"
#include "motor/uRunLoop.h"
#include "motor/uSystemCalls.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> LastStopSignal{0};
// Only a lock-free atomic may be stored from a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);
int StopPipe[2] = {-1, -1};

// Room for the crash handler when the fault was a stack overflow.
alignas(16) char CrashStack[64 * 1024];

void OnStopSignal(int Signal) {
    // write can change errno, so it is restored for the interrupted code.
    const int SavedErrno = errno;
    RequestRunStop();
    EmergencyReleasePort();
    LastStopSignal.store(Signal, std::memory_order_relaxed);
    const char Byte = 1;
    // If the pipe is full, this byte is lost. The read end is already readable, which is all a
    // watcher needs.
    [[maybe_unused]] const ssize_t Written = write(StopPipe[1], &Byte, 1);
    errno = SavedErrno;
}

void OnCrashSignal(int Signal) {
    EmergencyReleasePort();
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Signal, &Default, nullptr);
    // Blocked while this handler runs: delivered with the default action as
    // soon as it returns (a fault that repeats on return does the same).
    raise(Signal);
}

} // namespace

QString InstallStopSignals() {
    if (pipe2(StopPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return SystemErrorText(errno);
    struct sigaction Action {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    // Interrupted system calls resume rather than failing with EINTR.
    Action.sa_flags = SA_RESTART;
    for (const int Signal : {SIGINT, SIGTERM})
        if (sigaction(Signal, &Action, nullptr) != 0)
            return SystemErrorText(errno);
    return {};
}

int StopSignal() {
    return LastStopSignal.load(std::memory_order_relaxed);
}

int StopSignalFd() {
    return StopPipe[0];
}

void InstallCrashHandlers() {
    stack_t Stack{};
    Stack.ss_sp = CrashStack;
    Stack.ss_size = sizeof CrashStack;
    sigaltstack(&Stack, nullptr);

    struct sigaction Action {};
    Action.sa_handler = OnCrashSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_ONSTACK;
    // The return values are not checked, so a signal that cannot be set keeps its previous action.
    for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(Signal, &Action, nullptr);
}
