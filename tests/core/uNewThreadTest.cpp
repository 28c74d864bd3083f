/*
 * Tests for running work on a new thread and for handing calls to the main thread. A new thread
 * runs its procedure exactly once off the main thread, deletes its own object afterwards, and logs
 * an escaped exception as fatal. Their results become visible only after main-thread events run,
 * so the tests poll with ProcessEventsUntil.
 */
#include "core/uNewThread.h"

#include "core/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace {

// Processes events until Condition holds or about 10 s have passed.
template <typename TCondition>
bool ProcessEventsUntil(TCondition Condition) {
    // The loop runs at most 10000 rounds of events with a 1 ms sleep each. A last processEvents
    // lets the final check see what arrived during the last sleep.
    for (int Round = 0; Round < 10000 && !Condition(); ++Round) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return Condition();
}

TEST(NewThread, RunsTheProcedureOnceOffTheMainThreadAndDeletesItself) {
    std::atomic<int> Runs = 0;
    std::atomic<bool> OffMain = false;
    QPointer<TNewThread> Thread = RunInNewThread([&] {
        OffMain = !InMainThread();
        ++Runs;
    });
    // The QPointer turns null once the TNewThread object has been deleted.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Thread.isNull(); }));
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(OffMain);
}

TEST(NewThread, ExceptionIsLoggedAsFatal) {
    TRecordingLog Log;
    QPointer<TNewThread> Thread = RunInNewThread([] { throw std::runtime_error("Lost"); });
    EXPECT_TRUE(ProcessEventsUntil([&] { return Thread.isNull() && !Log.Entries.isEmpty(); }));
    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, QStringLiteral("Lost"));
    EXPECT_EQ(Log.Entries[0].Level, mlFatalError);
}

TEST(NewThread, MainThreadRunsHandedOverCallsAtOnce) {
    int Calls = 0;
    // Called on the main thread, RunInMainThread runs the procedure before returning and reports
    // true.
    EXPECT_TRUE(RunInMainThread([&] { ++Calls; }));
    EXPECT_EQ(Calls, 1);
}

} // namespace
