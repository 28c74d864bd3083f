/*
 * Checks the stop and crash signal handlers. SIGINT and SIGTERM request a run stop, release the
 * open port and make the stop descriptor readable. Crash signals release the port in a child
 * process that still dies by the signal.
 */
#include "app/uStopSignals.h"

#include "ReleasePort.h"
#include "motor/uRunLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>

namespace {

bool Readable(int Fd) {
    pollfd Poll{Fd, POLLIN, 0};
    // With a timeout of 0, poll only looks and never blocks.
    return poll(&Poll, 1, 0) == 1 && (Poll.revents & POLLIN) != 0;
}

TEST(StopSignals, StopTheRunReleaseTheLinesAndWakeTheProgram) {
    ASSERT_EQ(InstallStopSignals(), QString());
    TReleasePort Port;
    ASSERT_EQ(Port.Open(), QString());
    ClearRunStopRequest();

    for (const int Signal : {SIGINT, SIGTERM}) {
        const int Before = Port.Releases.load();
        ASSERT_EQ(raise(Signal), 0);
        EXPECT_TRUE(RunStopRequested());
        EXPECT_EQ(Port.Releases.load(), Before + 1);
        EXPECT_EQ(StopSignal(), Signal);
        EXPECT_TRUE(Readable(StopSignalFd()));
        char Bytes[8];
        // Drains the descriptor so that old bytes cannot satisfy the next signal's readability
        // check.
        while (read(StopSignalFd(), Bytes, sizeof Bytes) > 0) {
        }
        ClearRunStopRequest();
    }
    Port.Close();
}

// The crash handler runs in a child process: the open port's lines are
// released, and the process still ends by the signal.
void CrashWith(int Signal) {
    const rlimit NoCore{0, 0};
    // Keeps the crashing children from leaving core files.
    setrlimit(RLIMIT_CORE, &NoCore);
    InstallCrashHandlers();
    TReleasePort Port;
    if (!Port.Open().isEmpty())
        return;
    raise(Signal);
}

TEST(CrashHandlersDeathTest, ReleaseTheLinesAndEndByTheSignal) {
    // The threadsafe style re-runs the test binary for each death test instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int Signal : {SIGSEGV, SIGABRT, SIGFPE})
        EXPECT_EXIT(CrashWith(Signal), testing::KilledBySignal(Signal), "released")
            << "signal " << Signal;
}

} // namespace
